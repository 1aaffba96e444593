#include "base/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lanternwell {
namespace {

std::string nested(std::size_t levels, std::string_view inner = "1") {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(JsonNesting, CountsOnlyBracketsOutsideStrings) {
    const struct {
        std::string text;
        std::size_t limit;
        bool exceeds;
    } cases[] = {
        {nested(MAX_JSON_DEPTH), MAX_JSON_DEPTH, false},
        {nested(MAX_JSON_DEPTH + 1), MAX_JSON_DEPTH, true},
        {R"({"a":{"b":[1,{"c":2}]}})", 4, false},
        {R"({"a":{"b":[1,{"c":2}]}})", 3, true},
        // Siblings do not add up; only what is open at once counts.
        {"[[1],[2],[3],[4]]", 2, false},
        // Brackets inside strings, also after escaped quotes and backslashes, are text.
        {R"(["[[[[", "\"[[[[", "\\", "{{{{"])", 1, false},
        {R"(["\\"[[)", 1, true},
        // A text that never closes is judged as deep as it gets, and stray closers never lower the count below
        // zero.
        {std::string(1'000'000, '['), MAX_JSON_DEPTH, true},
        {"]]]]" + nested(3), 3, false},
        {"]]]]" + nested(3), 2, true},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text.substr(0, 60) << " / " << c.limit;
    }
}

}  // namespace
}  // namespace lanternwell
