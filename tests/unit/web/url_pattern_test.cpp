#include "web/url_pattern.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

#include "web/url.hpp"

namespace lanternwell::web {
namespace {

constexpr const char* k_dev = "http://localhost:5173/*";
constexpr const char* k_course = "https://lanternwell.example/*";
constexpr const char* k_subdomains = "https://*.lanternwell.example/*";

struct OriginCase {
    const char* url;
    bool dev;
    bool course;
    bool subdomains;
};

class CoursePatterns : public ::testing::TestWithParam<OriginCase> {};

TEST_P(CoursePatterns, AdmitOnlyTheirOrigins) {
    const auto& c = GetParam();
    auto dev = UrlPattern::parse(k_dev);
    auto course = UrlPattern::parse(k_course);
    auto subdomains = UrlPattern::parse(k_subdomains);
    ASSERT_TRUE(dev && course && subdomains);
    EXPECT_EQ(dev->test(c.url), c.dev) << k_dev << " vs " << c.url;
    EXPECT_EQ(course->test(c.url), c.course) << k_course << " vs " << c.url;
    EXPECT_EQ(subdomains->test(c.url), c.subdomains) << k_subdomains << " vs " << c.url;

    // An address parsed once gives each pattern the same answer as the text; one that does not parse is
    // admitted by none, so it has no parsed form to test.
    auto parsed = Url::parse(c.url);
    if (!parsed) {
        EXPECT_FALSE(c.dev || c.course || c.subdomains) << c.url;
        return;
    }
    EXPECT_EQ(dev->test(*parsed), c.dev) << k_dev << " vs parsed " << c.url;
    EXPECT_EQ(course->test(*parsed), c.course) << k_course << " vs parsed " << c.url;
    EXPECT_EQ(subdomains->test(*parsed), c.subdomains) << k_subdomains << " vs parsed " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoursePatterns,
    ::testing::Values(
        OriginCase{"https://lanternwell.example", false, true, false},
        OriginCase{"https://lanternwell.example/", false, true, false},
        OriginCase{"https://lanternwell.example/course/7/lesson?tab=notes&x=1#part-2", false, true, false},
        OriginCase{"https://lanternwell.example:443/a", false, true, false},
        OriginCase{"https://LanternWell.EXAMPLE/a", false, true, false},
        OriginCase{"https://user:secret@lanternwell.example/a", false, true, false},
        OriginCase{"https://app.lanternwell.example/", false, false, true},
        OriginCase{"https://a.b.c.lanternwell.example/x?y#z", false, false, true},
        OriginCase{"https://APP.LanternWell.example/", false, false, true},
        // An empty first label is a valid host; the wildcard then matches the empty text.
        OriginCase{"https://.lanternwell.example/", false, false, true},
        OriginCase{"https://lanternwell.example./", false, false, false},
        OriginCase{"https://app.lanternwell.example./", false, false, false},
        OriginCase{"http://lanternwell.example/", false, false, false},
        OriginCase{"http://app.lanternwell.example/", false, false, false},
        OriginCase{"https://lanternwell.example:8443/", false, false, false},
        OriginCase{"https://app.lanternwell.example:444/", false, false, false},
        OriginCase{"wss://lanternwell.example/", false, false, false},
        OriginCase{"https://lanternwell.example.evil.test/", false, false, false},
        OriginCase{"https://lanternwell-example.test/", false, false, false},
        OriginCase{"https://evillanternwell.example/", false, false, false},
        OriginCase{"https://evil.test/lanternwell.example/", false, false, false},
        OriginCase{"https://evil.test/?https://lanternwell.example/", false, false, false},
        OriginCase{"https://lanternwell.example@evil.test/", false, false, false},
        OriginCase{"https://lanternwell.example%00.%C3%A9vil.test/x", false, false, false},
        OriginCase{"https://app.lanternwell.example%00.%C3%A9vil.test/x", false, false, false},
        OriginCase{"http://localhost:5173/", true, false, false},
        OriginCase{"http://localhost:5173", true, false, false},
        OriginCase{"http://LOCALHOST:5173/src/main.ts?t=1#x", true, false, false},
        OriginCase{"http://localhost:5174/", false, false, false},
        OriginCase{"http://localhost/", false, false, false},
        OriginCase{"https://localhost:5173/", false, false, false},
        OriginCase{"http://127.0.0.1:5173/", false, false, false},
        OriginCase{"http://localhost.evil.test:5173/", false, false, false},
        OriginCase{"not a url", false, false, false},
        OriginCase{"app://localhost/index.html", false, false, false}),
    [](const auto& c) { return test::case_name(c.index, {c.param.url}); });

TEST(UrlPatternParse, DefaultsAndGetters) {
    auto p = UrlPattern::parse(k_subdomains);
    ASSERT_TRUE(p.has_value()) << p.error().message;
    EXPECT_EQ(p->protocol(), "https");
    EXPECT_EQ(p->username(), "*");
    EXPECT_EQ(p->password(), "*");
    EXPECT_EQ(p->hostname(), "*.lanternwell.example");
    EXPECT_EQ(p->port(), "");
    EXPECT_EQ(p->pathname(), "/*");
    EXPECT_EQ(p->search(), "*");
    EXPECT_EQ(p->hash(), "*");

    // Components left out after a given one become wildcards, but an explicit host fixes the port to the default.
    auto host_only = UrlPattern::parse("https://lanternwell.example");
    ASSERT_TRUE(host_only.has_value());
    EXPECT_EQ(host_only->pathname(), "*");
    EXPECT_EQ(host_only->port(), "");
    EXPECT_TRUE(host_only->test("https://lanternwell.example/any/path?q#f"));
    EXPECT_FALSE(host_only->test("https://lanternwell.example:8080/"));

    // A path given without query or fragment leaves those open; a given empty query closes them.
    auto path = UrlPattern::parse("https://h/a");
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->test("https://h/a?x#y"));
    EXPECT_FALSE(path->test("https://h/a/b"));
    auto closed = UrlPattern::parse("https://h/a?#");
    ASSERT_TRUE(closed.has_value());
    EXPECT_TRUE(closed->test("https://h/a"));
    EXPECT_FALSE(closed->test("https://h/a?x"));

