/*
 * Tests Glob in three ways. A table of cases matches compiled patterns against whole labels.
 * Malformed patterns must fail with exact messages. A copied glob must keep its source text and
 * its matching.
 */
#include "web/glob.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace lanternwell::web {
namespace {

struct GlobCase {
    const char* pattern;
    const char* label;
    bool expected;
};

class GlobMatch : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, MatchesWholeLabel) {
    const auto& c = GetParam();
    auto glob = Glob::compile(c.pattern);
    ASSERT_TRUE(glob.has_value()) << glob.error().message;
    EXPECT_EQ(glob->matches(c.label), c.expected) << c.pattern << " vs " << c.label;
}

// The table shows that matching is case-sensitive and anchored at both ends, and that '*' may
// match nothing. '?' takes one code point, such as the two-byte é. '!' and '^' both negate a set,
// a leading ']' or trailing '-' in a set is literal, and a backslash escapes the next character.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatch,
    ::testing::Values(
        GlobCase{"main", "main", true}, GlobCase{"main", "Main", false}, GlobCase{"main", "main2", false},
        GlobCase{"main", "xmain", false}, GlobCase{"main", "", false}, GlobCase{"", "", true},
        GlobCase{"*", "", true}, GlobCase{"*", "anything", true}, GlobCase{"m*n", "main", true},
        GlobCase{"m*n", "mainx", false}, GlobCase{"*a*b*", "xxaxxbxx", true}, GlobCase{"*a*b", "ba", false},
        GlobCase{"a**b", "ab", true}, GlobCase{"*ab", "aab", true}, GlobCase{"ma?n", "main", true},
        GlobCase{"ma?n", "man", false}, GlobCase{"?", "é", true}, GlobCase{"w[0-9]", "w7", true},
        GlobCase{"w[0-9]", "wx", false}, GlobCase{"w[!0-9]", "wx", true}, GlobCase{"w[^0-9]", "w7", false},
        GlobCase{"[]]", "]", true}, GlobCase{"[!]]", "]", false}, GlobCase{"[a-]", "-", true},
        GlobCase{"[ab]*", "bee", true}, GlobCase{"\\*", "*", true}, GlobCase{"\\*", "x", false},
        GlobCase{"\\[x]", "[x]", true}, GlobCase{"[\\]]", "]", true}, GlobCase{"*.main", "a.b.main", true}),
    [](const auto& c) { return test::case_name(c.index, {c.param.pattern, c.param.label}); });

TEST(GlobCompile, RejectsMalformedPatternsInTheirOwnWords) {
    // The texts reach the user inside configuration errors, so they are kept word for word.
    const struct {
        const char* pattern;
        const char* message;
    } cases[] = {
        {"[abc", "glob pattern '[abc' has an unclosed '['"},
        {"w[", "glob pattern 'w[' has an unclosed '['"},
        {"[!", "glob pattern '[!' has an unclosed '['"},
        {"[]", "glob pattern '[]' has an unclosed '['"},
        {"[a\\", "glob pattern '[a\\' has an unclosed '['"},
        {"abc\\", "glob pattern 'abc\\' ends with a lone backslash"},
        {"[z-a]", "glob pattern '[z-a]' has a reversed range in a set"},
    };
    // '[]' counts as unclosed because a ']' right after '[' is a member, not the end of the set;
    // likewise '[!' and '[a\\' end before any closing bracket.
    for (const auto& c : cases) {
        auto glob = Glob::compile(c.pattern);
        // ASSERT stops at the first pattern that wrongly compiles, since reading its error would
        // then be invalid.
        ASSERT_FALSE(glob.has_value()) << c.pattern;
        EXPECT_EQ(glob.error().message, c.message);
    }
}

TEST(GlobCompile, KeepsSourceAndSurvivesCopies) {
    auto glob = Glob::compile("ma*");
    ASSERT_TRUE(glob.has_value());
    // The checks run on the copy, so it must carry both the source text and a working matcher of
    // its own.
    Glob copy = *glob;
    EXPECT_EQ(copy.source(), "ma*");
    EXPECT_TRUE(copy.matches("main"));
}

}  // namespace
}  // namespace lanternwell::web
