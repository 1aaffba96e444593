/*
 * Checks the building blocks of PKCE sign-in: the S256 challenge against a published pair, the
 * SHA-256 digest against standard vectors and every padding boundary, the verifiers drawn from
 * random_token, and base64url encoding and decoding.
 */
#include "host/signin/oauth_pkce.hpp"
#include "host/signin/sha256.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace lanternwell::host::oauth {
namespace {

TEST(Pkce, S256ChallengeMatchesTheKnownVector) {
    // RFC 7636, appendix B.
    EXPECT_EQ(s256_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Sha256, MatchesTheStandardsVectorsAndEveryPaddingCase) {
    // FIPS 180-4 examples (empty, "abc", the two-block message, a million "a"), and the lengths where the
    // padding just fits one block, spills into a second, or fills a block of its own.
    const struct {
        const char* name;
        std::string input;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two_blocks_448_bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"55_bytes_one_padding_block", std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {"56_bytes_two_padding_blocks", std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {"64_bytes_whole_block", std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {"million_a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Each digest is turned into lowercase hex so that it can be compared with the printed
    // vectors.
    for (const auto& c : cases) {
        const auto digest = sha256(c.input);
        std::string hex;
        for (const auto byte : digest) {
            char pair[3];
            // The buffer holds two hex digits and the terminator, and %02x keeps a leading zero so
            // every byte gives exactly two characters.
            std::snprintf(pair, sizeof pair, "%02x", byte);
            hex += pair;
        }
        EXPECT_EQ(hex, c.digest) << c.name;
    }
}

// Twenty draws must all be 43 characters from the unreserved set, and all different; a repeat
// would leave the set smaller than 20.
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
    EXPECT_EQ(seen.size(), 20u);
}

TEST(Base64Url, RoundTripsEveryTailLengthAndRefusesForeignCharacters) {
    // The lengths 0 to 4 cover every remainder of a length divided by 3, and the high bytes test
    // values above 127.
    for (const std::string bytes : {"", "f", "fo", "foo", "foob", "\xFF\xFE\xFD"}) {
        const auto decoded = base64url_decode(base64url_encode(bytes));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, bytes);
    }
    // These two bytes land on the last two letters of the alphabet, which must be '-' and '_', and
    // the output has no '=' padding.
    EXPECT_EQ(base64url_encode("\xFB\xFF"), "-_8");
    // Padded input is still accepted when decoding.
    EXPECT_EQ(*base64url_decode("Zm9vYg=="), "foob");
    EXPECT_FALSE(base64url_decode("Zm9v+g"));
    // A '+' belongs to standard base64 only, and a single character carries six bits, too few for
    // one whole byte.
    EXPECT_FALSE(base64url_decode("Z"));
}

}  // namespace
}  // namespace lanternwell::host::oauth