    // Literal text is encoded as the parser encodes a web page's address, so each pattern admits its own URL.
    auto quoted = UrlPattern::parse("https://h/it's?q='x y'#'f g'");
    ASSERT_TRUE(quoted.has_value()) << quoted.error().message;
    EXPECT_EQ(quoted->search(), "q=%27x%20y%27");
    EXPECT_TRUE(quoted->test("https://h/it's?q='x y'#'f g'"));

    auto canonical = UrlPattern::parse("HTTPS://Bücher.Example:443/%7e a");
    ASSERT_TRUE(canonical.has_value()) << canonical.error().message;
    EXPECT_EQ(canonical->protocol(), "https");
    EXPECT_EQ(canonical->hostname(), "xn--bcher-kva.example");
    EXPECT_EQ(canonical->port(), "443");
    EXPECT_EQ(canonical->pathname(), "/%7e%20a");

    // The default port is recognised by value, leading zeros and all, where the protocol text is a special
    // scheme as written; an upper-case scheme is no special scheme to that rule, so its port stays.
    auto zeros = UrlPattern::parse("https://h:0443/*");
    ASSERT_TRUE(zeros.has_value());
    EXPECT_EQ(zeros->port(), "");
    EXPECT_TRUE(zeros->test("https://h/x"));
    auto upper = UrlPattern::parse("HTTPS://h:443/*");
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(upper->port(), "443");
    EXPECT_FALSE(upper->test("https://h/x"));

