#include "web/url_pattern_component.hpp"

#include <algorithm>

#include "web/url_pattern_tokenizer.hpp"

namespace lanternwell::web::pattern {

namespace {

constexpr std::size_t k_unset = static_cast<std::size_t>(-1);

// std::regex has no "[^]" (any character); "[\s\S]" means the same.
std::string to_std_regex_dialect(std::string regexp) {
    for (std::size_t at = regexp.find("[^]"); at != std::string::npos; at = regexp.find("[^]", at + 6)) {
        regexp.replace(at, 3, "[\\s\\S]");
    }
    return regexp;
}

// Repetitions recurse once per iteration; past this depth a match is given up (as no match) rather than
// risking the stack on a hostile address.
constexpr std::size_t k_max_depth = 4096;

// std::regex recurses per input character for repeated alternatives; longer values than this are not handed
// to it and count as no match, the safe answer for an access check.
constexpr std::size_t k_max_regex_input = 4096;

// What a remembered failure is of: a position in the part list, or a repetition inside a part (before or after
// its required iteration).
enum class Attempt : std::size_t { match, group_first, group_more, affixed, fixed_first, fixed_more, count };

struct Matcher {
    std::string_view input;
    const std::vector<Part>& parts;
    const std::size_t* capture_of_part;
    const std::size_t* min_tail;
    char delimiter;
    std::size_t* begins;
    std::size_t* ends;
    // Failures do not depend on how a position was reached, so remembering them keeps nested repetitions from
    // retrying the same positions exponentially often. Null when the part list cannot backtrack that way.
    std::vector<bool>* failed;
    mutable std::size_t depth = 0;
    mutable bool aborted = false;

    std::size_t slot(Attempt attempt, std::size_t i, std::size_t pos) const {
        return (static_cast<std::size_t>(attempt) * (parts.size() + 1) + i) * (input.size() + 1) + pos;
    }

    template <typename Try>
    bool remembered(Attempt attempt, std::size_t i, std::size_t pos, Try&& attempt_it) const {
        if (aborted) return false;
        if (failed && (*failed)[slot(attempt, i, pos)]) return false;
        if (++depth > k_max_depth) {
            aborted = true;
            return false;
        }
        const bool ok = attempt_it();
        --depth;
        if (!ok && failed && !aborted) (*failed)[slot(attempt, i, pos)] = true;
        return ok;
    }

    bool at(std::size_t pos, std::string_view text) const { return input.substr(pos).starts_with(text); }

    void capture(std::size_t i, std::size_t begin, std::size_t end) const {
        if (begins == nullptr) return;
        begins[capture_of_part[i]] = begin;
        ends[capture_of_part[i]] = end;
    }

    // Calls `next` with every end of one match of the part's value at `pos`, in the order in which the
    // generated expression would try them: lazy segment wildcards shortest first, full wildcards longest first.
    // The furthest a value of part `i` may reach while leaving room for what the parts after it need at least.
    std::size_t value_limit(std::size_t i, std::size_t reserved) const {
        const std::size_t needed = min_tail[i + 1] + reserved;
        return needed > input.size() ? 0 : input.size() - needed;
    }

    // Calls `next` with every end of one match of the part's value at `pos`, in the order in which the
    // generated expression would try them: lazy segment wildcards shortest first, full wildcards longest first.
    template <typename Next>
    bool each_value_end(std::size_t i, std::size_t pos, std::size_t limit, Next&& next) const {
        if (parts[i].type == PartType::segment_wildcard) {
            for (std::size_t e = pos + 1; e <= limit; ++e) {
                if (delimiter != 0 && input[e - 1] == delimiter) return false;
                if (next(e)) return true;
            }
            return false;
        }
        if (limit < pos) return false;
        for (std::size_t e = limit + 1; e-- > pos;) {
            if (next(e)) return true;
        }
        return false;
    }

    bool fixed_repeat(std::size_t i, std::size_t pos, int count, int min) const {
        return remembered(count >= min ? Attempt::fixed_more : Attempt::fixed_first, i, pos, [&] {
            const std::string& value = parts[i].value;
            if (!value.empty() && at(pos, value) && fixed_repeat(i, pos + value.size(), count + 1, min)) return true;
            return count >= min && match(i + 1, pos);
        });
    }

    bool group_repeat(std::size_t i, std::size_t start, std::size_t pos, int count, int min) const {
        return remembered(count >= min ? Attempt::group_more : Attempt::group_first, i, pos, [&] {
            // An iteration that matches nothing ends the repetition once the required iterations are done.
            if (each_value_end(i, pos, value_limit(i, 0), [&](std::size_t e) {
                    return !(e == pos && count >= min) && group_repeat(i, start, e, count + 1, min);
                })) {
                return true;
            }
            if (count < min) return false;
            capture(i, start, pos);
            return match(i + 1, pos);
        });
    }

