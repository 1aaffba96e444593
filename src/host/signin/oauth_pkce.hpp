#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace lanternwell::host::oauth {

using platform::Result;
using platform::fail;


// Base64url without padding (RFC 4648 section 5), the form PKCE and JSON Web Tokens use.
std::string base64url_encode(std::string_view bytes);
// Accepts the unpadded and the padded form; anything outside the alphabet is an error.
Result<std::string> base64url_decode(std::string_view text);

// `bytes` bytes from the platform's cryptographically secure random source, base64url-encoded; the source's
// failure is the error. 32 bytes give a 43-character PKCE verifier with 256 bits of entropy.
Result<std::string> random_token(std::size_t bytes = 32);

// The S256 code challenge of a PKCE verifier: base64url(SHA-256(verifier)).
std::string s256_challenge(std::string_view verifier);

}  // namespace lanternwell::host::oauth