    auto ipv6 = UrlPattern::parse("http://[\\:\\:1]:5173/*");
    ASSERT_TRUE(ipv6.has_value()) << ipv6.error().message;
    EXPECT_EQ(ipv6->hostname(), "[\\:\\:1]");
    EXPECT_TRUE(ipv6->test("http://[0:0::1]:5173/x"));
}

// Components without pattern syntax are canonicalized as a web page's address would be, host numbers and dot
// segments included, and a host the URL parser refuses makes the pattern fail.
TEST(UrlPatternParse, PlainComponentsAreCanonicalized) {
    struct Case {
        const char* pattern;
        const char* hostname;
        const char* port;
        const char* pathname;
    };
    for (const Case& c : {Case{"https://LanternWell.EXAMPLE/A/b-c_d~", "lanternwell.example", "", "/A/b-c_d~"},
                          Case{"http://0x7F.1:05173/a//b", "127.0.0.1", "5173", "/a//b"},
                          Case{"https://h/a/./b/../c", "h", "", "/a/c"},
                          Case{"http://🚲.com/", "xn--h78h.com", "", "/"}}) {
        auto p = UrlPattern::parse(c.pattern);
        ASSERT_TRUE(p.has_value()) << c.pattern << ": " << p.error().message;
        EXPECT_EQ(p->hostname(), c.hostname) << c.pattern;
        EXPECT_EQ(p->port(), c.port) << c.pattern;
        EXPECT_EQ(p->pathname(), c.pathname) << c.pattern;
        EXPECT_TRUE(p->test(c.pattern)) << c.pattern;
    }
    EXPECT_FALSE(UrlPattern::parse("https://1.2.3.999/*"));
}

TEST(UrlPatternExec, NamedRegexpAndWildcardGroups) {
    auto p = UrlPattern::parse("https://:sub.lanternwell.example/course/:id(\\d+)/*");
    ASSERT_TRUE(p.has_value()) << p.error().message;
    auto r = p->exec("https://app.lanternwell.example/course/42/lesson/3?x");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->hostname.groups.at("sub"), "app");
    EXPECT_EQ(r->pathname.input, "/course/42/lesson/3");
    EXPECT_EQ(r->pathname.groups.at("id"), "42");
    EXPECT_EQ(r->pathname.groups.at("0"), "lesson/3");
    EXPECT_EQ(r->search.input, "x");
    EXPECT_EQ(r->search.groups.at("0"), "x");
    EXPECT_FALSE(p->exec("https://app.lanternwell.example/course/abc/x").has_value());
    // A named group takes one segment only.
    EXPECT_FALSE(p->test("https://a.b.lanternwell.example/course/1/x"));
}

struct PathCase {
    const char* pattern;
    const char* path;
    bool matches;
    const char* group;  // expected value of the group named "g", or "-" for unmatched, or null to skip
};

