#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwell::web::pattern {

// The capture groups of one whole generated expression, which a backreference in any of its regexp groups may
// name. Filled in two passes: the first (collecting) reads every regexp group for its named groups, the second
// translates with all of them known.
struct RegexpGroups {
    std::size_t count = 0;           // capture groups in the whole expression, named ones included
    std::vector<std::string> names;  // the named groups of the regexp groups, in order of appearance
    std::size_t next_name = 0;       // the translating pass's place in `names`
    bool collecting = true;
};

// Translates the text of one regexp group, written in ECMAScript's `v`-mode syntax (no flags besides), into
// PCRE2 syntax for a UTF pattern compiled with PCRE2_DOLLAR_ENDONLY and PCRE2_MATCH_UNSET_BACKREF that means
// the same. Throws PatternError where ECMAScript raises a SyntaxError, and where PCRE2 cannot say the same.
//
// Refused as ECMAScript refuses them in `u`/`v` mode: identity escapes of anything but syntax characters and
// `/` (so `\H`, `\m`, `\a`, `\-` outside a class), `\c` without an ASCII letter, incomplete `\x`/`\u`
// escapes, `\0` before a digit, a backreference to a group the expression does not have (`\5555555555555555555`
// included, read without overflow), `\k` without a known group name, lone `{`, `}` and `]`, a quantifier with
// nothing to repeat or on an assertion (lookarounds included), `{n,m}` with n > m, a range whose ends are out of
// order or a class escape, unescaped `( ) [ ] { } / - |` and the reserved doubled punctuators (`&&` outside an
// intersection, `!!`, `##`, ...) inside a class, mixed `&&`/`--`/union in one class, unknown or loosely spelt
// property names (`\p{letter}`), and capturing groups other than named ones (the URL pattern tokenizer refuses
// those first).
//
// Refused because PCRE2 or our build cannot express them: `\p{…}` of properties of strings (`RGI_Emoji`, ...)
// and `\q{…}` strings longer than one code point, inline modifiers `(?i:…)` (ignoreCase is not built),
// quantifier bounds above 65535, and lookbehinds whose alternatives have no fixed length (PCRE2 10.42).
//
// Mapped: every literal and escaped code point to `\x{…}` (a lone surrogate, which no UTF-8 value holds, to a
// class that matches nothing); `.` to any code point but the four line terminators; `\d`, `\w`, `\s` (and their
// negations) to ECMAScript's ASCII digit and word sets and its white space and line terminators, whatever
// PCRE2's UCP option would say; `\b`/`\B` to lookarounds on that word set; `\p{…}`/`\P{…}` (General_Category,
// Script, Script_Extensions by long or short name, and ECMAScript's binary properties) and every class, with
// its nesting, `&&` intersections, `--` differences and `\q{…}` single code points, to one PCRE2 class of
// code point ranges computed with ICU's Unicode sets; `\uXXXX\uXXXX` surrogate pairs and `\u{…}` to their
// code point; backreferences `\N` to `\g{N}` and `\k<name>` with named groups `(?<name>…)` to PCRE2 names of
// their own (ECMAScript names may hold `$` and non-ASCII letters); `^`, `$`, `(?:`, `(?=`, `(?!`, `(?<=`,
// `(?<!`, `|` and greedy or lazy quantifiers to themselves.
std::string translate_regexp(std::string_view source, RegexpGroups& groups);

}  // namespace lanternwell::web::pattern
