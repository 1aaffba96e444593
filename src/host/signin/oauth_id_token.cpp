/*
 * Reads and checks the claims of an identity token. decode_id_token_claims takes the middle
 * segment of a compact JSON Web Token, base64url-decodes it, refuses over-deep nesting and parses
 * it as a JSON object. check_id_token then compares nonce, audience and issuer with the
 * expectations, in that order, and returns the first mismatch. The two helpers hold the matching
 * rules for `aud`, which may be a string or an array, and for `iss`.
 */
#include "host/signin/oauth_id_token.hpp"

#include <algorithm>

#include "base/json_depth.hpp"
#include "host/signin/oauth_pkce.hpp"

namespace lanternwell::host::oauth {
namespace {

bool audience_contains(const nlohmann::json& aud, std::string_view client_id) {
    if (aud.is_string()) return aud.get_ref<const std::string&>() == client_id;
    // Any `aud` other than a string or an array, such as a number or an object, never matches. In
    // an array, non-string entries are skipped, and one equal entry is enough.
    if (!aud.is_array()) return false;
    return std::ranges::any_of(aud, [&](const nlohmann::json& entry) {
        return entry.is_string() && entry.get_ref<const std::string&>() == client_id;
    });
}

bool issuer_matches(const nlohmann::json& iss, std::string_view issuer) {
    if (!iss.is_string()) return false;
    const std::string& value = iss.get_ref<const std::string&>();
    if (value == issuer) return true;
    // Google documents that its tokens name the issuer with or without the scheme.
    constexpr std::string_view https = "https://";
    return issuer.starts_with(https) && value == issuer.substr(https.size());
}

}  // namespace

Result<nlohmann::json> decode_id_token_claims(std::string_view token) {
    const auto first_dot = token.find('.');
    // When there is no first dot, npos is kept as it is, so a token with fewer than two dots takes
    // the single failure below. Any text after the second dot is not looked at.
    const auto second_dot = first_dot == std::string_view::npos ? first_dot : token.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) return fail("the identity token is not a JSON Web Token");
    const auto payload = base64url_decode(token.substr(first_dot + 1, second_dot - first_dot - 1));
    if (!payload) return fail("the identity token's claims are not base64url");
    // Nesting is measured on the raw text before parsing, so an over-deep payload is refused
    // without ever reaching the parser.
    if (json_nesting_exceeds(*payload)) {
        return fail(std::string("the identity token's claims are ") + std::string(JSON_TOO_DEEP_MESSAGE));
    }
    // Without exceptions, a parse failure yields a discarded value, which is not an object and so
    // ends in the failure on the next line.
    auto claims = nlohmann::json::parse(*payload, nullptr, false);
    if (!claims.is_object()) return fail("the identity token's claims are not a JSON object");
    return claims;
}

Result<void> check_id_token(std::string_view token, const IdTokenExpectations& expected) {
    auto claims = decode_id_token_claims(token);
    if (!claims) return std::unexpected(claims.error());
    const auto nonce = claims->find("nonce");
    if (nonce == claims->end() || !nonce->is_string() || nonce->get_ref<const std::string&>() != expected.nonce) {
        return fail("the identity token does not carry this sign-in's nonce");
    }
    const auto aud = claims->find("aud");
    if (aud == claims->end() || !audience_contains(*aud, expected.client_id)) {
        return fail("the identity token was issued for another client");
    }
    const auto iss = claims->find("iss");
    if (iss == claims->end() || !issuer_matches(*iss, expected.issuer)) {
        return fail("the identity token comes from an unexpected issuer");
    }
    return {};
}

}  // namespace lanternwell::host::oauth
