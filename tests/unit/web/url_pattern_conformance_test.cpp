// The web-platform-tests URL Pattern cases that our API can express: constructor strings (with an optional base
// URL) against address strings (with an optional base URL). The rest are recorded in data/urlpatterntestdata.md.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "web/url.hpp"
#include "web/url_pattern.hpp"

namespace lanternwell::web {
namespace {

using nlohmann::json;

// The eight parts compared for every case, each read through the component overloads below.
constexpr std::array<const char*, 8> k_components = {"protocol", "username", "password", "hostname",
                                                     "port",     "pathname", "search",   "hash"};

// Lone surrogate escapes, which a strict JSON reader refuses, become U+FFFD, as the conversion of a JavaScript
// string to the constructor's USVString argument makes them.
std::string replace_lone_surrogates(std::string text) {
    auto hex4 = [&](std::size_t at) -> long {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return -1;
        }
        return std::stol(text.substr(at + 2, 4), nullptr, 16);
    };
    for (std::size_t at = text.find("\\u"); at != std::string::npos; at = text.find("\\u", at + 1)) {
        if (at > 0 && text[at - 1] == '\\') continue;
        const long unit = hex4(at);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long next = hex4(at + 6);
            // A high surrogate followed by a low one is a valid pair; moving to the low half makes
            // the next search start past it, so the pair is kept.
            if (next >= 0xDC00 && next <= 0xDFFF) {
                at += 6;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) text.replace(at, 6, "\\uFFFD");
    }
    return text;
}

// Pattern syntax by a short word, so that cases that differ only in it keep names of their own.
std::string_view syntax_word(char c) {
    switch (c) {
        case '*': return "star";
        case '?': return "qm";
        case '+': return "plus";
        case '{': return "lb";
        case '}': return "rb";
        case '(': return "lp";
        case ')': return "rp";
        case '[': return "ls";
        case ']': return "rs";
        case '\\': return "bs";
        case '@': return "at";
        case '#': return "hash";
        // Other characters get the empty word and are handled by the caller as letters, digits or
        // separators.
        default: return {};
    }
}

// Letters and digits of the case's own text, pattern syntax by words, runs of anything else as one '_',
// non-ASCII by its code point.
std::string readable_name(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string_view word = syntax_word(static_cast<char>(c));
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else if (!word.empty()) {
            if (!out.empty() && out.back() != '_') out.push_back('_');
            out += word;
            out.push_back('_');
        } else if (c >= 0xC0) {
            // A lead byte's value gives the sequence length: 0xC0 to 0xDF starts two bytes, 0xE0
            // to 0xEF three, and 0xF0 and above four.
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four. For é, bytes C3 A9, this gives 3, then (3 << 6) | 0x29 = 0xE9,
            // written UE9.
            unsigned code_point = c & (0x3F >> (length - 1));
            // The loop stops at the end of the text, so a cut-off sequence gives a shorter number
            // instead of reading past the end.
            for (int k = 1; k < length && i + 1 < text.size(); ++k) code_point = (code_point << 6) | (text[++i] & 0x3F);
            std::array<char, 12> buffer{};
            std::snprintf(buffer.data(), buffer.size(), "U%X", code_point);
            if (!out.empty() && out.back() != '_') out.push_back('_');
            out += buffer.data();
            out.push_back('_');
        } else if (!out.empty() && out.back() != '_') {
            out.push_back('_');
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    // Text with nothing kept, such as only punctuation, is named empty.
    return out.empty() ? "empty" : out;
}

bool all_strings(const json& list) {
    // An empty array counts as all strings; anything that is not an array does not.
    if (!list.is_array()) return false;
    for (const json& item : list) {
        if (!item.is_string()) return false;
    }
    return true;
}

struct ConformanceCase {
    std::string name;
    json entry;
};

void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.entry.dump(); }

std::vector<ConformanceCase> load_cases() {
    std::ifstream file(LW_WEB_TEST_DATA "/urlpatterntestdata.json");
    std::stringstream text;
    text << file.rdbuf();
    const json data = json::parse(replace_lone_surrogates(text.str()));
    std::vector<ConformanceCase> cases;
    std::map<std::string, int> seen;
    for (const json& entry : data) {
        const json& pattern = entry["pattern"];
        // Only entries whose pattern is one or two strings (a constructor string and an optional
        // base) are kept. Their inputs, if any, must also all be strings.
        const bool inputs_are_text = !entry.contains("inputs") || all_strings(entry["inputs"]);
        if (pattern.empty() || pattern.size() > 2 || !all_strings(pattern) || !inputs_are_text) continue;
        std::string name = pattern[0].get<std::string>();
        if (pattern.size() == 2) name += " base " + pattern[1].get<std::string>();
        if (entry.contains("inputs")) {
            name += " vs";
            for (const json& input : entry["inputs"]) name += " " + input.get<std::string>();
        }
        name = readable_name(name);
        // The first case with a name keeps it; the second becomes name_2 and the third name_3, so
        // every generated name is unique.
        if (const int n = ++seen[name]; n > 1) name += "_" + std::to_string(n);
        cases.push_back({name, entry});
    }
    return cases;
}

const std::string& component(const UrlPattern& p, std::string_view name) {
    if (name == "protocol") return p.protocol();
    if (name == "username") return p.username();
    if (name == "password") return p.password();
    if (name == "hostname") return p.hostname();
    if (name == "port") return p.port();
    if (name == "pathname") return p.pathname();
    if (name == "search") return p.search();
    return p.hash();
}

const UrlPatternComponentResult& component(const UrlPatternResult& r, std::string_view name) {
    if (name == "protocol") return r.protocol;
    if (name == "username") return r.username;
    if (name == "password") return r.password;
    if (name == "hostname") return r.hostname;
    if (name == "port") return r.port;
    if (name == "pathname") return r.pathname;
    if (name == "search") return r.search;
    return r.hash;
}

bool exactly_empty(const json& entry, std::string_view name) {
    if (!entry.contains("exactly_empty_components")) return false;
    for (const json& item : entry["exactly_empty_components"]) {
        if (item.get<std::string>() == name) return true;
    }
    return false;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Pattern syntax characters get a backslash so that base text compares as literal: a+b
        // becomes a\+b.
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Drops the first character, so a base search or hash is compared without its leading marker;
// empty text stays empty.
std::string without_prefix(std::string text) { return text.empty() ? text : text.substr(1); }

// What a getter gives when the case leaves it out: the empty text where listed; else, with a base URL, the
// base's part (escaped) for the components a constructor string takes from it; else a wildcard.
std::string expected_component(const json& entry, std::string_view name, const std::optional<Url>& base) {
    const json& expected = entry["expected_obj"];
    if (expected.contains(name)) return expected[std::string(name)].get<std::string>();
    if (exactly_empty(entry, name)) return "";
    // Username and password are never taken from the base, so without a listed value they expect
    // the wildcard.
    if (base && name != "username" && name != "password") {
        if (name == "protocol") return escaped(base->scheme());
        if (name == "hostname") return escaped(base->hostname());
        if (name == "port") return escaped(base->port());
        if (name == "pathname") return escaped(base->pathname());
        if (name == "search") return escaped(without_prefix(base->search()));
        return escaped(without_prefix(base->hash()));
    }
    return "*";
}

class UrlPatternConformance : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(UrlPatternConformance, FollowsTheReferenceCase) {
    const json& entry = GetParam().entry;
    const json& args = entry["pattern"];
    const std::string text = args[0].get<std::string>();
    const std::string base = args.size() > 1 ? args[1].get<std::string>() : std::string();
    // An empty base URL string is given, and invalid; our API reads an empty one as none.
    const bool empty_base_given = args.size() > 1 && base.empty();
    // An empty base is turned into a failure here, so such a case is held to its expected error
    // instead of being parsed with no base.
    auto pattern =
        empty_base_given ? base::Result<UrlPattern>(base::fail("empty base")) : UrlPattern::parse(text, base);
    // An expected error requires only that construction failed; nothing else is checked.
    if (entry["expected_obj"] == "error") {
        EXPECT_FALSE(pattern.has_value()) << text;
        return;
    }
    ASSERT_TRUE(pattern.has_value()) << text << ": " << pattern.error().message;
    if (entry.contains("expected_obj")) {
        const auto parsed_base = Url::parse(base);
        // A base that is empty or does not parse leaves no base, so unlisted parts fall back to
        // the wildcard.
        const std::optional<Url> base_url = base.empty() || !parsed_base ? std::nullopt : std::optional(*parsed_base);
        for (const char* name : k_components) {
            EXPECT_EQ(component(*pattern, name), expected_component(entry, name, base_url)) << name;
        }
    }
    // Cases without inputs check only the constructed pattern.
    if (!entry.contains("inputs")) return;
    const json& inputs = entry["inputs"];
    const std::string input = inputs[0].get<std::string>();
    const std::string input_base = inputs.size() > 1 ? inputs[1].get<std::string>() : std::string();
    // A string that does not parse as an address matches nothing; a parsed one is tested in its serialized form.
    auto url = Url::parse(input, input_base);
    const json& expected = entry["expected_match"];
    if (expected.is_null()) {
        // An input that does not parse counts as no match, so test and exec must each either fail
        // or never run.
        EXPECT_FALSE(url && pattern->test(*url)) << input;
        EXPECT_FALSE(url && pattern->exec(url->href()).has_value()) << input;
        return;
    }
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_TRUE(pattern->test(*url)) << input;
    auto result = pattern->exec(url->href());
    ASSERT_TRUE(result.has_value()) << input;
    for (const char* name : k_components) {
        const UrlPatternComponentResult& actual = component(*result, name);
        // Listed parts expect the listed groups, with a null standing for an unmatched group. An
        // unlisted part that is not exactly empty expects the empty input with group 0 empty, as a
        // wildcard matching nothing gives. An exactly empty part expects no groups at all.
        std::map<std::string, std::optional<std::string>> groups;
        std::string expected_input;
        if (expected.contains(name)) {
            expected_input = expected[name]["input"].get<std::string>();
            for (const auto& [key, value] : expected[name]["groups"].items()) {
                groups[key] = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
            }
        } else if (!exactly_empty(entry, name)) {
            groups["0"] = "";
        }
        EXPECT_EQ(actual.input, expected_input) << name;
        EXPECT_EQ(actual.groups, groups) << name;
    }
}

// Case names come from load_cases, which has already made them unique.
INSTANTIATE_TEST_SUITE_P(Wpt, UrlPatternConformance, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<ConformanceCase>& test) { return test.param.name; });

}  // namespace
}  // namespace lanternwell::web
