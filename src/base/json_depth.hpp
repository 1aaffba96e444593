#pragma once

#include <cstddef>
#include <string_view>

namespace lanternwell {

// The deepest nesting of arrays and objects that the program accepts in any JSON text from outside. Real calls
// and answers stay within a handful of levels; JSON libraries copy and serialize values recursively, so a text
// far deeper than this would exhaust the stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 256;

// What a refusal of too deep a text says.
inline constexpr std::string_view JSON_TOO_DEEP_MESSAGE = "nested too deeply (more than 256 levels)";

// Whether the brackets and braces of a text, counted outside its strings, ever open more than `limit` levels at
// once. One linear pass that never recurses, so it can run before a parser builds anything; the text need not be
// valid JSON, and an unbalanced text is judged by how deep it gets.
bool json_nesting_exceeds(std::string_view text, std::size_t limit = MAX_JSON_DEPTH);

}  // namespace lanternwell
