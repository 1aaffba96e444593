/*
 * Test helpers that make Brotli streams with the library's default quality and window in generic
 * mode.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <brotli/encode.h>

namespace lanternwell::test {

// Compresses bytes the way the build tool does, for streams the tests make themselves.
inline std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    // A zero bound still leaves the encoder a buffer to write into.
    if (size == 0) size = 16;
    std::vector<std::uint8_t> output(size);
    // `size` goes in as the capacity and comes back as the bytes written; on failure the result is
    // empty.
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                               input.data(), &size, output.data()))
        return {};
    output.resize(size);
    return output;
}

inline std::vector<std::uint8_t> brotli_compress(std::string_view text) {
    return brotli_compress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace lanternwell::test
