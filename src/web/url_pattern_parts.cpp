/*
 * Turns a URL pattern string into a list of parts, and turns a part list back into text: either a
 * regular expression anchored at both ends or a normalized pattern string. PatternParser tokenizes
 * strictly and gathers plain characters into pending fixed text, cutting a fixed-text part
 * whenever a named group, regexp, wildcard or braced group begins. Each group becomes one part
 * holding its prefix, suffix, modifier and a name, numbered from 0 when unnamed. Fixed text,
 * prefixes and suffixes go through the caller's encoding callback as they are stored.
 * generate_regexp and generate_pattern_string read the parts by position and look at their
 * neighbours, so part order matters.
 */
#include "web/url_pattern_parts.hpp"

#include <optional>

#include "web/url_pattern_tokenizer.hpp"
#include "web/url_text.hpp"
#include "web/utf8.hpp"

namespace lanternwell::web::pattern {

namespace {

// Escaping works byte by byte; both sets hold only ASCII bytes, so the bytes of multibyte UTF-8
// sequences pass through unescaped.
constexpr ByteSet k_pattern_specials{"+*?:{}()\\"};
constexpr ByteSet k_regexp_specials{".+*?^${}()[]|/\\"};

std::string escape_with_backslash(std::string_view input, const ByteSet& specials) {
    std::string out;
    out.reserve(input.size());
    for (char c : input) {
        if (specials.has[static_cast<unsigned char>(c)]) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string escape_pattern_string(std::string_view input) { return escape_with_backslash(input, k_pattern_specials); }

std::string escape_regexp_string(std::string_view input) {
    return escape_with_backslash(input, k_regexp_specials);
}

std::string segment_wildcard_regexp(const Options& options) {
    // Delimiter 0 means segments have no delimiter; with '/' this gives "[^\/]+?", the form the
    // parser compares regexp groups against and the pattern string writes for unnamed segment
    // wildcards.
    if (options.delimiter == 0) return "[^]+?";
    return "[^" + escape_regexp_string(std::string(1, options.delimiter)) + "]+?";
}

namespace {

constexpr std::string_view k_full_wildcard = ".*";

// Every component is parsed with one of three option sets, so their segment wildcards are made once rather
// than on each of the many parses at start-up.
// Empty for any other delimiter, which the caller then makes itself.
std::string_view shared_segment_wildcard(const Options& options) {
    // Function statics are built on first use and live until program end, so the views returned
    // below never dangle.
    static const std::string k_any = segment_wildcard_regexp(k_default_options);
    static const std::string k_label = segment_wildcard_regexp(k_hostname_options);
    static const std::string k_segment = segment_wildcard_regexp(k_pathname_options);
    switch (options.delimiter) {
        case 0: return k_any;
        case '.': return k_label;
        case '/': return k_segment;
    }
    return {};
}

std::string_view modifier_text(PartModifier modifier) {
    switch (modifier) {
        case PartModifier::none: return "";
        case PartModifier::optional: return "?";
        case PartModifier::zero_or_more: return "*";
        case PartModifier::one_or_more: return "+";
    }
    return "";
}

class PatternParser {
public:
    PatternParser(std::string_view input, const Options& options, const EncodingCallback& encode)
        : m_tokens(scratch_tokens()), m_options(options), m_encode(encode),
          m_segment_wildcard(shared_segment_wildcard(options)) {
        // Other delimiters get a string owned by this parser, and m_segment_wildcard views it, so
        // the parser must not be copied or moved.
        if (m_segment_wildcard.empty()) {
            m_own_segment_wildcard = segment_wildcard_regexp(options);
            m_segment_wildcard = m_own_segment_wildcard;
        }
        tokenize(input, TokenizePolicy::strict, m_tokens);
    }

    std::vector<Part> run() {
        while (m_index < m_tokens.size()) {
            // Each round first tries the shape character, name, regexp or wildcard, so "/:id"
            // becomes one part with prefix "/" rather than fixed "/" and a group.
            const Token* char_token = try_consume(TokenType::character);
            const Token* name_token = try_consume(TokenType::name);
            const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
            if (name_token || regexp_or_wildcard) {
                std::string prefix = char_token ? std::string(char_token->value) : std::string();
                // Only the options' prefix character can serve as an implicit prefix; any other
                // character before a group, as in "a:id", stays fixed text.
                if (!prefix.empty() && !(prefix.size() == 1 && prefix[0] == m_options.prefix)) {
                    m_pending += prefix;
                    prefix.clear();
                }
                // Fixed text before the group becomes its own part before the group's part is
                // added.
                flush_pending();
                const Token* modifier = try_consume_modifier();
                add_part(prefix, name_token, regexp_or_wildcard, "", modifier);
                continue;
            }
            // A character with no group after it, or an escaped one, only extends the pending
            // fixed text.
            const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_character);
            if (fixed) {
                m_pending += fixed->value;
                continue;
            }
            if (try_consume(TokenType::open)) {
                // A braced group reads its literal prefix, optional name and regexp, then its
                // literal suffix, and requires '}'; "{/:id}?" gives prefix "/", name id and the
                // optional modifier.
                std::string prefix = consume_text();
                const Token* name = try_consume(TokenType::name);
                const Token* regexp = try_consume_regexp_or_wildcard(name);
                std::string suffix = consume_text();
                consume_required(TokenType::close);
                const Token* modifier = try_consume_modifier();
                add_part(prefix, name, regexp, suffix, modifier);
                continue;
            }
            // Any other token here must be the end; otherwise consume_required throws PatternError
            // naming the token and its position.
            flush_pending();
            consume_required(TokenType::end);
        }
        return std::move(m_parts);
    }

private:
    const Token* try_consume(TokenType type) {
        if (m_index >= m_tokens.size() || m_tokens[m_index].type != type) return nullptr;
        // Returned pointers point into m_tokens, which does not change during run, so they stay
        // valid across later consumes.
        return &m_tokens[m_index++];
    }

    const Token* try_consume_modifier() {
        const Token* token = try_consume(TokenType::other_modifier);
        // A '*' after a group is its zero-or-more modifier; at most one modifier is taken.
        return token ? token : try_consume(TokenType::asterisk);
    }

    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::regexp);
        // A '*' is a full wildcard only when no name came first; after a name it is left for the
        // modifier, so ":id*" repeats the segment.
        if (!name_token && !token) token = try_consume(TokenType::asterisk);
        return token;
    }

    void consume_required(TokenType type) {
        if (!try_consume(type)) {
            // Clamped to the last token so an error at the end still names a position; the token
            // list must not be empty.
            const Token& at = m_tokens[std::min(m_index, m_tokens.size() - 1)];
            throw PatternError(type == TokenType::close ? "unbalanced '{' in pattern" :
                               "unexpected '" + std::string(at.value) + "' at position " + std::to_string(at.index) + " in pattern");
        }
    }

    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (!token) token = try_consume(TokenType::escaped_character);
            if (!token) return result;
            result += token->value;
        }
    }

