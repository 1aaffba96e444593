/*
 * Checks the PKCE helpers: the S256 challenge against a published vector, the length, alphabet and
 * freshness of random verifiers, and base64url encoding and decoding.
 */
#include "platform/gtk/oauth_pkce.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lanternwell::platform::oauth {
namespace {

TEST(Pkce, S256ChallengeMatchesTheKnownVector) {
    // RFC 7636, appendix B.
    EXPECT_EQ(s256_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersAreLongUnreservedAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const auto verifier = random_token();
        ASSERT_TRUE(verifier) << verifier.error().message;
        EXPECT_EQ(verifier->size(), 43u);
        EXPECT_EQ(verifier->find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        seen.insert(*verifier);
    }
    // Twenty distinct values from twenty draws shows that no verifier repeated.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(Base64Url, RoundTripsEveryTailLengthAndRefusesForeignCharacters) {
    // Inputs of zero to four bytes cover every remainder of the length divided by three, and the
    // last input holds bytes above 0x7F.
    for (const std::string bytes : {"", "f", "fo", "foo", "foob", "\xFF\xFE\xFD"}) {
        const auto decoded = base64url_decode(base64url_encode(bytes));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, bytes);
    }
    // The output has '-' and '_' in place of '+' and '/', and no '=' padding.
    EXPECT_EQ(base64url_encode("\xFB\xFF"), "-_8");
    // The decoder accepts padded input, but it refuses '+' and a lone character.
    EXPECT_EQ(*base64url_decode("Zm9vYg=="), "foob");
    EXPECT_FALSE(base64url_decode("Zm9v+g"));
    EXPECT_FALSE(base64url_decode("Z"));
}

}  // namespace
}  // namespace lanternwell::platform::oauth
