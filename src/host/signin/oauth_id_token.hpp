#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/error.hpp"

namespace lanternwell::host::oauth {

using platform::Result;
using platform::fail;


// What an identity token must say to belong to this sign-in.
struct IdTokenExpectations {
    std::string_view nonce;
    std::string_view client_id;
    std::string_view issuer;
};

// The claims of a compact JSON Web Token, from its middle segment.
Result<nlohmann::json> decode_id_token_claims(std::string_view token);

// Checks `nonce`, `aud` and `iss` of the token's claims. The signature is not verified: the token comes straight
// from the provider's token endpoint over TLS in answer to our own authenticated request, so it cannot have been
// altered on the way, and the nonce ties it to this very sign-in.
Result<void> check_id_token(std::string_view token, const IdTokenExpectations& expected);

}  // namespace lanternwell::host::oauth
