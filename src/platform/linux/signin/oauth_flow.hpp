#pragma once

#include "host/signin/sign_in_request.hpp"
#include "platform/invoke.hpp"

namespace lanternwell::platform::oauth {

using host::oauth::MAX_SIGN_INS_IN_FLIGHT;
using host::oauth::ProviderEndpoints;
using host::oauth::SIGN_IN_TIMEOUT;
using host::oauth::SignInRequest;

// Starts an authorization-code sign-in with PKCE on a worker thread of its own: a loopback listener, the system
// browser on the provider's authorization page, the code exchange, and `respond` answered with the result record
// {idToken, accessToken, scopes, refreshToken, expiresAt} or with a text that says why it failed. While
// MAX_SIGN_INS_IN_FLIGHT sign-ins are under way, a further one is rejected at once; a sign-in's place is free
// again by the time its answer arrives.
void start_sign_in(SignInRequest request, ProviderEndpoints endpoints, Responder respond);

}  // namespace lanternwell::platform::oauth
