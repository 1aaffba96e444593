#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lanternwell::host::oauth {

// How long a sign-in waits for the browser to come back before it gives up.
inline constexpr std::chrono::seconds SIGN_IN_TIMEOUT{5 * 60};
// How many sign-ins may be under way at once. Each holds a loopback listener, a worker thread and a browser
// window until it ends, so a page that asks again and again is refused beyond this.
inline constexpr int MAX_SIGN_INS_IN_FLIGHT = 4;

// The provider's addresses, fixed by the build.
struct ProviderEndpoints {
    std::string authorization;
    std::string token;
    std::string issuer;
};

// One sign-in as the page asked for it.
struct SignInRequest {
    std::string client_id;
    std::string client_secret;
    std::vector<std::string> scopes;
    std::string success_html;
    std::optional<std::string> hosted_domain;
    std::optional<std::string> login_hint;
    // Where the loopback listener takes the browser's redirect: its path, and a port (0: any free one).
    std::string redirect_path = "/";
    unsigned port = 0;
};

}  // namespace lanternwell::host::oauth