class PathnamePatterns : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathnamePatterns, MatchAsTheStandardSays) {
    const auto& c = GetParam();
    auto p = UrlPattern::parse(std::string("https://h") + c.pattern);
    ASSERT_TRUE(p.has_value()) << c.pattern << ": " << p.error().message;
    auto r = p->exec(std::string("https://h") + c.path);
    ASSERT_EQ(r.has_value(), c.matches) << c.pattern << " vs " << c.path;
    // test takes shortcuts that exec does not; both must agree.
    EXPECT_EQ(p->test(std::string("https://h") + c.path), c.matches) << c.pattern << " vs " << c.path;
    if (r && c.group) {
        const auto& g = r->pathname.groups.at("g");
        EXPECT_EQ(g.value_or("-"), c.group) << c.pattern << " vs " << c.path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, PathnamePatterns,
    ::testing::Values(
        PathCase{"/books/:g", "/books/123", true, "123"}, PathCase{"/books/:g", "/books/1/2", false, nullptr},
        PathCase{"/books/:g", "/books/", false, nullptr}, PathCase{"/books/:g?", "/books", true, "-"},
        PathCase{"/books/:g?", "/books/7", true, "7"}, PathCase{"/books/:g?", "/books/", false, nullptr},
        PathCase{"/a/:g+", "/a/x/y/z", true, "x/y/z"}, PathCase{"/a/:g+", "/a", false, nullptr},
        PathCase{"/a/:g*", "/a", true, "-"}, PathCase{"/a/:g*", "/a/x/y", true, "x/y"},
        PathCase{"/a{-:g}?", "/a-b", true, "b"}, PathCase{"/a{-:g}?", "/a", true, "-"},
        PathCase{"/a{-:g}+", "/a-b-c", true, "b-c"},
        PathCase{"/:g.html", "/index.html", true, "index"},
        PathCase{"/a/:g(\\d+)?", "/a", true, "-"}, PathCase{"/:g(\\d+)?", "/", false, nullptr}, PathCase{"/:g(\\d+)?", "/12", true, "12"},
        PathCase{"/:g(a|b)", "/b", true, "b"}, PathCase{"/:g(a|b)", "/c", false, nullptr},
        PathCase{"/x/:g*/y", "/x/1/2/y", true, "1/2"},
        PathCase{"/*/:g", "/a/b/c", true, "c"},
        PathCase{"/{:g}", "/anything", true, "anything"},
        PathCase{"/files/{:g}.tar.gz", "/files/backup.tar.gz", true, "backup"},
        PathCase{"/page{s}?", "/pages", true, nullptr}, PathCase{"/page{s}?", "/page", true, nullptr},
        PathCase{"/page{s}?", "/pagess", false, nullptr},
        PathCase{"/a\\:b\\*", "/a:b*", true, nullptr}, PathCase{"/a\\:b\\*", "/a:bxx", false, nullptr},
        PathCase{"/%C3%A9/*", "/é/x", true, nullptr}, PathCase{"/é", "/%C3%A9", true, nullptr},
        PathCase{"/a/../b", "/b", true, nullptr},
        // Fixed text on both sides of a wildcard: the two ends must not overlap, and the wildcard may be empty.
        PathCase{"/a*a", "/a", false, nullptr}, PathCase{"/a*a", "/aa", true, nullptr},
        PathCase{"/a*a", "/abca", true, nullptr}, PathCase{"/a*a", "/abc", false, nullptr},
        PathCase{"/x/*.tar.gz", "/x/.tar.gz", true, nullptr}, PathCase{"/x/*.tar.gz", "/x.tar.gz", false, nullptr},
        PathCase{"/x/*.tar.gz", "/x/a/b.tar.gz", true, nullptr},
        // Several wildcards between fixed texts: the texts in order, none overlapping another.
        PathCase{"/a*b*a", "/aba", true, nullptr}, PathCase{"/a*b*a", "/aa", false, nullptr},
        PathCase{"/a*b*a", "/aab", false, nullptr}, PathCase{"/a*bb*a", "/abba", true, nullptr},
        PathCase{"/a*bb*a", "/abab", false, nullptr}, PathCase{"/*/*x", "/x", false, nullptr},
        PathCase{"/*/*x", "//x", true, nullptr},
        // Modifiers on wildcards: test reads a simpler expression of the same language than exec.
        PathCase{"/x{/*}*", "/x", true, nullptr}, PathCase{"/x{/*}*", "/x/a/b", true, nullptr},
        PathCase{"/x{/*}+", "/x", false, nullptr}, PathCase{"/x{/*}?y", "/xy", true, nullptr},
        PathCase{"/x{/*}?y", "/x/y", true, nullptr}, PathCase{"/x{/*}?y", "/xay", false, nullptr}, PathCase{"/x{/*}?y", "/x/ay", true, nullptr},
        PathCase{"/**(\\d+)", "/ab/12", true, nullptr}, PathCase{"/**(\\d+)", "/ab/", false, nullptr},
        PathCase{"/:g(a)/**(\\1)", "/a/za", true, "a"}, PathCase{"/:g(a)/**(\\1)", "/a/zb", false, nullptr},
        // A backreference to a group that took no part matches the empty text, as in ECMAScript.
        PathCase{"/:g(a)**(\\1)", "/azb", true, "-"}),
    [](const auto& c) { return test::case_name(c.index, {c.param.pattern, c.param.path}); });

TEST(UrlPatternExec, RepeatedWildcardsTakeTheirGroupWithoutTryingEverySplit) {
    // "**" is a wildcard repeated by "*": nested repetitions before fixed text once made exec try every split of
    // the value and give up at the matcher's limit, so exec refused what test admitted.
    struct Case {
        std::string pattern, base, address, group;
    };
    const std::string tail(40, 'a');
    for (const Case& c : {Case{"**" + tail, "l:", "l:" + tail, ""}, Case{"**\xff\xff", "l:", "l:\xff\xff", ""},
                          Case{"https://h/x/*+" + tail, "", "https://h/x/yz" + tail, "yz"}}) {
        auto p = UrlPattern::parse(c.pattern, c.base);
        ASSERT_TRUE(p.has_value()) << c.pattern << ": " << p.error().message;
        EXPECT_TRUE(p->test(c.address)) << c.pattern;
        auto r = p->exec(c.address);
        ASSERT_TRUE(r.has_value()) << c.pattern;
        // The repeated wildcard takes what the fixed text leaves, as one unrepeated wildcard would.
        EXPECT_EQ(r->pathname.groups.at("0").value_or("-"), c.group) << c.pattern;
    }
}

TEST(UrlPatternExec, HostileAddressesEndWithoutBlowingUp) {
    // Adjacent repeated groups can split a long segment in exponentially many ways before failing.
    auto p = UrlPattern::parse("https://h/:a+:b+:c+!");
    ASSERT_TRUE(p.has_value()) << p.error().message;
    EXPECT_FALSE(p->test("https://h/" + std::string(1000, 'x')));
    auto r = p->exec("https://h/xyz!");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->pathname.groups.at("a"), "x");
    EXPECT_EQ(r->pathname.groups.at("b"), "y");
    EXPECT_EQ(r->pathname.groups.at("c"), "z");