    bool affixed_repeat(std::size_t i, std::size_t start, std::size_t pos) const {
        return remembered(Attempt::affixed, i, pos, [&] {
            const Part& part = parts[i];
            const std::size_t gap = part.suffix.size() + part.prefix.size();
            if (at(pos, part.suffix) && at(pos + part.suffix.size(), part.prefix) &&
                each_value_end(i, pos + gap, value_limit(i, part.suffix.size()),
                               [&](std::size_t e) { return affixed_repeat(i, start, e); })) {
                return true;
            }
            if (!at(pos, part.suffix)) return false;
            capture(i, start, pos);
            return match(i + 1, pos + part.suffix.size());
        });
    }

    bool single(std::size_t i, std::size_t pos, bool reject_empty) const {
        const Part& part = parts[i];
        if (!at(pos, part.prefix)) return false;
        const std::size_t start = pos + part.prefix.size();
        return each_value_end(i, start, value_limit(i, part.suffix.size()), [&](std::size_t e) {
            if (!at(e, part.suffix)) return false;
            const std::size_t after = e + part.suffix.size();
            if (reject_empty && after == pos) return false;
            capture(i, start, e);
            return match(i + 1, after);
        });
    }

    bool skip(std::size_t i, std::size_t pos) const {
        capture(i, k_unset, k_unset);
        return match(i + 1, pos);
    }

    bool match(std::size_t i, std::size_t pos) const {
        if (i == parts.size()) return pos == input.size();
        return remembered(Attempt::match, i, pos, [&] { return match_part(i, pos); });
    }

