/*
 * Splits a URL pattern constructor string into its components and fills a PatternInit with the
 * text of each one the string spells out. ConstructorStringParser tokenizes the whole input
 * leniently, then walks the tokens as a state machine. run handles end tokens and skips everything
 * inside {} groups, step looks for the delimiter that closes the current component, and
 * change_state cuts the text since m_component_start into the field of the state being left. A
 * state that must look back at its own text (init finding ':', authority finding '@' or a host
 * end) rewinds to the component start and rescans under the new state. Components that a later one
 * implies, such as the hostname before a path, are filled in as empty text.
 */
#include <vector>

#include "web/url_parser.hpp"
#include "web/url_pattern_component.hpp"
#include "web/url_pattern_init.hpp"
#include "web/url_pattern_tokenizer.hpp"

namespace lanternwell::web::pattern {

namespace {

// init is the undecided state before a ':' shows whether the string has a scheme; done ends the
// walk once the last component is stored.
enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

class ConstructorStringParser {
public:
    explicit ConstructorStringParser(std::string_view input)
        : m_input(input), m_tokens(scratch_tokens()) {
        // m_tokens is the thread's shared scratch list, so a second parser made on this thread
        // before run finishes would tokenize into the same list under it.
        tokenize(input, TokenizePolicy::lenient, m_tokens);
    }

    PatternInit run() {
        while (m_index < m_tokens.size()) {
            // Steps that move the index themselves (change_state, rewind) set m_increment to 0, so
            // the index is not advanced again this round.
            m_increment = 1;
            if (m_tokens[m_index].type == TokenType::end) {
                // Reaching the end without a scheme ':' means the string is relative: rewind to
                // its start and read it as hash, search or pathname by its first token, so "?q"
                // gives search "q".
                if (m_state == State::init) {
                    rewind();
                    if (is_char(m_index, '#')) change_state(State::hash, 1);
                    else if (is_search_prefix()) change_state(State::search, 1);
                    else change_state(State::pathname, 0);
                    m_index += m_increment;
                    continue;
                }
                if (m_state == State::authority) {
                    rewind();
                    m_state = State::hostname;
                    m_index += m_increment;
                    continue;
                }
                // In any other state the end token closes the current component, which
                // change_state stores before the loop stops.
                change_state(State::done, 0);
                break;
            }
            // Delimiters inside "{...}" never end a component; the open token skips step, but the
            // matching close token still reaches it.
            if (m_tokens[m_index].type == TokenType::open) {
                ++m_group_depth;
                m_index += m_increment;
                continue;
            }
            if (m_group_depth > 0) {
                if (m_tokens[m_index].type == TokenType::close) {
                    --m_group_depth;
                } else {
                    m_index += m_increment;
                    continue;
                }
            }
            step();
            m_index += m_increment;
        }
        // A pattern with a hostname but no port gets port set to empty text rather than left
        // absent.
        if (m_result.hostname && !m_result.port) m_result.port = std::string();
        return std::move(m_result);
    }

private:
    void step() {
        switch (m_state) {
            case State::init:
                // A ':' outside any group marks a scheme; rewinding lets the protocol state read
                // it again from the start.
                if (is_char(m_index, ':')) {
                    rewind();
                    m_state = State::protocol;
                }
                break;
            case State::protocol:
                if (is_char(m_index, ':')) {
                    compute_protocol_is_special();
                    State next = State::pathname;
                    std::size_t skip = 1;
                    if (is_char(m_index + 1, '/') && is_char(m_index + 2, '/')) {
                        next = State::authority;
                        skip = 3;
                    } else if (m_protocol_is_special) {
                        next = State::authority;
                    }
                    change_state(next, skip);
                }
                break;
            case State::authority:
                // Authority is only a lookahead: '@' proves there are credentials, and a path,
                // query or hash delimiter seen first proves there are none, so either way the text
                // is rescanned from its start in the right state.
                if (is_char(m_index, '@')) {
                    rewind();
                    m_state = State::username;
                } else if (is_char(m_index, '/') || is_search_prefix() || is_char(m_index, '#')) {
                    rewind();
                    m_state = State::hostname;
                }
                break;
            case State::username:
                if (is_char(m_index, ':')) change_state(State::password, 1);
                else if (is_char(m_index, '@')) change_state(State::hostname, 1);
                break;
            case State::password:
                if (is_char(m_index, '@')) change_state(State::hostname, 1);
                break;
            case State::hostname:
                // Bracket depth keeps the colons of an IPv6 literal, as in "[::1]:80", from being
                // taken as the port separator; a '/' moves on with skip 0 so it stays in the
                // pathname's text.
                if (is_char(m_index, '[')) ++m_ipv6_depth;
                else if (is_char(m_index, ']')) --m_ipv6_depth;
                else if (is_char(m_index, ':') && m_ipv6_depth == 0) change_state(State::port, 1);
                else if (is_char(m_index, '/')) change_state(State::pathname, 0);
                else if (is_search_prefix()) change_state(State::search, 1);
                else if (is_char(m_index, '#')) change_state(State::hash, 1);
                break;
            case State::port:
                if (is_char(m_index, '/')) change_state(State::pathname, 0);
                else if (is_search_prefix()) change_state(State::search, 1);
                else if (is_char(m_index, '#')) change_state(State::hash, 1);
                break;
            case State::pathname:
                if (is_search_prefix()) change_state(State::search, 1);
                else if (is_char(m_index, '#')) change_state(State::hash, 1);
                break;
            case State::search:
                if (is_char(m_index, '#')) change_state(State::hash, 1);
                break;
            case State::hash:
            case State::done:
                break;
        }
    }

