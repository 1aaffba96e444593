/*
 * Checks that SemVer::parse accepts only texts that follow the semantic version grammar. Each
 * valid text must parse to the expected major, minor, patch, pre-release and build fields and
 * print back unchanged, and each malformed text must be refused.
 */
#include "base/semver.hpp"

#include <gtest/gtest.h>

namespace lanternwell {
namespace {

struct Valid {
    const char* text;
    SemVer expected;
};

TEST(SemVer, ParsesVersionsWithPreReleaseAndBuildMetadata) {
    // The last case is the largest value a 64-bit unsigned field holds; the rejection list has the
    // value one above it, so the number parse must refuse overflow instead of wrapping.
    const Valid cases[] = {
        {"1.0.0", {1, 0, 0, "", ""}},
        {"0.0.0", {0, 0, 0, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
        {"1.2.3-0.3.7", {1, 2, 3, "0.3.7", ""}},
        {"1.2.3-x-y-z.--", {1, 2, 3, "x-y-z.--", ""}},
        {"1.2.3-0alpha", {1, 2, 3, "0alpha", ""}},
        {"1.2.3+001", {1, 2, 3, "", "001"}},
        {"1.2.3-rc.1+build.5.sha-abc", {1, 2, 3, "rc.1", "build.5.sha-abc"}},
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
    };
    for (const auto& c : cases) {
        auto parsed = SemVer::parse(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        // Round trip: to_string must give back the input byte for byte, so no part may be
        // normalised or dropped.
        EXPECT_EQ(parsed->to_string(), c.text);
    }
}

TEST(SemVer, RejectsTextsThatAreNotSemanticVersions) {
    const char* cases[] = {
        "",        "1",          "1.0",        "1.0.0.0",       "01.0.0",  "1.00.0",       "1.0.01",
        "1.0.0-",  "1.0.0+",     "1.0.0-a..b", "1.0.0-01",      "1.0.0-a.", "1.0.0+b..c",  "1.0.0-a_b",
        "1.0.0+b+c", "v1.0.0",   "1.0.x",      " 1.0.0",        "1.0.0 ",  "-1.0.0",       "1..0",
        "18446744073709551616.0.0", "1.0.0-é",
    };
    for (const char* text : cases) {
        auto parsed = SemVer::parse(text);
        EXPECT_FALSE(parsed) << '"' << text << "\" parsed as " << parsed->to_string();
    }
}

}  // namespace
}  // namespace lanternwell
