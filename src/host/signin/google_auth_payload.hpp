#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/signin/sign_in_request.hpp"
#include "platform/error.hpp"

namespace lanternwell::host::google_auth {

using platform::Result;
using platform::fail;


// The page's `payload` of a sign_in call: clientId, clientSecret, scopes (at least one), successHtmlResponse,
// and the optional hostedDomain, loginHint, redirectUri (an http address on 127.0.0.1) and flowType.
Result<oauth::SignInRequest> parse_sign_in(const nlohmann::json& args);

struct RefreshRequest {
    std::string client_id;
    std::string client_secret;
    std::string refresh_token;
    std::vector<std::string> scopes;  // optional; stands in where the provider names none
};

// The payload of refresh_token: clientId, clientSecret, refreshToken and optional scopes.
Result<RefreshRequest> parse_refresh(const nlohmann::json& args);

// The payload of sign_out: `token`, the access or refresh token to revoke.
Result<std::string> parse_sign_out(const nlohmann::json& args);

}  // namespace lanternwell::host::google_auth
