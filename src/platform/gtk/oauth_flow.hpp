#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/invoke.hpp"

namespace lanternwell::platform::oauth {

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

// Starts an authorization-code sign-in with PKCE on a worker thread of its own: a loopback listener, the system
// browser on the provider's authorization page, the code exchange, and `respond` answered with the result record
// {idToken, accessToken, scopes, refreshToken, expiresAt} or with a text that says why it failed. While
// MAX_SIGN_INS_IN_FLIGHT sign-ins are under way, a further one is rejected at once; a sign-in's place is free
// again by the time its answer arrives.
void start_sign_in(SignInRequest request, ProviderEndpoints endpoints, Responder respond);

}  // namespace lanternwell::platform::oauth
