#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/compiled_regexp.hpp"
#include "web/url_pattern_parts.hpp"

namespace lanternwell::web::pattern {

// One compiled component of a URL pattern. The common shapes (a lone wildcard, fixed text, fixed text around
// one wildcard) are compared directly; every other part list is the standard's generated regular expression,
// regexp groups translated, on PCRE2.
class Component {
public:
    static Component compile(std::string_view input, const EncodingCallback& encode, const Options& options);

    const std::string& pattern_string() const { return m_compiled->pattern_string; }
    const std::vector<std::string>& names() const { return m_compiled->names; }
    // True for a lone "*", which accepts any value without looking at it.
    bool matches_everything() const { return m_compiled->matches_everything; }

    bool matches(std::string_view value) const;
    // Fills one entry per name: the group's text, or nullopt when the group took no part in the match.
    bool exec(std::string_view value, std::vector<std::optional<std::string>>& groups) const;

private:
    // Immutable once compiled, so copies of a component (and of a pattern) share it.
    struct Compiled {
        std::string pattern_string;
        std::vector<std::string> names;
        bool matches_everything = false;
        // A part list of plain fixed texts (the scheme, host and port of most patterns) accepts exactly one text;
        // comparing with it spares the matcher.
        std::optional<std::string> literal;
        // Fixed texts around one plain full wildcard ("*.example.com", "/*") accept exactly the values that
        // begin with the first text and end with the second, without overlap.
        std::optional<std::pair<std::string, std::string>> around_wildcard;
        // Fixed texts with plain full wildcards between them ("/*/*/*x"): a value matches when it begins with the
        // first text, ends with the last, and holds the others in order between them, each placed as early as
        // it fits; one pass, where the expression's matcher would track every split. Tests only: the groups
        // of a match are the expression's.
        std::vector<std::string> wildcard_texts;
        std::optional<CompiledRegexp> regexp;
        // The same language with fewer paths for the DFA matcher, where the expression's groups differ from it.
        std::optional<CompiledRegexp> test_regexp;
    };
    static void compile_shortcuts(Compiled& compiled, const std::vector<Part>& parts);
    static void compile_wildcard_texts(Compiled& compiled, const std::vector<Part>& parts);
    bool matches_wildcard_texts(std::string_view value) const;

    std::shared_ptr<const Compiled> m_compiled;
};

// Whether a protocol component matches any special scheme; that decides how hostnames and paths are read.
bool matches_special_scheme(const Component& protocol);

}  // namespace lanternwell::web::pattern
