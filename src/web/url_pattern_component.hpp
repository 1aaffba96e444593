#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/url_pattern_parts.hpp"

namespace lanternwell::web::pattern {

// One compiled component of a URL pattern. Part lists without regexp groups (every pattern the program itself
// uses) are matched directly by a backtracking matcher that follows the generated regular expression's
// semantics (lazy segment wildcards, greedy full wildcards and modifiers); only regexp groups need std::regex.
class Component {
public:
    static Component compile(std::string_view input, const EncodingCallback& encode, const Options& options);

    const std::string& pattern_string() const { return m_compiled->pattern_string; }
    const std::vector<std::string>& names() const { return m_compiled->names; }
    bool has_regexp_groups() const { return m_compiled->regex != nullptr; }
    // True for a lone "*", which accepts any value without looking at it.
    bool matches_everything() const { return m_compiled->matches_everything; }

    bool matches(std::string_view value) const;
    // Fills one entry per name: the group's text, or nullopt when the group took no part in the match.
    bool exec(std::string_view value, std::vector<std::optional<std::string>>& groups) const;

private:
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    // Immutable once compiled, so copies of a component (and of a pattern) share it.
    struct Compiled {
        std::vector<Part> parts;
        Options options;
        std::string pattern_string;
        std::vector<std::string> names;
        // Two tables in one: for each part its capture slot, then for each part and the end the least text that
        // parts i.. need (to prune hopeless tries). Short part lists, which are nearly all, keep them inline.
        class PartTables {
        public:
            void assign(std::initializer_list<std::size_t> values) {
                resize(values.size());
                std::copy(values.begin(), values.end(), data());
            }
            void resize(std::size_t size) {
                if (size <= k_inline) {
                    m_inline.fill(0);
                    m_heap.clear();
                } else {
                    m_heap.assign(size, 0);
                }
            }
            std::size_t* data() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
            const std::size_t* data() const { return m_heap.empty() ? m_inline.data() : m_heap.data(); }

        private:
            static constexpr std::size_t k_inline = 7;
            std::array<std::size_t, k_inline> m_inline{};
            std::vector<std::size_t> m_heap;
        } part_tables;
        const std::size_t* capture_of_part() const { return part_tables.data(); }
        const std::size_t* min_tail() const { return part_tables.data() + parts.size(); }
        bool matches_everything = false;
        // A part list of plain fixed texts (the scheme, host and port of most patterns) accepts exactly one text;
        // comparing with it spares the matcher.
        std::optional<std::string> literal;
        // Fixed texts around one plain full wildcard ("*.example.com", "/*") accept exactly the values that
        // begin with the first text and end with the second, without overlap.
        std::optional<std::pair<std::string, std::string>> around_wildcard;
        bool backtracks = false;  // repetitions or several open parts: matching remembers its failures
        std::unique_ptr<const std::regex> regex;
    };
    bool match_parts(std::string_view value, std::vector<Span>* captures) const;
    static void compile_shortcuts(Compiled& compiled);

    std::shared_ptr<const Compiled> m_compiled;
};

// Whether a protocol component matches any special scheme; that decides how hostnames and paths are read.
bool matches_special_scheme(const Component& protocol);

}  // namespace lanternwell::web::pattern