    const Token& safe_token(std::size_t index) const {
        // Indexes past the end read the last token, so lookaheads such as m_index + 2 stay in
        // range; the list must not be empty.
        return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
    }

    // A pattern character that is not special: literal, escaped or invalid, with the given value.
    bool is_char(std::size_t index, char value) const {
        const Token& token = safe_token(index);
        if (token.value.size() != 1 || token.value[0] != value) return false;
        return token.type == TokenType::character || token.type == TokenType::escaped_character ||
               token.type == TokenType::invalid_character;
    }

    // A "?" begins the query unless it is the modifier of the group before it.
    bool is_search_prefix() const {
        if (is_char(m_index, '?')) return true;
        // A "?" the tokenizer gave as a modifier still starts the query when nothing before it
        // takes a modifier: "/foo?bar" has a query, ":id?" does not.
        if (m_tokens[m_index].value != "?") return false;
        if (m_index == 0) return true;
        const TokenType previous = safe_token(m_index - 1).type;
        return !(previous == TokenType::name || previous == TokenType::regexp || previous == TokenType::close ||
                 previous == TokenType::asterisk);
    }

    std::string component_text() const {
        const std::size_t begin = safe_token(m_component_start).index;
        const std::size_t end = m_tokens[m_index].index;
        // The guard turns a start at or beyond the current token into empty text instead of an
        // underflowed length.
        return std::string(m_input.substr(begin, end > begin ? end - begin : 0));
    }

    void compute_protocol_is_special() {
        const std::string text = component_text();
        // Plain scheme text is fixed text and matches a special scheme only by being one.
        bool plain = !text.empty();
        for (char c : text) {
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '-' || c == '.');
        }
        // Plain text is canonicalized and checked directly, sparing a component compile; text with
        // pattern syntax, or empty text, is compiled and tested with matches_special_scheme.
        if (plain) {
            auto scheme = UrlParser::canonical_protocol(text);
            m_protocol_is_special = scheme && UrlParser::is_special_scheme(*scheme);
            return;
        }
        const Component protocol = Component::compile(
            text,
            [](std::string_view value) {
                auto canonical = UrlParser::canonical_protocol(value);
                // An invalid fixed part of the scheme raises PatternError from inside the compile.
                if (!canonical) throw PatternError("invalid protocol '" + std::string(value) + "' in pattern");
                return *canonical;
            },
            k_default_options);
        m_protocol_is_special = matches_special_scheme(protocol);
    }

    std::optional<std::string>* slot(State state) {
        switch (state) {
            case State::protocol: return &m_result.protocol;
            case State::username: return &m_result.username;
            case State::password: return &m_result.password;
            case State::hostname: return &m_result.hostname;
            case State::port: return &m_result.port;
            case State::pathname: return &m_result.pathname;
            case State::search: return &m_result.search;
            case State::hash: return &m_result.hash;
            // init, authority and done own no field, so leaving them stores nothing.
            default: return nullptr;
        }
    }

    void change_state(State next, std::size_t skip) {
        if (auto* component = slot(m_state)) *component = component_text();
        if (m_state != State::init && next != State::done) {
            const bool before_host = m_state == State::protocol || m_state == State::authority ||
                                     m_state == State::username || m_state == State::password;
            const bool before_path = before_host || m_state == State::hostname || m_state == State::port;
            if (before_host && (next == State::port || next == State::pathname || next == State::search ||
                                next == State::hash) && !m_result.hostname) {
                m_result.hostname = std::string();
            }
            if (before_path && (next == State::search || next == State::hash) && !m_result.pathname) {
                m_result.pathname = m_protocol_is_special ? "/" : "";
            }
            if ((before_path || m_state == State::pathname) && next == State::hash && !m_result.search) {
                m_result.search = std::string();
            }
        }
        m_state = next;
        m_index += skip;
        // The next component starts after the skipped delimiter tokens, and m_increment 0 keeps
        // run from stepping past its first token.
        m_component_start = m_index;
        m_increment = 0;
    }

    void rewind() {
        // Returns to the start of the current component so the new state rescans its tokens.
        m_index = m_component_start;
        m_increment = 0;
    }

    // Token lists are short-lived; one per thread is reused so that start-up's many parses do not allocate one
    // each. The pattern parser, which runs inside this one, keeps a list of its own.
    static std::vector<Token>& scratch_tokens() {
        thread_local std::vector<Token> tokens;
        return tokens;
    }

    std::string_view m_input;
    std::vector<Token>& m_tokens;
    PatternInit m_result;
    State m_state = State::init;
    std::size_t m_component_start = 0;
    std::size_t m_index = 0;
    std::size_t m_increment = 1;
    int m_group_depth = 0;
    int m_ipv6_depth = 0;
    bool m_protocol_is_special = false;
};

}  // namespace

PatternInit parse_constructor_string(std::string_view input) { return ConstructorStringParser(input).run(); }

}  // namespace lanternwell::web::pattern