    void flush_pending() {
        if (m_pending.empty()) return;
        Part part;
        // Pending text is encoded once as a single fixed-text part, so adjacent characters and
        // brace-only groups merge before encoding.
        part.value = m_encode(m_pending);
        m_pending.clear();
        m_parts.push_back(std::move(part));
    }

    void add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                  const std::string& suffix, const Token* modifier_token) {
        PartModifier modifier = PartModifier::none;
        if (modifier_token) {
            // Any modifier text other than "?" or "*" is taken as "+".
            modifier = modifier_token->value == "?" ? PartModifier::optional
                     : modifier_token->value == "*" ? PartModifier::zero_or_more
                                                    : PartModifier::one_or_more;
        }
        // A group with no name, regexp or modifier, as in "{abc}", is plain text and merges with
        // the pending fixed text around it.
        if (!name_token && !regexp_or_wildcard && modifier == PartModifier::none) {
            m_pending += prefix;
            return;
        }
        flush_pending();
        // A modified group with no name or regexp becomes a fixed-text part carrying that
        // modifier, as in "{abc}?"; an empty one such as "{}?" yields no part.
        if (!name_token && !regexp_or_wildcard) {
            if (prefix.empty()) return;
            Part part;
            part.value = m_encode(prefix);
            part.modifier = modifier;
            m_parts.push_back(std::move(part));
            return;
        }
        std::string regexp_value;
        // No regexp means the options' segment wildcard, and a wildcard token means the full
        // wildcard.
        if (!regexp_or_wildcard) regexp_value = std::string(m_segment_wildcard);
        else if (regexp_or_wildcard->type == TokenType::asterisk) regexp_value = k_full_wildcard;
        else regexp_value = std::string(regexp_or_wildcard->value);
        Part part;
        part.type = PartType::regexp;
        // A regexp spelled exactly like a wildcard is normalized to that wildcard type with its
        // value cleared, so "(.*)" and "*" give the same part.
        if (regexp_value == m_segment_wildcard) {
            part.type = PartType::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == k_full_wildcard) {
            part.type = PartType::full_wildcard;
            regexp_value.clear();
        }
        part.value = std::move(regexp_value);
        if (name_token) part.name = std::string(name_token->value);
        else part.name = std::to_string(m_next_numeric_name++);
        // Each new name is checked against every earlier part.
        for (const Part& existing : m_parts) {
            if (existing.name == part.name) throw PatternError("duplicate group name '" + part.name + "' in pattern");
        }
        // Every encoding gives the empty text back unchanged, and most groups have neither prefix nor suffix.
        if (!prefix.empty()) part.prefix = m_encode(prefix);
        if (!suffix.empty()) part.suffix = m_encode(suffix);
        part.modifier = modifier;
        m_parts.push_back(std::move(part));
    }

    // Reused per thread, as in the constructor-string parser; this parser never runs inside itself.
    static std::vector<Token>& scratch_tokens() {
        thread_local std::vector<Token> tokens;
        return tokens;
    }

    std::vector<Token>& m_tokens;
    const Options& m_options;
    const EncodingCallback& m_encode;
    std::string_view m_segment_wildcard;
    std::string m_own_segment_wildcard;
    std::vector<Part> m_parts;
    std::string m_pending;
    std::size_t m_index = 0;
    int m_next_numeric_name = 0;
};

}  // namespace

