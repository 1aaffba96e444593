#pragma once

#include <cstddef>
#include <string>

#include "platform/error.hpp"

namespace lanternwell::platform {

// `count` bytes from the operating system's cryptographically secure random source, for secrets such as the
// sign-in's PKCE verifier, state and nonce. Waits while the source is not yet seeded; fails with the system's
// reason only when the source gives nothing.
Result<std::string> random_bytes(std::size_t count);

}  // namespace lanternwell::platform
