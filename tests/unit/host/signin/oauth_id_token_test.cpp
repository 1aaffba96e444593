/*
 * Checks that check_id_token accepts a token only when its nonce, audience and issuer all match
 * the expectations of this sign-in, and that token_record turns the provider's token answer into
 * the record kept for the page. Tokens are built by hand from a JSON object of claims, so each
 * test controls exactly which claims are present. The refusal cases each start from a token that
 * passes and change or remove one claim, so any failure points to that one claim.
 */
#include "host/signin/oauth_id_token.hpp"

#include <gtest/gtest.h>

#include "host/signin/oauth_pkce.hpp"
#include "host/signin/oauth_record.hpp"

namespace lanternwell::host::oauth {
namespace {

std::string token_with(const nlohmann::json& claims) {
    // Every token shares the same header and final segment and differs only in the encoded claims
    // between the dots, so only the claims decide acceptance.
    return base64url_encode(R"({"alg":"RS256"})") + "." + base64url_encode(claims.dump()) + ".c2ln";
}

const IdTokenExpectations EXPECTED{"n-1", "client.apps", "https://accounts.google.com"};

TEST(IdToken, AcceptsTheTokenOfThisSignIn) {
    const nlohmann::json base = {{"nonce", "n-1"}, {"aud", "client.apps"}, {"iss", "https://accounts.google.com"}};
    EXPECT_TRUE(check_id_token(token_with(base), EXPECTED));
    auto listed = base;
    // An audience may also be a list; it is enough that our client is one of its members.
    listed["aud"] = {"other", "client.apps"};
    EXPECT_TRUE(check_id_token(token_with(listed), EXPECTED));
    auto bare_issuer = base;
    // An issuer without the scheme is accepted as the same issuer.
    bare_issuer["iss"] = "accounts.google.com";
    EXPECT_TRUE(check_id_token(token_with(bare_issuer), EXPECTED));
}

TEST(IdToken, RefusesWhatDoesNotBelongToThisSignIn) {
    const nlohmann::json base = {{"nonce", "n-1"}, {"aud", "client.apps"}, {"iss", "https://accounts.google.com"}};
    struct Case {
        const char* name;
        std::string token;
    };
    // Each helper copies the passing claims, so every case differs from an accepted token in
    // exactly one claim.
    auto without = [&](const char* key) {
        auto claims = base;
        claims.erase(key);
        return token_with(claims);
    };
    auto with = [&](const char* key, nlohmann::json value) {
        auto claims = base;
        claims[key] = std::move(value);
        return token_with(claims);
    };
    // The last two cases fail before any claim is read: one has no dot-separated parts, the other
    // has a claims part that decodes but is not JSON.
    const Case cases[] = {
        {"another nonce", with("nonce", "n-2")},
        {"no nonce", without("nonce")},
        {"another client", with("aud", "other")},
        {"audience list without us", with("aud", {"a", "b"})},
        {"another issuer", with("iss", "https://evil.example")},
        {"no issuer", without("iss")},
        {"not a token", "abc"},
        {"claims not json", base64url_encode("{}") + "." + base64url_encode("nope") + ".x"},
    };
    for (const auto& c : cases) EXPECT_FALSE(check_id_token(c.token, EXPECTED)) << c.name;
}

TEST(TokenRecord, ShapesTheProvidersAnswer) {
    // The scope string holds a double space, and the passed scopes and missing refresh token are
    // fallbacks that the answer overrides here.
    const auto record = token_record({{"access_token", "at"}, {"id_token", "it"}, {"scope", "openid  email"},
                                      {"refresh_token", "rt"}, {"expires_in", 3599}},
                                     {"profile"}, std::nullopt);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["idToken"], "it");
    EXPECT_EQ((*record)["accessToken"], "at");
    // Splitting on spaces yields no empty entry for the double space.
    EXPECT_EQ((*record)["scopes"], nlohmann::json({"openid", "email"}));
    EXPECT_EQ((*record)["refreshToken"], "rt");
    // expiresAt depends on the current time, so only its type is checked.
    EXPECT_TRUE((*record)["expiresAt"].is_number_integer());
}

TEST(TokenRecord, CapsALifetimeTooLongForThePage) {
    const auto record = token_record({{"access_token", "at"}, {"expires_in", 1e300}}, {}, std::nullopt);
    ASSERT_TRUE(record);
    // The cap is 2^53 − 1, the largest integer a double holds exactly.
    EXPECT_EQ((*record)["expiresAt"], 9007199254740991);
}

TEST(TokenRecord, FallsBackWhereTheAnswerIsSilentAndNeedsAnAccessToken) {
    const auto record = token_record({{"access_token", "at"}}, {"openid"}, std::string("old"));
    ASSERT_TRUE(record);
    EXPECT_TRUE((*record)["idToken"].is_null());
    EXPECT_EQ((*record)["scopes"], nlohmann::json({"openid"}));
    EXPECT_EQ((*record)["refreshToken"], "old");
    EXPECT_TRUE((*record)["expiresAt"].is_null());
    // Without an access token there is no record, whatever else the answer holds, and an answer
    // that is not an object gives none either.
    EXPECT_FALSE(token_record({{"id_token", "it"}}, {}, std::nullopt));
    EXPECT_FALSE(token_record(nlohmann::json::array(), {}, std::nullopt));
}

}  // namespace
}  // namespace lanternwell::host::oauth