    bool match_part(std::size_t i, std::size_t pos) const {
        const Part& part = parts[i];
        if (part.type == PartType::fixed_text) {
            switch (part.modifier) {
                case PartModifier::none: return at(pos, part.value) && match(i + 1, pos + part.value.size());
                case PartModifier::optional:
                    return (!part.value.empty() && at(pos, part.value) && match(i + 1, pos + part.value.size())) ||
                           match(i + 1, pos);
                case PartModifier::zero_or_more: return fixed_repeat(i, pos, 0, 0);
                case PartModifier::one_or_more: return fixed_repeat(i, pos, 0, 1);
            }
        }
        const bool affixed = !part.prefix.empty() || !part.suffix.empty();
        switch (part.modifier) {
            case PartModifier::none: return single(i, pos, false);
            case PartModifier::optional: return single(i, pos, true) || skip(i, pos);
            case PartModifier::zero_or_more:
            case PartModifier::one_or_more: {
                if (!affixed) return group_repeat(i, pos, pos, 0, part.modifier == PartModifier::one_or_more ? 1 : 0);
                const bool entered = at(pos, part.prefix) &&
                    each_value_end(i, pos + part.prefix.size(), value_limit(i, part.suffix.size()), [&](std::size_t e) {
                        return affixed_repeat(i, pos + part.prefix.size(), e);
                    });
                return entered || (part.modifier == PartModifier::zero_or_more && skip(i, pos));
            }
        }
        return false;
    }
};

// Printable ASCII that the tokenizer reads as plain characters only.
bool is_plain_pattern_text(std::string_view input) {
    for (char c : input) {
        if (c <= 0x20 || c >= 0x7F) return false;
        switch (c) {
            case '*': case '+': case '?': case ':': case '{': case '}': case '(': case ')': case '\\': return false;
            default: break;
        }
    }
    return true;
}

}  // namespace

void Component::compile_shortcuts(Compiled& compiled) {
    const auto plain_text = [](const Part& part) {
        return part.type == PartType::fixed_text && part.modifier == PartModifier::none;
    };
    const auto& parts = compiled.parts;
    const auto wildcard = std::ranges::find_if_not(parts, plain_text);
    std::string head;
    for (auto it = parts.begin(); it != wildcard; ++it) head += it->value;
    if (wildcard == parts.end()) {
        compiled.literal = std::move(head);
        return;
    }
    if (wildcard->type != PartType::full_wildcard || wildcard->modifier != PartModifier::none ||
        !std::all_of(wildcard + 1, parts.end(), plain_text)) {
        return;
    }
    head += wildcard->prefix;
    std::string tail = wildcard->suffix;
    for (auto it = wildcard + 1; it != parts.end(); ++it) tail += it->value;
    compiled.around_wildcard.emplace(std::move(head), std::move(tail));
}

Component Component::compile(std::string_view input, const EncodingCallback& encode, const Options& options) {
    Component component;
    if (input == "*") {
        // Most components of a pattern are a lone wildcard; all of them share one compiled form.
        static const std::shared_ptr<const Compiled> k_wildcard = [] {
            auto compiled = std::make_shared<Compiled>();
            Part part;
            part.type = PartType::full_wildcard;
            part.name = "0";
            compiled->parts.push_back(std::move(part));
            compiled->pattern_string = "*";
            compiled->names = {"0"};
            compiled->part_tables.assign({0, 0, 0});
            compiled->matches_everything = true;
            return compiled;
        }();
        component.m_compiled = k_wildcard;
        return component;
    }
    if (input.empty()) {
        // An empty component (the port of most patterns) matches only the empty text.
        static const std::shared_ptr<const Compiled> k_empty = [] {
            auto compiled = std::make_shared<Compiled>();
            compiled->part_tables.assign({0});
            compiled->literal = std::string();
            return compiled;
        }();
        component.m_compiled = k_empty;
        return component;
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->options = options;
    if (is_plain_pattern_text(input)) {
        // Text without pattern syntax is one fixed part of its encoded self (the scheme, most hosts, a port):
        // the same part list and pattern text that the parser would give, without tokenizing.
        Part part;
        part.value = encode(input);
        compiled->pattern_string = escape_pattern_string(part.value);
        compiled->part_tables.assign({0, part.value.size(), 0});
        compiled->parts.push_back(std::move(part));
        compile_shortcuts(*compiled);
        component.m_compiled = std::move(compiled);
        return component;
    }
    compiled->parts = parse_pattern_string(input, options, encode);
    compiled->pattern_string = generate_pattern_string(compiled->parts, options);
    const auto& parts = compiled->parts;
    bool has_regexp = false;
    compiled->part_tables.resize(2 * parts.size() + 1);
    std::size_t* capture_of_part = compiled->part_tables.data();
    std::size_t* min_tail = capture_of_part + parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        if (part.type == PartType::fixed_text) continue;
        capture_of_part[i] = compiled->names.size();
        compiled->names.push_back(part.name);
        has_regexp = has_regexp || part.type == PartType::regexp;
    }
    if (has_regexp) {
        try {
            compiled->regex = std::make_unique<const std::regex>(
                to_std_regex_dialect(generate_regexp(parts, options)), std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            throw PatternError("invalid regular expression in pattern '" + std::string(input) + "'");
        }
    }
    for (std::size_t i = parts.size(); i-- > 0;) {
        const Part& part = parts[i];
        std::size_t least = 0;
        const bool required = part.modifier == PartModifier::none || part.modifier == PartModifier::one_or_more;
        if (required) {
            least = part.prefix.size() + part.suffix.size() +
                    (part.type == PartType::fixed_text ? part.value.size() : part.type == PartType::segment_wildcard ? 1 : 0);
        }
        min_tail[i] = min_tail[i + 1] + least;
    }
    std::size_t open_parts = 0;
    for (const Part& part : parts) {
        const bool repeats = part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more;
        if (part.type != PartType::fixed_text) ++open_parts;
        compiled->backtracks = compiled->backtracks || repeats;
    }
    compiled->backtracks = compiled->backtracks || open_parts > 1;
    compile_shortcuts(*compiled);
    compiled->matches_everything = parts.size() == 1 && parts[0].type == PartType::full_wildcard &&
                                   parts[0].prefix.empty() && parts[0].suffix.empty() &&
                                   parts[0].modifier == PartModifier::none;
    component.m_compiled = std::move(compiled);
    return component;
}

bool Component::match_parts(std::string_view value, std::vector<Span>* captures) const {
    const Compiled& c = *m_compiled;
    std::vector<std::size_t> begins(captures ? c.names.size() : 0, k_unset);
    std::vector<std::size_t> ends(captures ? c.names.size() : 0, k_unset);
    std::vector<bool> failed;
    if (c.backtracks) failed.assign(static_cast<std::size_t>(Attempt::count) * (c.parts.size() + 1) * (value.size() + 1), false);
    Matcher matcher{value, c.parts, c.capture_of_part(), c.min_tail(), c.options.delimiter,
                    captures ? begins.data() : nullptr, captures ? ends.data() : nullptr,
                    c.backtracks ? &failed : nullptr};
    if (!matcher.match(0, 0)) return false;
    if (captures) {
        captures->clear();
        for (std::size_t k = 0; k < c.names.size(); ++k) captures->push_back({begins[k], ends[k]});
    }
    return true;
}

bool Component::matches(std::string_view value) const {
    if (m_compiled->matches_everything) return true;
    if (m_compiled->literal) return value == *m_compiled->literal;
    if (m_compiled->around_wildcard) {
        const auto& [head, tail] = *m_compiled->around_wildcard;
        return value.size() >= head.size() + tail.size() && value.starts_with(head) && value.ends_with(tail);
    }
    if (m_compiled->regex) {
        return value.size() <= k_max_regex_input && std::regex_match(value.begin(), value.end(), *m_compiled->regex);
    }
    return match_parts(value, nullptr);
}

bool Component::exec(std::string_view value, std::vector<std::optional<std::string>>& groups) const {
    groups.clear();
    if (m_compiled->regex) {
        if (value.size() > k_max_regex_input) return false;
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_match(value.begin(), value.end(), match, *m_compiled->regex)) return false;
        for (std::size_t k = 0; k < m_compiled->names.size(); ++k) {
            if (k + 1 < match.size() && match[k + 1].matched) groups.emplace_back(match[k + 1].str());
            else groups.emplace_back(std::nullopt);
        }
        return true;
    }
    std::vector<Span> spans;
    if (!match_parts(value, &spans)) return false;
    for (const Span& span : spans) {
        if (span.begin == k_unset) groups.emplace_back(std::nullopt);
        else groups.emplace_back(std::string(value.substr(span.begin, span.end - span.begin)));
    }
    return true;
}

bool matches_special_scheme(const Component& protocol) {
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (protocol.matches(scheme)) return true;
    }
    return false;
}

}  // namespace lanternwell::web::pattern
