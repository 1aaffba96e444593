/*
 * A compiled shell-style pattern: compile turns its text into tokens or fails on bad syntax,
 * matches tests a whole label, and source keeps the text.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lanternwell::web {

// A shell-style pattern (`*`, `?`, `[...]`, `[!...]`, `\` escapes) tested against a whole label,
// case-sensitively.
class Glob {
public:
    static base::Result<Glob> compile(std::string_view pattern);
    bool matches(std::string_view label) const;
    const std::string& source() const { return m_source; }

private:
    struct Token;
    std::string m_source;
    std::vector<Token> m_tokens;

public:
    Glob(const Glob&);
    Glob(Glob&&) noexcept;
    Glob& operator=(const Glob&);
    Glob& operator=(Glob&&) noexcept;
    ~Glob();

private:
    // Private, so compile is the only way to make one.
    Glob();
};

}  // namespace lanternwell::web
