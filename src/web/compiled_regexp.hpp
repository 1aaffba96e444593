#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

struct pcre2_real_code_8;

namespace lanternwell::web::pattern {

struct GroupSpan {
    std::size_t begin;
    std::size_t end;
};

// A PCRE2 expression (UTF, as the regexp translation and the pattern generator write it) matched against whole
// values under fixed limits. Every limit that matching hits (steps, backtracking depth, memory, the JIT stack)
// answers "no match", the refusing side for an access check; no value is too long to be tried.
class CompiledRegexp {
public:
    static base::Result<CompiledRegexp> compile(std::string_view pattern);

    // Decided by PCRE2's alternative (DFA) matcher, which reads the value once whatever the nesting of
    // repetitions, unless the expression holds a backreference, which only the backtracking matcher can follow.
    bool matches(std::string_view value) const;
    // The spans of groups 1..count of a whole-value match (nullopt for a group that took no part), by the
    // backtracking matcher, whose greedy and lazy choices are ECMAScript's. False on no match or a limit hit.
    bool exec(std::string_view value, std::size_t count, std::vector<std::optional<GroupSpan>>& groups) const;

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::unique_ptr<pcre2_real_code_8, CodeDeleter> m_code;
    bool m_has_backreferences = false;
    uint32_t m_capture_count = 0;
};

}  // namespace lanternwell::web::pattern
