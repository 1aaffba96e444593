#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lanternwell {

// Size of the input and of the output buffer the decoder streams through, so that decoding any page needs
// the same small working memory besides the result.
inline constexpr std::size_t BROTLI_BUFFER_SIZE = 4096;

// Decodes one complete brotli stream (RFC 7932) into a buffer whose first capacity is `first_capacity` and
// which grows as needed. Gives nothing when the stream is corrupt, ends early, or is followed by further bytes:
// a partial result is never handed out.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream,
                                                       std::size_t first_capacity);

}  // namespace lanternwell
