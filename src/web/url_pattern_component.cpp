#include "web/url_pattern_component.hpp"

#include <algorithm>

#include "web/regexp_translation.hpp"
#include "web/url_pattern_tokenizer.hpp"

namespace lanternwell::web::pattern {

namespace {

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

// Plain text around one "*" (the "*.example.com" host and "/*" path of most patterns) gives the parser's part
// list without tokenizing: the text before, the wildcard (taking the option's prefix character right before it
// as its prefix, as the parser does) and the text after, each encoded alone.
std::optional<std::vector<Part>> lone_wildcard_parts(std::string_view input, const Options& options,
                                                     const EncodingCallback& encode) {
    const auto star = input.find('*');
    if (star == std::string_view::npos || !is_plain_pattern_text(input.substr(0, star)) ||
        !is_plain_pattern_text(input.substr(star + 1))) {
        return std::nullopt;
    }
    std::string_view head = input.substr(0, star);
    std::string_view prefix;
    if (options.prefix != 0 && !head.empty() && head.back() == options.prefix) {
        prefix = head.substr(head.size() - 1);
        head.remove_suffix(1);
    }
    const auto fixed = [&](std::string_view text) {
        Part part;
        part.value = encode(text);
        return part;
    };
    std::vector<Part> parts;
    if (!head.empty()) parts.push_back(fixed(head));
    Part wildcard;
    wildcard.type = PartType::full_wildcard;
    wildcard.name = "0";
    if (!prefix.empty()) wildcard.prefix = encode(prefix);
    parts.push_back(std::move(wildcard));
    if (star + 1 < input.size()) parts.push_back(fixed(input.substr(star + 1)));
    return parts;
}

bool has_backreference(const std::vector<Part>& parts) {
    return std::ranges::any_of(parts, [](const Part& part) {
        if (part.type != PartType::regexp) return false;
        for (std::size_t at = part.value.find('\\'); at != std::string::npos; at = part.value.find('\\', at + 2)) {
            const char next = at + 1 < part.value.size() ? part.value[at + 1] : '\0';
            if (next == 'k' || (next >= '1' && next <= '9')) return true;
        }
        return false;
    });
}

// The same language as the part list's expression with fewer paths for the DFA matcher to track at every
// code point, or nothing where there is no gain. A modifier on a full wildcard changes its groups, not what
// matches: "(.*)*", "(.*)+" and "(.*)?" all take any text, and with a prefix and suffix "P.*(SP.*)*S" is
// "P.*S"; and a run of bare wildcards is one. The groups then differ, which only a backreference could see.
std::optional<std::vector<Part>> test_parts(const std::vector<Part>& parts) {
    const auto is_wildcard = [](const Part& part) { return part.type == PartType::full_wildcard; };
    if (std::ranges::count_if(parts, is_wildcard) < 2 && std::ranges::none_of(parts, [&](const Part& part) {
            return is_wildcard(part) && part.modifier != PartModifier::none;
        })) {
        return std::nullopt;
    }
    if (has_backreference(parts)) return std::nullopt;
    std::vector<Part> plain;
    for (Part part : parts) {
        if (is_wildcard(part)) {
            const bool affixed = !part.prefix.empty() || !part.suffix.empty();
            const bool may_be_absent = part.modifier != PartModifier::none && part.modifier != PartModifier::one_or_more;
            part.modifier = affixed && may_be_absent ? PartModifier::optional : PartModifier::none;
            const bool bare = !affixed;
            if (bare && !plain.empty() && is_wildcard(plain.back()) && plain.back().prefix.empty() &&
                plain.back().suffix.empty() && plain.back().modifier == PartModifier::none) {
                continue;
            }
        }
        plain.push_back(std::move(part));
    }
    return plain;
}

// The part list whose expression gives the same match and the same groups with fewer ways to backtrack. A bare
// full wildcard repeated by "*" or "+" ("((?:.*)*)") takes the same text into its group as one without the
// modifier ("(.*)"): the first repetition already takes all that the rest of the pattern leaves, and a further one
// could only match the empty text. Nested that way, though, a failing tail tries every split of the value
// between the repetitions, which exhausts the matcher's limits on a value of a few dozen characters.
std::vector<Part> exec_parts(std::vector<Part> parts) {
    for (Part& part : parts) {
        if (part.type == PartType::full_wildcard && part.prefix.empty() && part.suffix.empty() &&
            (part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more)) {
            part.modifier = PartModifier::none;
        }
    }
    return parts;
}

// The generated expression of a part list with its regexp groups in PCRE2 syntax. Backreferences may name any
// group of the whole expression, so the named groups of every regexp group are collected before any is
// translated.
CompiledRegexp compile_regexp(const std::vector<Part>& parts, const Options& options, std::size_t names,
                              std::string_view input) {
    RegexpGroups groups;
    groups.count = names;
    std::vector<std::string> regexps(parts.size());
    for (const bool collecting : {true, false}) {
        groups.collecting = collecting;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].type == PartType::regexp) regexps[i] = translate_regexp(parts[i].value, groups);
        }
    }
    auto compiled = CompiledRegexp::compile(generate_regexp(parts, options, regexps));
    if (!compiled) {
        throw PatternError("invalid regular expression in pattern '" + std::string(input) +
                           "': " + compiled.error().message);
    }
    return std::move(*compiled);
}

}  // namespace

