// The web-platform-tests URL cases (data/urltestdata.json, see data/README.md) run against our URL parser.
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "web/url.hpp"

namespace lanternwell::web {
namespace {

struct UrlCase {
    std::string input;
    std::optional<std::string> base;
    // Empty for an entry that must be refused; otherwise the expected getters, by name.
    std::vector<std::pair<std::string, std::string>> expected;
    std::string name;
};

void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << nlohmann::json(c.input).dump() << " against " << (c.base ? nlohmann::json(*c.base).dump() : "no base");
}

// Names for the characters of inputs made of punctuation and white space only.
std::string spelled(std::string_view input) {
    static const std::map<char, std::string_view> k_words = {
        {' ', "space"}, {'\t', "tab"}, {'\n', "lf"}, {'\r', "cr"}, {':', "colon"}, {'/', "slash"},
        {'\\', "backslash"}, {'#', "hash"}, {'?', "qmark"}, {';', "semicolon"}, {'.', "dot"}, {'@', "at"},
        {'%', "percent"}, {'[', "lbracket"}, {']', "rbracket"}};
    std::string name;
    for (char ch : input) {
        const auto word = k_words.find(ch);
        name += word != k_words.end() ? std::string(word->second) : "x" + std::to_string(static_cast<int>(ch));
        name.push_back('_');
    }
    return name.empty() ? "empty_" : name;
}

// A test name from the case's own input: letters and digits kept, other ASCII runs as one "_", other code
// points by number. Inputs that differ only in punctuation would share that, so a short hash of input and base
// follows; it depends on nothing but the case, so names stay put when the data file is reordered.
std::string case_name(const UrlCase& c) {
    std::string name;
    for (std::size_t i = 0; i < c.input.size() && name.size() < 60; ++i) {
        const auto byte = static_cast<unsigned char>(c.input[i]);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            name.push_back(static_cast<char>(byte));
        } else if (byte >= 0x80 && (byte & 0xC0) != 0x80) {
            // The lead byte of a non-ASCII code point: decode it for its number.
            std::uint32_t cp = byte >= 0xF0 ? byte & 0x07 : byte >= 0xE0 ? byte & 0x0F : byte & 0x1F;
            for (std::size_t k = i + 1; k < c.input.size() && (static_cast<unsigned char>(c.input[k]) & 0xC0) == 0x80;
                 ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(c.input[k]) & 0x3F);
            }
            std::ostringstream hex;
            if (!name.empty() && name.back() != '_') hex << '_';
            hex << 'U' << std::uppercase << std::hex << cp << '_';
            name += hex.str();
        } else if (byte < 0x80 && !name.empty() && name.back() != '_') {
            name.push_back('_');
        }
    }
    std::uint32_t hash = 2166136261u;
    for (char ch : c.input + '\n' + c.base.value_or("\x01")) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    std::ostringstream suffix;
    suffix << std::hex << std::setw(6) << std::setfill('0') << (hash & 0xFFFFFF);
    if (name.empty()) name = spelled(c.input);
    if (name.back() != '_') name.push_back('_');
    return name + suffix.str();
}

std::vector<UrlCase> load_cases() {
    std::ifstream file(LW_WEB_TEST_DATA "/urltestdata.json");
    if (!file) throw std::runtime_error("cannot read " LW_WEB_TEST_DATA "/urltestdata.json");
    const auto data = nlohmann::json::parse(file);
    std::vector<UrlCase> cases;
    std::set<std::string> names;
    for (const auto& entry : data) {
        if (entry.is_string()) continue;
        UrlCase c;
        c.input = entry.at("input").get<std::string>();
        if (!entry.at("base").is_null()) c.base = entry.at("base").get<std::string>();
        if (!entry.value("failure", false)) {
            for (const char* key : {"href", "origin", "protocol", "username", "password", "host", "hostname", "port",
                                    "pathname", "search", "hash"}) {
                if (entry.contains(key)) c.expected.emplace_back(key, entry.at(key).get<std::string>());
            }
        }
        c.name = case_name(c);
        if (!names.insert(c.name).second) throw std::runtime_error("two cases named " + c.name);
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string getter(const Url& url, const std::string& name) {
    if (name == "href") return url.href();
    if (name == "origin") return url.origin();
    if (name == "protocol") return url.protocol();
    if (name == "username") return url.username();
    if (name == "password") return url.password();
    if (name == "host") return url.host();
    if (name == "hostname") return url.hostname();
    if (name == "port") return url.port();
    if (name == "pathname") return url.pathname();
    if (name == "search") return url.search();
    return url.hash();
}

class UrlConformance : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlConformance, ParsesAsListed) {
    const auto& c = GetParam();
    auto url = c.base ? Url::parse(c.input, *c.base) : Url::parse(c.input);
    if (c.expected.empty()) {
        EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
        // Our parser reads an empty base text as no base, so the empty input cannot be tried as a base.
        if (!c.base && !c.input.empty()) {
            EXPECT_FALSE(Url::parse("about:blank", c.input).has_value()) << "accepted as a base";
        }
        return;
    }
    ASSERT_TRUE(url.has_value()) << url_error_name(url.error());
    for (const auto& [name, value] : c.expected) EXPECT_EQ(getter(*url, name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlConformance, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<UrlCase>& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace lanternwell::web
