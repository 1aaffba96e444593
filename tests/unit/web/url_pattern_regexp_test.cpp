// Regexp groups follow ECMAScript's `v`-mode syntax and meaning, whatever engine runs them.
#include <gtest/gtest.h>

#include "case_names.hpp"

#include <string>

#include "web/url_pattern.hpp"

namespace lanternwell::web {
namespace {

std::string path_pattern(const std::string& regexp) { return "https://h/(" + regexp + ")"; }

TEST(UrlPatternRegexp, RefusesWhatVModeRefuses) {
    for (const char* regexp : {
             "\\H", "\\m", "\\a", "\\-", "\\5555555555555555555", "\\2", "\\k<x>", "\\cA1\\c1", "\\x4", "\\u12",
             "\\u{110000}", "\\01", "a{", "a{1", "a}", "]", "{2}", "a**", "(?=a)*", "(?<=a)+", "^*", "\\b+",
             "a{2,1}", "[z-a]", "[\\d-z]", "[a-]", "[(]", "[a&&&b]", "[a&&b--c]", "[\\1]", "\\p{letter}",
             "\\p{Greek}", "\\p{sc=greek}", "\\p{Unknown_Property}", "(?<x>a)(?<x>b)", "(?<1x>a)", "(?x)",
             // Valid ECMAScript that the build does not carry: strings, modifiers, huge counts, unbounded
             // lookbehinds.
             "\\p{RGI_Emoji}", "[\\q{abc}]", "(?i:a)", "a{70000}", "(?<=a+)b"}) {
        auto pattern = UrlPattern::parse(path_pattern(regexp));
        EXPECT_FALSE(pattern.has_value()) << regexp;
    }
}

struct RegexpCase {
    const char* regexp;
    const char* path;  // after "https://h/", as the URL parser leaves it
    bool matches;
};

class RegexpMeaning : public ::testing::TestWithParam<RegexpCase> {};

TEST_P(RegexpMeaning, MatchesAsECMAScript) {
    const auto& c = GetParam();
    auto pattern = UrlPattern::parse(path_pattern(c.regexp));
    ASSERT_TRUE(pattern.has_value()) << c.regexp << ": " << pattern.error().message;
    const std::string url = std::string("https://h/") + c.path;
    EXPECT_EQ(pattern->test(url), c.matches) << c.regexp << " vs " << c.path;
    EXPECT_EQ(pattern->exec(url).has_value(), c.matches) << c.regexp << " vs " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegexpMeaning,
    ::testing::Values(
        // ASCII-only digits and word characters, whatever Unicode says; the values are percent-encoded text.
        RegexpCase{"\\d+", "0129", true}, RegexpCase{"\\d", "%D9%A1", false}, RegexpCase{"\\w+", "aZ_9", true},
        RegexpCase{"\\W", "-", true}, RegexpCase{"\\s", "%20", false}, RegexpCase{"\\S+", "%20", true},
        RegexpCase{"a\\b-", "a-", true}, RegexpCase{"a\\Bb", "ab", true}, RegexpCase{"a\\bb", "ab", false},
        // `.` is any code point but a line terminator; escapes name code points.
        RegexpCase{"a.c", "abc", true}, RegexpCase{"\\x41\\u0042\\u{43}\\cJ?", "ABC", true},
        RegexpCase{"\\.\\*\\/", ".*/", true}, RegexpCase{"\\0?x", "x", true},
        // Lookarounds, lookbehind included.
        RegexpCase{"a(?<=a)b", "ab", true}, RegexpCase{"a(?<!a)b", "ab", false}, RegexpCase{"a(?=b)b", "ab", true}, RegexpCase{"a(?!b)b", "ab", false},
        RegexpCase{"(?<!a)b", "b", true},
        // Unicode properties by long and short names, and their negations.
        RegexpCase{"\\p{Letter}+", "abc", true}, RegexpCase{"\\p{L}\\P{L}", "a1", true},
        RegexpCase{"\\p{gc=Nd}", "7", true}, RegexpCase{"\\p{General_Category=Lu}", "a", false},
        RegexpCase{"\\p{Script=Latin}", "a", true}, RegexpCase{"\\p{sc=Grek}", "a", false},
        RegexpCase{"\\p{scx=Latn}", "a", true}, RegexpCase{"\\p{ASCII_Hex_Digit}+", "fF0", true},
        RegexpCase{"\\p{AHex}", "g", false}, RegexpCase{"\\p{Any}", "~", true}, RegexpCase{"\\p{ASCII}", "x", true},
        // Classes of `v` mode: ranges, nesting, intersection, difference, escapes, single-code-point strings.
        RegexpCase{"[a-c]+", "cab", true}, RegexpCase{"[^a-c]", "d", true}, RegexpCase{"[^a-c]", "a", false},
        RegexpCase{"[[a-z]--a]", "a", false}, RegexpCase{"[[a-z]--a]", "z", true},
        RegexpCase{"[\\d&&[0-1]]", "0", true}, RegexpCase{"[\\d&&[0-1]]", "3", false},
        RegexpCase{"[\\w--\\d]", "5", false}, RegexpCase{"[\\q{x|y}]", "y", true}, RegexpCase{"[\\-\\]]+", "-]", true},
        RegexpCase{"[]", "a", false}, RegexpCase{"[^]", "a", true}, RegexpCase{"[\\p{L}&&\\p{ASCII}]", "q", true},
        // Quantifiers, greedy and lazy; named groups and backreferences.
        RegexpCase{"a{2}", "aa", true}, RegexpCase{"a{2,}", "aaaa", true}, RegexpCase{"a{1,2}?b", "aab", true},
        RegexpCase{"a{2,3}", "a", false}, RegexpCase{"(?<x>a)\\k<x>", "aa", true}, RegexpCase{"(?<x>a)\\k<x>", "ab", false},
        RegexpCase{"(?<$x_1>a)", "a", true}, RegexpCase{"(?:a|b)\\1", "a", true}, RegexpCase{"\\k<y>(?<y>a)", "a", true}),
    [](const auto& c) { return test::case_name(c.index, {c.param.regexp, c.param.path}); });

// A limit of the engine answers "no match", even where the address would match: the refusing side.
TEST(UrlPatternRegexp, LimitHitIsNoMatch) {
    // A backreference needs the backtracking matcher, which needs a frame per repetition.
    auto pattern = UrlPattern::parse("https://h/(a)((?:b|c)*\\1)");
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_TRUE(pattern->test("https://h/abcba"));
    EXPECT_TRUE(pattern->exec("https://h/abcba").has_value());
    const std::string deep = "https://h/a" + std::string(300'000, 'b') + "a";
    EXPECT_FALSE(pattern->test(deep));
    EXPECT_FALSE(pattern->exec(deep).has_value());
}

// The groups of a match are the standard's: each part's own group by its place in the name list.
TEST(UrlPatternRegexp, GroupsOfAMatch) {
    auto named_inside = UrlPattern::parse("https://h/:foo((?<x>a))/(b)");
    ASSERT_TRUE(named_inside.has_value()) << named_inside.error().message;
    auto r = named_inside->exec("https://h/a/b");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->pathname.groups.at("foo"), "a");
    // The named group inside shifts the groups after it, as the generated expression of the standard does.
    EXPECT_EQ(r->pathname.groups.at("0"), "a");

    auto lazy = UrlPattern::parse("https://h/(a+?)(a*)");
    ASSERT_TRUE(lazy.has_value());
    auto l = lazy->exec("https://h/aaa");
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->pathname.groups.at("0"), "a");
    EXPECT_EQ(l->pathname.groups.at("1"), "aa");
}

}  // namespace
}  // namespace lanternwell::web