    // Each repetition is one level of recursion: a path of very many segments must not exhaust the stack.
    auto segments = UrlPattern::parse("https://h/:s+");
    ASSERT_TRUE(segments.has_value());
    std::string path;
    for (int i = 0; i < 100; ++i) path += "/s";
    EXPECT_TRUE(segments->test("https://h" + path));
    for (int i = 0; i < 20000; ++i) path += "/s";
    (void)segments->test("https://h" + path);

    // Regexp groups match values of any length: no value is refused for its size alone.
    auto alternatives = UrlPattern::parse("https://h/:id((?:x|y)*)");
    ASSERT_TRUE(alternatives.has_value());
    EXPECT_TRUE(alternatives->test("https://h/xyyx"));
    EXPECT_TRUE(alternatives->test("https://h/" + std::string(200000, 'x')));
    EXPECT_FALSE(alternatives->test("https://h/" + std::string(200000, 'x') + "z"));
}

// Inputs on which matching once grew exponentially or quadratically with the number of wildcards and optional
// parts: each must give the standard's answer (their time is the benchmark's concern).
TEST(UrlPatternExec, RunsOfWildcardsAndOptionalPartsGiveTheStandardsAnswer) {
    std::string optional_a;
    for (int i = 0; i < 28; ++i) optional_a += "{a}?";
    auto optional = UrlPattern::parse("https://h/" + optional_a + "b");
    ASSERT_TRUE(optional.has_value()) << optional.error().message;
    EXPECT_FALSE(optional->test("https://h/" + std::string(28, 'a')));
    EXPECT_FALSE(optional->test("https://h/" + std::string(29, 'a') + "b"));
    EXPECT_TRUE(optional->test("https://h/" + std::string(28, 'a') + "b"));
    EXPECT_TRUE(optional->test("https://h/b"));

    auto wildcards = UrlPattern::parse("https://h/*/*/*x");
    ASSERT_TRUE(wildcards.has_value()) << wildcards.error().message;
    std::string long_path;
    for (int i = 0; i < 32 * 1024; ++i) long_path += "a/";
    EXPECT_FALSE(wildcards->test("https://h/" + long_path));
    EXPECT_TRUE(wildcards->test("https://h/" + long_path + "x"));
    auto groups = wildcards->exec("https://h/a/b/cx");
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(groups->pathname.groups.at("0"), "a");
    EXPECT_EQ(groups->pathname.groups.at("1"), "b");
    EXPECT_EQ(groups->pathname.groups.at("2"), "c");

    auto protocol = UrlPattern::parse("h******************(x):");
    ASSERT_TRUE(protocol.has_value()) << protocol.error().message;
    EXPECT_EQ(protocol->protocol(), "h******************(x)");
    EXPECT_TRUE(protocol->test("hxxx:"));
    EXPECT_FALSE(protocol->test("h:"));

    auto digits = UrlPattern::parse("https://h/**(\\d+)");
    ASSERT_TRUE(digits.has_value()) << digits.error().message;
    std::string segments;
    for (int i = 0; i < 1300; ++i) segments += "ab/";
    EXPECT_FALSE(digits->test("https://h/" + segments));
    EXPECT_TRUE(digits->test("https://h/" + segments + "12"));

    auto fuzzed = UrlPattern::parse("https://h/:fo(\\d+)**********+j***l********");
    ASSERT_TRUE(fuzzed.has_value()) << fuzzed.error().message;
    EXPECT_TRUE(fuzzed->test("https://h/12jjl"));
    EXPECT_FALSE(fuzzed->test("https://h/12"));
}

// Group names are ECMAScript identifiers: ID_Start, then ID_Continue and the two joiners (and `$`, `_`).
TEST(UrlPatternParse, GroupNamesAreIdentifiers) {
    // The name stops before a code point that cannot continue it; the rest is fixed text.
    auto arrow = UrlPattern::parse("https://h/:a→b");
    ASSERT_TRUE(arrow.has_value()) << arrow.error().message;
    EXPECT_FALSE(arrow->test("https://h/x"));
    EXPECT_TRUE(arrow->test("https://h/x→b"));
    auto euro = UrlPattern::parse("https://h/:a€");
    ASSERT_TRUE(euro.has_value()) << euro.error().message;
    EXPECT_EQ(euro->pathname(), "/:a%E2%82%AC");
    for (const char* text : {"https://h/:été", "https://h/:a\u200cb", "https://h/:a١", "https://h/:$_x"}) {
        auto p = UrlPattern::parse(text);
        ASSERT_TRUE(p.has_value()) << text;
        EXPECT_TRUE(p->test("https://h/x")) << text;
    }
    // No name at all: a code point that cannot start one.
    for (const char* text : {"https://h/:€", "https://h/:١", "https://h/:→"}) {
        EXPECT_FALSE(UrlPattern::parse(text).has_value()) << text;
    }
}

