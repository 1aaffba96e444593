/*
 * Splits URL Pattern text into tokens that view the input, decoding one UTF-8 code point at a
 * time. m_index marks the start of the token being read and m_next the byte after the code point
 * just decoded, and each add() stores a token and moves m_index to where the next token begins.
 * ':' and '(' start the longer name and regexp scans. Bad syntax throws PatternError under the
 * strict policy. Under the lenient one, only the offending one-byte '\', ':' or '(' becomes an
 * invalid_character token, and scanning resumes right after it.
 */
#include "web/url_pattern_tokenizer.hpp"

#include <unicode/uchar.h>

#include "web/utf8.hpp"

namespace lanternwell::web::pattern {

// ASCII is settled here: '$' and '_' anywhere, letters anywhere, digits only after the first code
// point. So "1a" fails on its '1' while "a1" passes.
bool is_valid_name_code_point(char32_t c, bool first) {
    if (c == '$' || c == '_') return true;
    if (c < 0x80) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return letter || (!first && c >= '0' && c <= '9');
    }
    // Names follow ECMAScript identifiers: Unicode's ID_Start first, ID_Continue after it, where the two
    // joiners are allowed as well.
    if (first) return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
    return c == 0x200C || c == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

namespace {

class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy, std::vector<Token>& tokens)
        : m_input(input), m_policy(policy), m_tokens(tokens) {}

    void run() {
        // Every token takes at least one byte of input, so the list never grows past this.
        m_tokens.resize(m_input.size() + 1);
        while (m_index < m_input.size()) {
            // Each pass restarts decoding at the next token's start. An ill-formed byte decodes as
            // U+FFFD of length one, so it falls through to a one-byte character token.
            seek(m_index);
            next();
            const char32_t c = m_code_point;
            if (c == '*') {
                add(TokenType::asterisk);
            } else if (c == '+' || c == '?') {
                add(TokenType::other_modifier);
            } else if (c == '\\') {
                // A trailing backslash has nothing to escape. In lenient mode the backslash alone
                // becomes invalid_character and the loop goes on.
                if (m_index == m_input.size() - 1) {
                    error(m_next, m_index);
                    continue;
                }
                const std::size_t escaped_index = m_next;
                next();
                // The token's index stays at the backslash, but its value is only the escaped code
                // point: for backslash-colon the value is ':'.
                add(TokenType::escaped_character, m_next, escaped_index, m_next - escaped_index);
            } else if (c == '{') {
                add(TokenType::open);
            } else if (c == '}') {
                add(TokenType::close);
            } else if (c == ':') {
                name();
            } else if (c == '(') {
                regexp();
            } else {
                add(TokenType::character);
            }
        }
        // The end token sits at the input's length with an empty value; the resize then drops the
        // slots reserved but unused.
        m_tokens[m_count++] = {TokenType::end, m_index, std::string_view()};
        m_tokens.resize(m_count);
    }

private:
    void seek(std::size_t index) { m_next = index; }

    // Moves m_next past one code point but leaves m_index, so the scans can read ahead and still
    // report the token's start.
    void next() {
        const Utf8Step step = next_utf8(m_input, m_next);
        m_code_point = step.valid ? step.code_point : 0xFFFD;
        m_next += step.length;
    }

    void add(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
        // Every caller passes a range inside the input, so the view is made without substr's bounds check.
        m_tokens[m_count++] = {type, m_index, std::string_view(m_input.data() + value_position, value_length)};
        m_index = next_position;
    }

    void add(TokenType type) { add(type, m_next, m_index, m_next - m_index); }

    void error(std::size_t next_position, std::size_t value_position) {
        if (m_policy == TokenizePolicy::strict) {
            throw PatternError("invalid pattern syntax at position " + std::to_string(m_index) + " of '" +
                               std::string(m_input) + "'");
        }
        add(TokenType::invalid_character, next_position, value_position, next_position - value_position);
    }

    void name() {
        std::size_t position = m_next;
        const std::size_t start = position;
        while (position < m_input.size()) {
            seek(position);
            next();
            if (!is_valid_name_code_point(m_code_point, position == start)) break;
            position = m_next;
        }
        if (position <= start) {
            error(start, m_index);
            return;
        }
        add(TokenType::name, position, start, position - start);
    }

    // Scans to the ')' that balances the opening '('. The regexp must be ASCII only and must not
    // start with '?'. Each backslash must escape an ASCII code point, and every nested '(' must be
    // followed by '?'. So "(a(?:b))" passes and "(a(b))" fails.
    void regexp() {
        int depth = 1;
        std::size_t position = m_next;
        const std::size_t start = position;
        bool failed = false;
        while (position < m_input.size()) {
            seek(position);
            next();
            if (m_code_point > 0x7F) {
                error(start, m_index);
                failed = true;
                break;
            }
            if (position == start && m_code_point == '?') {
                error(start, m_index);
                failed = true;
                break;
            }
            if (m_code_point == '\\') {
                if (position == m_input.size() - 1) {
                    error(start, m_index);
                    failed = true;
                    break;
                }
                next();
                if (m_code_point > 0x7F) {
                    error(start, m_index);
                    failed = true;
                    break;
                }
                position = m_next;
                continue;
            }
            if (m_code_point == ')') {
                --depth;
                if (depth == 0) {
                    position = m_next;
                    break;
                }
            } else if (m_code_point == '(') {
                ++depth;
                if (position == m_input.size() - 1) {
                    error(start, m_index);
                    failed = true;
                    break;
                }
                // This only peeks. m_next is restored so the '?' is scanned again as part of the
                // regexp.
                const std::size_t temporary = m_next;
                next();
                if (m_code_point != '?') {
                    error(start, m_index);
                    failed = true;
                    break;
                }
                m_next = temporary;
            }
            position = m_next;
        }
        if (failed) return;
        if (depth != 0) {
            error(start, m_index);
            return;
        }
        // position is just past the closing ')', which is dropped. For "(ab)", start 1 and
        // position 4 give the value "ab". An empty "()" gives length 0 and is rejected.
        const std::size_t length = position - start - 1;
        if (length == 0) {
            error(start, m_index);
            return;
        }
        add(TokenType::regexp, position, start, length);
    }

    std::string_view m_input;
    TokenizePolicy m_policy;
    std::vector<Token>& m_tokens;
    std::size_t m_count = 0;
    std::size_t m_index = 0;
    std::size_t m_next = 0;
    char32_t m_code_point = 0;
};

}  // namespace

void tokenize(std::string_view input, TokenizePolicy policy, std::vector<Token>& tokens) {
    Tokenizer(input, policy, tokens).run();
}

}  // namespace lanternwell::web::pattern
