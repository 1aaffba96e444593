#include "web/glob.hpp"

#include <cstdint>
#include <utility>

#include "web/utf8.hpp"

namespace lanternwell::web {

struct Glob::Token {
    enum class Kind { literal, any_one, any_run, set };
    Kind kind = Kind::literal;
    char32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool accepts(char32_t c) const {
        switch (kind) {
            case Kind::literal: return c == ch;
            case Kind::any_one: return true;
            case Kind::any_run: return true;
            case Kind::set: {
                bool inside = false;
                for (const auto& [low, high] : ranges) {
                    if (c >= low && c <= high) {
                        inside = true;
                        break;
                    }
                }
                return inside != negated;
            }
        }
        return false;
    }
};

namespace {

// Labels are UTF-8; `?` and sets stand for one character, not one byte, so both sides are decoded first.
// Bytes that are not valid UTF-8 are kept as themselves so that nothing is silently dropped.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = next_utf8(text, i);
        // A lone surrogate can never come out of valid UTF-8, so it stands for a stray byte without clashing.
        out.push_back(step.valid ? step.code_point : 0xDC00 + step.code_point);
        i += step.length;
    }
    return out;
}

}  // namespace

Glob::Glob() = default;
Glob::Glob(const Glob&) = default;
Glob::Glob(Glob&&) noexcept = default;
Glob& Glob::operator=(const Glob&) = default;
Glob& Glob::operator=(Glob&&) noexcept = default;
Glob::~Glob() = default;

base::Result<Glob> Glob::compile(std::string_view pattern) {
    const std::u32string chars = decode_utf8(pattern);
    Glob glob;
    glob.m_source = std::string(pattern);
    // No pattern has more tokens than characters; one allocation serves the whole list.
    glob.m_tokens.reserve(chars.size());
    std::size_t i = 0;
    while (i < chars.size()) {
        Token token;
        const char32_t c = chars[i];
        if (c == U'\\') {
            if (i + 1 >= chars.size()) {
                return base::fail("glob pattern '" + glob.m_source + "' ends with a lone backslash");
            }
            token.ch = chars[i + 1];
            i += 2;
        } else if (c == U'?') {
            token.kind = Token::Kind::any_one;
            ++i;
        } else if (c == U'*') {
            ++i;
            // A run of stars means the same as one; keeping one keeps matching linear in the label.
            if (!glob.m_tokens.empty() && glob.m_tokens.back().kind == Token::Kind::any_run) {
                continue;
            }
            token.kind = Token::Kind::any_run;
        } else if (c == U'[') {
            token.kind = Token::Kind::set;
            std::size_t j = i + 1;
            if (j < chars.size() && (chars[j] == U'!' || chars[j] == U'^')) {
                token.negated = true;
                ++j;
            }
            bool closed = false;
            bool first = true;
            while (j < chars.size()) {
                char32_t low = chars[j];
                if (low == U']' && !first) {
                    closed = true;
                    ++j;
                    break;
                }
                first = false;
                if (low == U'\\') {
                    if (j + 1 >= chars.size()) break;
                    low = chars[++j];
                }
                ++j;
                char32_t high = low;
                if (j + 1 < chars.size() && chars[j] == U'-' && chars[j + 1] != U']') {
                    high = chars[j + 1];
                    j += 2;
                    if (high == U'\\') {
                        if (j >= chars.size()) break;
                        high = chars[j++];
                    }
                    if (high < low) {
                        return base::fail("glob pattern '" + glob.m_source + "' has a reversed range in a set");
                    }
                }
                token.ranges.emplace_back(low, high);
            }
            if (!closed) {
                return base::fail("glob pattern '" + glob.m_source + "' has an unclosed '['");
            }
            i = j;
        } else {
            token.ch = c;
            ++i;
        }
        glob.m_tokens.push_back(std::move(token));
    }
    return glob;
}

bool Glob::matches(std::string_view label) const {
    const std::u32string chars = decode_utf8(label);
    // Greedy matching with one remembered star: on a mismatch the last star takes one more character. This is
    // exact for patterns of literals, `?`, sets and stars, and never backtracks more than linearly per star.
    std::size_t t = 0;
    std::size_t c = 0;
    std::size_t star_token = SIZE_MAX;
    std::size_t star_char = 0;
    while (c < chars.size()) {
        if (t < m_tokens.size() && m_tokens[t].kind == Token::Kind::any_run) {
            star_token = t++;
            star_char = c;
        } else if (t < m_tokens.size() && m_tokens[t].accepts(chars[c])) {
            ++t;
            ++c;
        } else if (star_token != SIZE_MAX) {
            t = star_token + 1;
            c = ++star_char;
        } else {
            return false;
        }
    }
    while (t < m_tokens.size() && m_tokens[t].kind == Token::Kind::any_run) ++t;
    return t == m_tokens.size();
}

}  // namespace lanternwell::web
