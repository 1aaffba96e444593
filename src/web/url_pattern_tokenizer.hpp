#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwell::web::pattern {

// Raised anywhere while a pattern is compiled and turned into the message of UrlPattern::parse's error; it never
// leaves the pattern code.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class TokenType { open, close, regexp, name, character, escaped_character, other_modifier, asterisk, end, invalid_character };

struct Token {
    TokenType type = TokenType::end;
    std::size_t index = 0;       // byte offset of the token in the pattern text
    std::string_view value;  // a view of the pattern text, which outlives its tokens
};

enum class TokenizePolicy { strict, lenient };

// Fills `tokens` (emptied first, its storage reused) with the tokens of `input`, which they view.
void tokenize(std::string_view input, TokenizePolicy policy, std::vector<Token>& tokens);

// Name code points of pattern group names (`:name`), after ECMAScript identifiers.
bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace lanternwell::web::pattern