void Component::compile_shortcuts(Compiled& compiled, const std::vector<Part>& parts) {
    const auto plain_text = [](const Part& part) {
        return part.type == PartType::fixed_text && part.modifier == PartModifier::none;
    };
    const auto wildcard = std::ranges::find_if_not(parts, plain_text);
    std::string head;
    for (auto it = parts.begin(); it != wildcard; ++it) head += it->value;
    if (wildcard == parts.end()) {
        compiled.literal = std::move(head);
        return;
    }
    if (wildcard->type != PartType::full_wildcard || wildcard->modifier != PartModifier::none ||
        !std::all_of(wildcard + 1, parts.end(), plain_text)) {
        compile_wildcard_texts(compiled, parts);
        return;
    }
    head += wildcard->prefix;
    std::string tail = wildcard->suffix;
    for (auto it = wildcard + 1; it != parts.end(); ++it) tail += it->value;
    compiled.matches_everything = head.empty() && tail.empty();
    compiled.around_wildcard.emplace(std::move(head), std::move(tail));
}

void Component::compile_wildcard_texts(Compiled& compiled, const std::vector<Part>& parts) {
    std::vector<std::string> texts(1);
    for (const Part& part : parts) {
        if (part.modifier != PartModifier::none) return;
        if (part.type == PartType::fixed_text) {
            texts.back() += part.value;
        } else if (part.type == PartType::full_wildcard) {
            texts.back() += part.prefix;
            texts.push_back(part.suffix);
        } else {
            return;
        }
    }
    compiled.wildcard_texts = std::move(texts);
}

bool Component::matches_wildcard_texts(std::string_view value) const {
    const std::vector<std::string>& texts = m_compiled->wildcard_texts;
    const std::string& first = texts.front();
    const std::string& last = texts.back();
    if (value.size() < first.size() + last.size() || !value.starts_with(first) || !value.ends_with(last)) {
        return false;
    }
    std::string_view middle = value.substr(first.size(), value.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < texts.size(); ++i) {
        const auto at = middle.find(texts[i]);
        if (at == std::string_view::npos) return false;
        middle.remove_prefix(at + texts[i].size());
    }
    return true;
}

Component Component::compile(std::string_view input, const EncodingCallback& encode, const Options& options) {
    Component component;
    if (input == "*") {
        // Most components of a pattern are a lone wildcard; all of them share one compiled form.
        static const std::shared_ptr<const Compiled> k_wildcard = [] {
            auto compiled = std::make_shared<Compiled>();
            compiled->pattern_string.push_back('*');
            compiled->names = {"0"};
            compiled->matches_everything = true;
            compiled->around_wildcard.emplace();
            return compiled;
        }();
        component.m_compiled = k_wildcard;
        return component;
    }
    if (input.empty()) {
        // An empty component (the port of most patterns) matches only the empty text.
        static const std::shared_ptr<const Compiled> k_empty = [] {
            auto compiled = std::make_shared<Compiled>();
            compiled->literal = std::string();
            return compiled;
        }();
        component.m_compiled = k_empty;
        return component;
    }
    auto compiled = std::make_shared<Compiled>();
    if (is_plain_pattern_text(input)) {
        // Text without pattern syntax is one fixed part of its encoded self (the scheme, most hosts, a port):
        // the same pattern text that the parser would give, without tokenizing.
        std::string value = encode(input);
        compiled->pattern_string = escape_pattern_string(value);
        compiled->literal = std::move(value);
        component.m_compiled = std::move(compiled);
        return component;
    }
    auto shortcut = lone_wildcard_parts(input, options, encode);
    const std::vector<Part> parts = shortcut ? std::move(*shortcut) : parse_pattern_string(input, options, encode);
    compiled->pattern_string = generate_pattern_string(parts, options);
    for (const Part& part : parts) {
        if (part.type != PartType::fixed_text) compiled->names.push_back(part.name);
    }
    compile_shortcuts(*compiled, parts);
    if (!compiled->literal && !compiled->around_wildcard) {
        compiled->regexp.emplace(compile_regexp(exec_parts(parts), options, compiled->names.size(), input));
        if (auto plain = test_parts(parts)) {
            compiled->test_regexp.emplace(compile_regexp(*plain, options, compiled->names.size(), input));
        }
    }
    component.m_compiled = std::move(compiled);
    return component;
}

bool Component::matches(std::string_view value) const {
    const Compiled& c = *m_compiled;
    if (c.matches_everything) return true;
    if (c.literal) return value == *c.literal;
    if (c.around_wildcard) {
        const auto& [head, tail] = *c.around_wildcard;
        return value.size() >= head.size() + tail.size() && value.starts_with(head) && value.ends_with(tail);
    }
    if (c.wildcard_texts.size() > 1) return matches_wildcard_texts(value);
    return (c.test_regexp ? *c.test_regexp : *c.regexp).matches(value);
}

bool Component::exec(std::string_view value, std::vector<std::optional<std::string>>& groups) const {
    const Compiled& c = *m_compiled;
    groups.clear();
    if (c.literal) return value == *c.literal;
    if (c.around_wildcard) {
        if (!matches(value)) return false;
        const auto& [head, tail] = *c.around_wildcard;
        groups.emplace_back(std::string(value.substr(head.size(), value.size() - head.size() - tail.size())));
        return true;
    }
    std::vector<std::optional<GroupSpan>> spans;
    if (!c.regexp->exec(value, c.names.size(), spans)) return false;
    for (const auto& span : spans) {
        if (span) groups.emplace_back(std::string(value.substr(span->begin, span->end - span->begin)));
        else groups.emplace_back(std::nullopt);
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
