#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lanternwell::host::oauth {

// SHA-256 (FIPS 180-4) of a byte string, for the PKCE code challenge; the portable sign-in logic needs nothing
// else of a crypto library.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace lanternwell::host::oauth