std::vector<Part> parse_pattern_string(std::string_view input, const Options& options,
                                       const EncodingCallback& encode) {
    return PatternParser(input, options, encode).run();
}

namespace {

// The PCRE2 spelling of the standard's segment and full wildcards. ECMAScript's "[^]" is any code point and its
// "." any code point but the four line terminators; the values matched are a URL record's serialized parts,
// which never hold a line terminator (the parser drops CR and LF, and U+2028 and U+2029 are percent-encoded),
// so on them "." means any code point as well, and PCRE2's any-code-point item reads values fastest.
std::string engine_segment_wildcard(const Options& options) {
    if (options.delimiter == 0) return "(?s:.)+?";
    return "[^" + escape_regexp_string(std::string(1, options.delimiter)) + "]+?";
}

constexpr std::string_view k_engine_full_wildcard = "(?s:.)*";

}  // namespace

std::string generate_regexp(const std::vector<Part>& parts, const Options& options,
                            const std::vector<std::string>& regexps) {
    // Fixed text adds no capturing group; each other part wraps its value in one capturing group,
    // in part order.
    std::string result = "^";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const std::string_view modifier = modifier_text(part.modifier);
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                result += escape_regexp_string(part.value);
            } else {
                result += "(?:" + escape_regexp_string(part.value) + ")";
                result += modifier;
            }
            continue;
        }
        // regexps is read at every non-fixed index, wildcards included, so it needs an entry for
        // each; wildcards then take the engine's spelling.
        std::string value = regexps[i];
        if (part.type == PartType::segment_wildcard) value = engine_segment_wildcard(options);
        else if (part.type == PartType::full_wildcard) value = std::string(k_engine_full_wildcard);
        const bool single = part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (single) result += "(" + value + ")" + std::string(modifier);
            else result += "((?:" + value + ")" + std::string(modifier) + ")";
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (single) {
            result += "(?:" + prefix + "(" + value + ")" + suffix + ")" + std::string(modifier);
            continue;
        }
        // Repetitions are joined by the suffix then the prefix; with prefix "/", a segment
        // wildcard, delimiter '/' and one_or_more this gives
        // "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", whose group captures "a/b" from "/a/b";
        // zero_or_more makes the whole thing optional.
        result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
        if (part.modifier == PartModifier::zero_or_more) result += "?";
    }
    return result + "$";
}

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    // Writes braces, backslashes or an explicit regexp only where plain text would parse back into
    // different parts.
    std::string result;
    auto first_code_point = [](std::string_view text) -> std::optional<char32_t> {
        if (text.empty()) return std::nullopt;
        return next_utf8(text, 0).code_point;
    };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        const std::string_view modifier = modifier_text(part.modifier);
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) result += escape_pattern_string(part.value);
            else result.append("{").append(escape_pattern_string(part.value)).append("}").append(modifier);
            continue;
        }
        // Names starting with a digit were assigned by the parser and are not written; names must
        // not be empty.
        const bool custom_name = !is_digit(part.name[0]);
        const bool prefix_is_delimiter = part.prefix.size() == 1 && part.prefix[0] == options.prefix;
        // A suffix, or any prefix other than the options' prefix character, can only be written
        // inside braces.
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && !prefix_is_delimiter);
        // A bare ":id" would absorb what follows: fixed text starting with a name character (":id"
        // then "x" reads ":idx"), or an unnamed group whose "(...)" would read as id's regexp, so
        // braces as in "{:id}x" keep them apart.
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
            part.modifier == PartModifier::none && next && next->prefix.empty() && next->suffix.empty()) {
            if (next->type == PartType::fixed_text) {
                const auto c = first_code_point(next->value);
                needs_grouping = c && is_valid_name_code_point(*c, false);
            } else {
                needs_grouping = is_digit(next->name[0]);
            }
        }
        // With no prefix of its own, a group after fixed text ending in the prefix character would
        // take that character as its prefix when parsed again, so "/" followed by an unprefixed id
        // is written "/{:id}".
        if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::fixed_text &&
            !previous->value.empty() && previous->value.back() == options.prefix && options.prefix != 0) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == PartType::regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            result.append("(").append(segment_wildcard_regexp(options)).append(")");
        } else if (part.type == PartType::full_wildcard) {
            // An unnamed full wildcard is written "*" except right after an unmodified group with
            // no braces or prefix between, where "*" would read as that group's modifier (":id*"),
            // so "(.*)" is written; a named one always gets "(.*)".
            if (!custom_name && (!previous || previous->type == PartType::fixed_text ||
                                 previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
                result += "*";
            } else {
                result.append("(").append(k_full_wildcard).append(")");
            }
        }
        // A suffix beginning with a name character would read as more of the name, so a backslash
        // goes before it, as in "{:id\x}".
        if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty()) {
            const auto c = first_code_point(part.suffix);
            if (c && is_valid_name_code_point(*c, false)) result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        // The modifier follows the closing brace so it applies to the whole group.
        result += modifier;
    }
    return result;
}

}  // namespace lanternwell::web::pattern