TEST(UrlPatternParse, BaseUrl) {
    auto p = UrlPattern::parse("/course/*", "https://lanternwell.example/dashboard?x");
    ASSERT_TRUE(p.has_value()) << p.error().message;
    EXPECT_EQ(p->protocol(), "https");
    EXPECT_EQ(p->hostname(), "lanternwell.example");
    EXPECT_TRUE(p->test("https://lanternwell.example/course/1"));
    EXPECT_FALSE(p->test("https://other.example/course/1"));
    auto relative = UrlPattern::parse("lesson/:n", "https://h/course/7/intro");
    ASSERT_TRUE(relative.has_value()) << relative.error().message;
    EXPECT_EQ(relative->pathname(), "/course/7/lesson/:n");
    // Base URL text is literal, not pattern syntax.
    auto literal = UrlPattern::parse("x", "https://h/a+b/c");
    ASSERT_TRUE(literal.has_value());
    EXPECT_TRUE(literal->test("https://h/a+b/x"));
    EXPECT_FALSE(literal->test("https://h/aab/x"));
}

TEST(UrlPatternParse, RejectsMalformedPatterns) {
    for (const char* text : {"https://h/(", "https://h/:id(", "https://h/{a", "https://h/(?x)", "https://h/:id(a(b))",
                             "https://h/:id([)", "https://h/:a/:a", "https://h/:", "https://h/a\\",
                             "ht tp://h/*", "https://a b/*", "https://h:99999/*", "https://h:8x/*",
                             "https://[\\:\\:g]/*", "http://[::1]/*", "/relative/*", "https://h/(é)"}) {
        auto p = UrlPattern::parse(text);
        EXPECT_FALSE(p.has_value()) << text;
        if (!p) {
            EXPECT_FALSE(p.error().message.empty());
        }
    }
    EXPECT_FALSE(UrlPattern::parse("/x", "not a url").has_value());
}

TEST(UrlPatternParse, SaysWhyInTheirOwnWords) {
    // The texts reach the user inside configuration errors, so they are kept word for word. An expression
    // PCRE2 refuses ends in PCRE2's own words, which depend on its version, so only our part is fixed.
    const struct {
        const char* pattern;
        const char* base;
        const char* message;
    } cases[] = {
        {"/relative/*", "", "pattern '/relative/*' is relative and no base URL was given"},
        {"/x", "not a url", "invalid base URL 'not a url': missing-scheme-non-relative-URL"},
        {"https://a b/*", "", "invalid hostname 'a b' in pattern: domain-invalid-code-point"},
        {"https://[\\:\\:g]/*", "", "invalid IPv6 hostname '[::g]' in pattern"},
        {"https://h:8x/*", "", "invalid port '8x' in pattern"},
        {"https://h:99999/*", "", "invalid port '99999' in pattern: port-out-of-range"},
        {"https://h/:a/:a", "", "duplicate group name 'a' in pattern"},
        {"https://h/(", "", "invalid pattern syntax at position 1 of '/('"},
        {"https://h/:id([)", "", "invalid regular expression '[': unterminated class"},
        {"https://h/((?<=a+)b)", "", "invalid regular expression in pattern '/((?<=a+)b)': "},
    };
    for (const auto& c : cases) {
        auto p = UrlPattern::parse(c.pattern, c.base);
        ASSERT_FALSE(p.has_value()) << c.pattern;
        const std::string_view expected = c.message;
        if (expected.ends_with(": ")) {
            EXPECT_TRUE(p.error().message.starts_with(expected)) << p.error().message;
            EXPECT_GT(p.error().message.size(), expected.size()) << p.error().message;
        } else {
            EXPECT_EQ(p.error().message, expected);
        }
    }
}

TEST(UrlPatternParse, CopiesMatchAlike) {
    auto p = UrlPattern::parse(k_course);
    ASSERT_TRUE(p.has_value());
    UrlPattern copy = *p;
    UrlPattern moved = std::move(*p);
    EXPECT_TRUE(copy.test("https://lanternwell.example/x"));
    EXPECT_TRUE(moved.test("https://lanternwell.example/x"));
    EXPECT_EQ(copy.hostname(), "lanternwell.example");
}

}  // namespace
}  // namespace lanternwell::web
