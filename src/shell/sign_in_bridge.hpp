#pragma once

#include <string>
#include <string_view>

namespace lanternwell::shell {

// The command the sign-in script calls; the script runs only in pages that the access table admits to it.
inline constexpr std::string_view SIGN_IN_COMMAND = "plugin:google-auth|sign_in";

// The given text without its leading and trailing white space (Unicode White_Space) and U+FEFF; a view of the
// same storage.
std::string_view trim_secret(std::string_view text);

// SIGN_IN_SCRIPT with the client identifier and the (already trimmed) secret written in, in that order.
std::string fill_sign_in_script(std::string_view client_id, std::string_view client_secret);

}  // namespace lanternwell::shell
