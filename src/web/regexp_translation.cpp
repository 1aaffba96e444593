/*
 * Translates the ECMAScript regular expression of a URL pattern's regexp group into PCRE2 syntax,
 * and throws a PatternError quoting the whole source on any error. A recursive-descent Translator
 * walks the ASCII source once and appends to its output as it goes. Every character class, class
 * escape and Unicode property becomes an explicit ICU UnicodeSet, which class_text writes as a
 * PCRE2 class of \x{…} ranges, so no PCRE2 shorthand or option changes the meaning. Named groups
 * go through a shared RegexpGroups record. With `collecting` set, their names are recorded and
 * nothing captures; with it cleared, they become groups named n0, n1, … and references are checked
 * against what was recorded.
 */
#include "web/regexp_translation.hpp"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "web/url_pattern_tokenizer.hpp"

namespace lanternwell::web::pattern {

namespace {

constexpr char32_t k_max_code_point = 0x10FFFF;
// PCRE2's largest repetition count.
constexpr std::size_t k_max_repeat = 65535;

// ECMAScript's binary properties (its table of them, by canonical name); their aliases are ICU's.
constexpr std::array<std::string_view, 50> k_binary_properties = {
    "ASCII_Hex_Digit", "Alphabetic", "Bidi_Control", "Bidi_Mirrored", "Case_Ignorable", "Cased",
    "Changes_When_Casefolded", "Changes_When_Casemapped", "Changes_When_Lowercased", "Changes_When_NFKC_Casefolded",
    "Changes_When_Titlecased", "Changes_When_Uppercased", "Dash", "Default_Ignorable_Code_Point", "Deprecated",
    "Diacritic", "Emoji", "Emoji_Component", "Emoji_Modifier", "Emoji_Modifier_Base", "Emoji_Presentation",
    "Extended_Pictographic", "Extender", "Grapheme_Base", "Grapheme_Extend", "Hex_Digit", "IDS_Binary_Operator",
    "IDS_Trinary_Operator", "ID_Continue", "ID_Start", "Ideographic", "Join_Control", "Logical_Order_Exception",
    "Lowercase", "Math", "Noncharacter_Code_Point", "Pattern_Syntax", "Pattern_White_Space", "Quotation_Mark",
    "Radical", "Regional_Indicator", "Sentence_Terminal", "Soft_Dotted", "Terminal_Punctuation",
    "Unified_Ideograph", "Uppercase", "Variation_Selector", "White_Space", "XID_Continue", "XID_Start"};

// The properties of strings of `v` mode: valid ECMAScript, but their members are sequences, not code points.
constexpr std::array<std::string_view, 7> k_string_properties = {
    "Basic_Emoji", "Emoji_Keycap_Sequence", "RGI_Emoji_Modifier_Sequence", "RGI_Emoji_Flag_Sequence",
    "RGI_Emoji_Tag_Sequence", "RGI_Emoji_ZWJ_Sequence", "RGI_Emoji"};

// The characters that may follow a backslash as themselves; character_escape adds '/'.
bool is_syntax_character(char c) { return std::string_view("^$\\.*+?()[]{}|").find(c) != std::string_view::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for any other byte, including the '\0' that peek returns past the end, so an escape cut
// off by the end fails as incomplete.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_lead_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_trail_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Lower-case hexadecimal in PCRE2's \x{…} form, e.g. 0x2028 gives \x{2028}; the longest,
// \x{10ffff}, fits the buffer.
std::string code_point_escape(char32_t c) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "\\x{%x}", static_cast<unsigned>(c));
    return buffer.data();
}

// One PCRE2 class that matches exactly the set's code points. Surrogates are left out: a UTF pattern may not
// name them, and no UTF-8 value holds them.
std::string class_text(icu::UnicodeSet set) {
    set.remove(0xD800, 0xDFFF);
    // PCRE2 has no empty class, so the empty set is written as the complement of every code point,
    // a class that matches nothing.
    if (set.isEmpty()) return "[^\\x{0}-\\x{10ffff}]";
    std::string out = "[";
    // Each range of the set becomes lo-hi, or a single escape when it holds one code point; e.g.
    // {a..z, _} gives [\x{5f}\x{61}-\x{7a}].
    for (int32_t i = 0; i < set.getRangeCount(); ++i) {
        const auto lo = static_cast<char32_t>(set.getRangeStart(i));
        const auto hi = static_cast<char32_t>(set.getRangeEnd(i));
        out += code_point_escape(lo);
        if (hi != lo) {
            out += '-';
            out += code_point_escape(hi);
        }
    }
    return out + "]";
}

// Reads the text as pairs of bounds: "azAZ09__" gives a-z, A-Z, 0-9 and the single '_'; an odd
// last character is ignored.
icu::UnicodeSet ascii_set(std::string_view ranges) {
    icu::UnicodeSet set;
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2) set.add(ranges[i], ranges[i + 1]);
    return set;
}

// Built once on first use and copied by callers; these explicit ASCII sets keep \d and \w ASCII
// whatever PCRE2's own options say.
const icu::UnicodeSet& digit_set() {
    static const icu::UnicodeSet set = ascii_set("09");
    return set;
}

const icu::UnicodeSet& word_set() {
    static const icu::UnicodeSet set = ascii_set("azAZ09__");
    return set;
}

// ECMAScript's WhiteSpace and LineTerminator code points.
const icu::UnicodeSet& space_set() {
    static const icu::UnicodeSet set = [] {
        icu::UnicodeSet s;
        s.add(0x09, 0x0D).add(0x20).add(0xA0).add(0x1680).add(0x2000, 0x200A).add(0x2028, 0x2029);
        s.add(0x202F).add(0x205F).add(0x3000).add(0xFEFF);
        return s;
    }();
    return set;
}

// Taken over the full code point range, so \D, \S, \W and negated classes include every code point
// outside the set; class_text drops the surrogates later.
icu::UnicodeSet complement(icu::UnicodeSet set) {
    set.complement(0, static_cast<UChar32>(k_max_code_point));
    return set;
}

// Exactly one of ICU's names for the value (ECMAScript allows no loose matching of names).
bool is_exact_value_name(UProperty property, int32_t value, std::string_view name) {
    // ICU's name choices run from the short name to the long name, then further aliases; a short
    // name may be missing, so only a missing name past the long one ends the search.
    for (int choice = 0; choice < 8; ++choice) {
        const char* alias = u_getPropertyValueName(property, value, static_cast<UPropertyNameChoice>(choice));
        if (alias != nullptr && name == alias) return true;
        if (alias == nullptr && choice >= U_LONG_PROPERTY_NAME) break;
    }
    return false;
}

bool is_exact_property_name(UProperty property, std::string_view name) {
    for (int choice = 0; choice < 8; ++choice) {
        const char* alias = u_getPropertyName(property, static_cast<UPropertyNameChoice>(choice));
        if (alias != nullptr && name == alias) return true;
        if (alias == nullptr && choice >= U_LONG_PROPERTY_NAME) break;
    }
    return false;
}

// An ICU error gives nullopt rather than an empty set, so the caller reports the property as
// unknown.
std::optional<icu::UnicodeSet> property_set(UProperty property, int32_t value) {
    icu::UnicodeSet set;
    UErrorCode status = U_ZERO_ERROR;
    set.applyIntPropertyValue(property, value, status);
    if (U_FAILURE(status)) return std::nullopt;
    return set;
}

// The code points whose `applied` property has the value named `value` in the names of `named` (Script
// Extensions take the names of Scripts).
std::optional<icu::UnicodeSet> value_set(UProperty named, std::string_view value, UProperty applied) {
    const std::string text(value);
    // ICU matches value names loosely, so the number is kept only if `value` is also exactly one
    // of its names; e.g. "lowercaseletter" finds Ll but is refused.
    const int32_t number = u_getPropertyValueEnum(named, text.c_str());
    if (number == UCHAR_INVALID_CODE || !is_exact_value_name(named, number, value)) return std::nullopt;
    return property_set(applied, number);
}

std::optional<icu::UnicodeSet> value_set(UProperty property, std::string_view value) {
    return value_set(property, value, property);
}

std::optional<icu::UnicodeSet> lone_property_set(std::string_view name) {
    // These three names have no ICU property: Any is every code point, ASCII is U+0000..U+007F and
    // Assigned is everything outside general category Cn.
    if (name == "Any") return complement(icu::UnicodeSet());
    if (name == "ASCII") return icu::UnicodeSet(0, 0x7F);
    if (name == "Assigned") {
        auto unassigned = value_set(UCHAR_GENERAL_CATEGORY_MASK, "Cn");
        return unassigned ? std::optional(complement(*unassigned)) : std::nullopt;
    }
    // A bare general category such as Lu or Letter is tried before the binary properties.
    if (auto category = value_set(UCHAR_GENERAL_CATEGORY_MASK, name)) return category;
    const std::string text(name);
    const UProperty property = u_getPropertyEnum(text.c_str());
    // The range test also refuses UCHAR_INVALID_CODE, which u_getPropertyEnum gives for an unknown
    // name.
    if (property < UCHAR_BINARY_START || property >= UCHAR_BINARY_LIMIT || !is_exact_property_name(property, name)) {
        return std::nullopt;
    }
    const char* canonical = u_getPropertyName(property, U_LONG_PROPERTY_NAME);
    // Only properties whose canonical long name is in k_binary_properties pass, so an ICU alias
    // such as Alpha is accepted through Alphabetic, but ICU's other binary properties are not.
    if (canonical == nullptr || std::ranges::find(k_binary_properties, std::string_view(canonical)) ==
                                    k_binary_properties.end()) {
        return std::nullopt;
    }
    return property_set(property, 1);
}

// Each rule reads from m_pos and appends its PCRE2 text to m_out; an error throws at once, so
// partial output never leaves the translator.
class Translator {
public:
    Translator(std::string_view source, RegexpGroups& groups) : m_source(source), m_groups(groups) {}

    // ')' is the only character at which alternative stops that disjunction does not consume, so
    // anything left over is an unmatched ')'.
    std::string run() {
        disjunction();
        if (!at_end()) fail("unmatched ')'");
        return std::move(m_out);
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw PatternError("invalid regular expression '" + std::string(m_source) + "': " + why);
    }

    bool at_end() const { return m_pos >= m_source.size(); }
    // Past the end, peek gives '\0', which the digit, hex and quantifier tests refuse, so their
    // loops stop there.
    char peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_source.size() ? m_source[m_pos + ahead] : '\0';
    }
    // True when at least ahead + 1 characters remain from m_pos.
    bool has(std::size_t ahead) const { return m_pos + ahead < m_source.size(); }
    bool eat(std::string_view text) {
        if (m_source.substr(m_pos).starts_with(text)) {
            m_pos += text.size();
            return true;
        }
        return false;
    }
    char take() {
        if (at_end()) fail("unexpected end");
        return m_source[m_pos++];
    }

    void disjunction() {
        alternative();
        while (eat("|")) {
            m_out += '|';
            alternative();
        }
    }

    // Stops at '|' and ')' without consuming them; an empty alternative, as in `a|`, emits
    // nothing.
    void alternative() {
        while (!at_end() && peek() != '|' && peek() != ')') term();
    }

    // Anchors, lookarounds and \b or \B may not be repeated: `^*` and `(?=a)+` fail here once the
    // quantifier has been read.
    void term() {
        const bool quantifiable = atom_or_assertion();
        if (!quantifier()) return;
        if (!quantifiable) fail("nothing to repeat");
    }

    // Emits one atom or assertion and says whether a quantifier may follow it.
    bool atom_or_assertion() {
        const char c = take();
        switch (c) {
            case '^': m_out += '^'; return false;
            case '$': m_out += '$'; return false;
            // Any code point but the four line terminators, as for ECMAScript's dot without the s
            // flag.
            case '.': m_out += "[^\\x{a}\\x{d}\\x{2028}\\x{2029}]"; return true;
            case '(': return group();
            // class_body returns the finished set, negation and set operations applied, so a
            // nested class reaches PCRE2 as one flat class.
            case '[': m_out += class_text(class_body()); return true;
            case '\\': return atom_escape();
            // fail never returns, so these cases do not fall through.
            case '*': case '+': case '?': case '{': fail("nothing to repeat");
            case ')': case ']': case '}': fail(std::string("lone '") + c + "'");
            default: break;
        }
        // The URL pattern tokenizer lets only ASCII into a regexp group; anything else is spelt as an escape.
        if (static_cast<unsigned char>(c) >= 0x80) fail("non-ASCII text");
        literal(static_cast<unsigned char>(c));
        return true;
    }

    void literal(char32_t c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            m_out += class_text(icu::UnicodeSet());
        } else if (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            m_out += static_cast<char>(c);
        } else {
            m_out += code_point_escape(c);
        }
    }

    bool group() {
        // A plain '(' would capture; only (?:…), the four lookarounds and (?<name>…) pass.
        if (!eat("?")) fail("capturing groups are not allowed in a regexp group");
        bool quantifiable = true;
        if (eat(":")) {
            m_out += "(?:";
        } else if (eat("=")) {
            // None of the four lookarounds may be quantified.
            m_out += "(?=";
            quantifiable = false;
        } else if (eat("!")) {
            m_out += "(?!";
            quantifiable = false;
        } else if (eat("<=")) {
            m_out += "(?<=";
            quantifiable = false;
        } else if (eat("<!")) {
            m_out += "(?<!";
            quantifiable = false;
        } else if (eat("<")) {
            named_group();
        } else {
            fail("unsupported group syntax");
        }
        disjunction();
        if (!eat(")")) fail("unterminated group");
        m_out += ')';
        return quantifiable;
    }

    std::string group_name() {
        const std::size_t start = m_pos;
        while (!at_end() && peek() != '>') {
            // Each byte goes through the tokenizer's name rule, with the first-position flag set
            // only for the first byte.
            if (!is_valid_name_code_point(static_cast<unsigned char>(peek()), m_pos == start)) fail("invalid group name");
            ++m_pos;
        }
        if (m_pos == start || !eat(">")) fail("invalid group name");
        // m_pos is past the '>' here, hence the minus one: for `ab>` the span from start is 3 and
        // the name is `ab`.
        return std::string(m_source.substr(start, m_pos - start - 1));
    }

    void named_group() {
        const std::string name = group_name();
        // While collecting, a group is only recorded and left non-capturing, and a second use of a
        // name fails.
        if (m_groups.collecting) {
            if (std::ranges::find(m_groups.names, name) != m_groups.names.end()) fail("duplicate group name");
            m_groups.names.push_back(name);
            ++m_groups.count;
            m_out += "(?:";
            return;
        }
        // Groups are numbered by next_name in source order, as in the names list, whose index \k
        // uses.
        m_out += "(?<n" + std::to_string(m_groups.next_name++) + ">";
    }

    // Reads decimal digits without overflow: anything past the largest meaningful value stays there.
    std::size_t decimal() {
        std::size_t value = 0;
        while (is_digit(peek())) {
            // The value is capped at 65536: {99999999999} reads as 65536, which quantifier then
            // refuses as above 65535.
            value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(take() - '0'), k_max_repeat + 1);
        }
        return value;
    }

    bool quantifier() {
        const char c = peek();
        if (c == '*' || c == '+' || c == '?') {
            m_out += take();
        } else if (c == '{') {
            take();
            // A '{' after an atom must begin a full {n}, {n,} or {n,m}; `a{` and `a{,3}` fail as a
            // lone '{'.
            if (!is_digit(peek())) fail("lone '{'");
            const std::size_t low = decimal();
            std::size_t high = low;
            bool open = false;
            if (eat(",")) {
                // A comma with no digit after it leaves the upper bound open: {2,} has none.
                open = !is_digit(peek());
                if (!open) high = decimal();
            }
            if (!eat("}")) fail("lone '{'");
            if (!open && high < low) fail("numbers out of order in quantifier");
            if (low > k_max_repeat || high > k_max_repeat) fail("quantifier bound above 65535");
            // Appended piece by piece: g++ 12 at -O3 sees overlapping copies in a chain of concatenations.
            m_out += '{';
            m_out += std::to_string(low);
            // {3} and {3,3} both give {3}, {3,} gives {3,} and {3,5} gives {3,5}.
            if (open || high != low) m_out += ',';
            if (!open && high != low) m_out += std::to_string(high);
            m_out += '}';
        } else {
            return false;
        }
        // A trailing '?' makes any of these quantifiers lazy.
        if (eat("?")) m_out += '?';
        return true;
    }

    bool atom_escape() {
        const char c = peek();
        if (c == 'b' || c == 'B') {
            take();
            // \b and \B are written as lookarounds over the ASCII word class, so word boundaries
            // follow that class rather than PCRE2's \b; the word class text is built once.
            static const std::string word = class_text(word_set());
            const std::string boundary = "(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + ")";
            const std::string inside = "(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + ")";
            m_out += "(?:" + (c == 'b' ? boundary : inside) + ")";
            return false;
        }
        if (c >= '1' && c <= '9') {
            // A backreference takes all its digits, so \12 means group 12. It is refused in the
            // emitting pass when fewer groups were counted, and left unchecked while collecting;
            // min keeps the emitted number within 65535.
            const std::size_t number = decimal();
            if (!m_groups.collecting && number > m_groups.count) fail("backreference to a group that does not exist");
            m_out += "\\g{" + std::to_string(std::min(number, k_max_repeat)) + "}";
            return true;
        }
        if (c == 'k') {
            take();
            if (!eat("<")) fail("invalid named reference");
            const std::string name = group_name();
            // Nothing is emitted while collecting. In the emitting pass the name is looked up
            // among all recorded names, so a reference may come before its group.
            if (!m_groups.collecting) {
                const auto found = std::ranges::find(m_groups.names, name);
                if (found == m_groups.names.end()) fail("named reference to a group that does not exist");
                m_out += "\\k<n" + std::to_string(found - m_groups.names.begin()) + ">";
            }
            return true;
        }
        // Class escapes become classes outside brackets too; e.g. \d gives [\x{30}-\x{39}].
        if (auto set = class_escape()) {
            m_out += class_text(*set);
            return true;
        }
        // Every other escape is a character escape, which fails on identity escapes of letters
        // such as \a.
        literal(character_escape(false));
        return true;
    }

    // \d \D \s \S \w \W \p{…} \P{…}, or nothing (and nothing consumed) for any other escape.
    std::optional<icu::UnicodeSet> class_escape() {
        switch (peek()) {
            case 'd': take(); return digit_set();
            case 'D': take(); return complement(digit_set());
            case 's': take(); return space_set();
            case 'S': take(); return complement(space_set());
            case 'w': take(); return word_set();
            case 'W': take(); return complement(word_set());
            case 'p': case 'P': break;
            default: return std::nullopt;
        }
        const bool negated = take() == 'P';
        if (!eat("{")) fail("invalid property escape");
        // The body runs to the first '}', e.g. \p{Script=Greek} gives the name Script and the
        // value Greek.
        const std::size_t close = m_source.find('}', m_pos);
        if (close == std::string_view::npos) fail("invalid property escape");
        const std::string_view body = m_source.substr(m_pos, close - m_pos);
        m_pos = close + 1;
        std::optional<icu::UnicodeSet> set;
        const auto equals = body.find('=');
        if (equals == std::string_view::npos) {
            // Properties of strings get their own message rather than "unknown property".
            if (std::ranges::find(k_string_properties, body) != k_string_properties.end()) {
                fail("properties of strings are not supported");
            }
            set = lone_property_set(body);
        } else {
            const std::string_view name = body.substr(0, equals);
            const std::string_view value = body.substr(equals + 1);
            // Only these three names take a value; any other name, or an unknown value, leaves set
            // empty and fails below. Script_Extensions looks up Script's value names and applies
            // them to Script_Extensions.
            if (name == "General_Category" || name == "gc") set = value_set(UCHAR_GENERAL_CATEGORY_MASK, value);
            else if (name == "Script" || name == "sc") set = value_set(UCHAR_SCRIPT, value);
            else if (name == "Script_Extensions" || name == "scx") set = value_set(UCHAR_SCRIPT, value, UCHAR_SCRIPT_EXTENSIONS);
        }
        if (!set) fail("unknown property '" + std::string(body) + "'");
        return negated ? complement(*set) : *set;
    }

    // Requires exactly count hex digits, or the escape is incomplete: \x4 fails and \x41 gives
    // 0x41.
    char32_t hex_digits(std::size_t count) {
        char32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int digit = hex_value(peek());
            if (digit < 0) fail("incomplete escape");
            take();
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    char32_t unicode_escape() {
        if (eat("{")) {
            char32_t value = 0;
            bool any = false;
            while (hex_value(peek()) >= 0) {
                value = std::min<char32_t>(value * 16 + static_cast<char32_t>(hex_value(take())), k_max_code_point + 1);
                any = true;
            }
            if (!any || !eat("}") || value > k_max_code_point) fail("invalid \\u{...} escape");
            return value;
        }
        const char32_t lead = hex_digits(4);
        if (is_lead_surrogate(lead) && peek() == '\\' && peek(1) == 'u' && has(5)) {
            const std::size_t before = m_pos;
            m_pos += 2;
            bool pair = true;
            for (std::size_t i = 0; i < 4; ++i) pair = pair && hex_value(peek(i)) >= 0;
            if (pair) {
                const char32_t trail = hex_digits(4);
                if (is_trail_surrogate(trail)) return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
            }
            m_pos = before;
        }
        return lead;
    }

    // The code point of a CharacterEscape (the backslash read already); inside a class also `\b` and `\-` and
    // the reserved punctuators of `v` mode.
    char32_t character_escape(bool in_class) {
        const char c = take();
        switch (c) {
            case 'f': return 0x0C;
            case 'n': return 0x0A;
            case 'r': return 0x0D;
            case 't': return 0x09;
            case 'v': return 0x0B;
            case 'c': {
                const char letter = peek();
                if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) fail("invalid \\c escape");
                take();
                // The letter's value modulo 32, which is the same for both cases: \cJ and \cj both
                // give 10.
                return static_cast<char32_t>(letter % 32);
            }
            case '0':
                // \0 is NUL only when no digit follows; \01 is an octal escape and fails.
                if (is_digit(peek())) fail("invalid octal escape");
                return 0;
            case 'x': return hex_digits(2);
            case 'u': return unicode_escape();
            default: break;
        }
        // Identity escapes are limited to the syntax characters and '/', plus, inside a class, \b
        // as backspace 0x08, \- and the listed punctuators.
        if (is_syntax_character(c) || c == '/') return static_cast<unsigned char>(c);
        if (in_class) {
            if (c == 'b') return 0x08;
            if (std::string_view("&-!#%,:;<=>@`~").find(c) != std::string_view::npos) return static_cast<unsigned char>(c);
        }
        fail(std::string("invalid escape '\\") + c + "'");
    }

    enum class SetOperator { none, union_, intersection, subtraction };

    // A class from after its '[' to after its ']', negation applied.
    icu::UnicodeSet class_body() {
        // Operands combine left to right under one operator per class. A plain list is a union, &&
        // intersects and -- subtracts; mixing them, as in [a&&bc], fails, and a nested [...] holds
        // another operator.
        const bool negated = eat("^");
        icu::UnicodeSet set;
        SetOperator op = SetOperator::none;
        bool first = true;
        while (!eat("]")) {
            if (at_end()) fail("unterminated class");
            if (!first) {
                SetOperator next = SetOperator::union_;
                if (eat("&&")) next = SetOperator::intersection;
                else if (eat("--")) next = SetOperator::subtraction;
                if (op != SetOperator::none && next != op) fail("mixed set operations in a class");
                op = next;
                // An operator must be followed by an operand: [a&&], [a--] and [a&&&b] fail.
                if (op != SetOperator::union_ && (peek() == ']' || (op == SetOperator::intersection && peek() == '&'))) {
                    fail("missing operand in a class");
                }
            }
            // Operands of && and -- may not be ranges; a nested class such as [\w--[a-z]] serves
            // instead.
            const bool may_range = op == SetOperator::none || op == SetOperator::union_;
            icu::UnicodeSet operand = class_operand(may_range);
            // The first operand starts the set, since op is still none for it.
            if (first) set = operand;
            else if (op == SetOperator::union_) set.addAll(operand);
            else if (op == SetOperator::intersection) set.retainAll(operand);
            else set.removeAll(operand);
            first = false;
        }
        return negated ? complement(set) : set;
    }

    icu::UnicodeSet class_operand(bool may_range) {
        // The backslash is skipped only to try a class escape or \q{. For any other escape the
        // position goes back, so class_character reads the whole escape.
        if (eat("[")) return class_body();
        if (peek() == '\\') {
            ++m_pos;
            if (auto set = class_escape()) return *set;
            if (eat("q{")) return class_strings();
            --m_pos;
        }
        const char32_t low = class_character();
        // There is no range when the next two characters are "--", so [a--b] is a subtraction
        // rather than a range from a to '-'.
        if (!may_range || peek() != '-' || peek(1) == '-') return icu::UnicodeSet(low, low);
        take();
        // A range bound must be a single character: [a-\d] and [a-[b]] fail.
        if (peek() == '[' || (peek() == '\\' && std::string_view("dDsSwWpPq").find(peek(1)) != std::string_view::npos)) {
            fail("class escape in a range");
        }
        const char32_t high = class_character();
        if (high < low) fail("range out of order in class");
        return icu::UnicodeSet(static_cast<UChar32>(low), static_cast<UChar32>(high));
    }

    // \q{a|b|} adds single code points only. Empty alternatives add nothing, and a longer string
    // such as \q{ab} fails.
    icu::UnicodeSet class_strings() {
        icu::UnicodeSet set;
        while (!eat("}")) {
            if (at_end()) fail("unterminated \\q{...}");
            if (eat("|")) continue;
            const char32_t c = peek() == '\\' ? (take(), character_escape(true)) : static_cast<unsigned char>(take());
            if (peek() != '|' && peek() != '}') fail("class strings longer than one code point are not supported");
            set.add(static_cast<UChar32>(c));
        }
        return set;
    }

    char32_t class_character() {
        const char c = take();
        if (c == '\\') return character_escape(true);
        // These characters must be escaped inside a class, and a doubled punctuator is reserved:
        // [(] and [!!] fail, while [\(] and [!] do not.
        if (std::string_view("()[]{}/-|").find(c) != std::string_view::npos) fail(std::string("unescaped '") + c + "' in class");
        if (std::string_view("&!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos && peek() == c) {
            fail(std::string("reserved '") + c + c + "' in class");
        }
        return static_cast<unsigned char>(c);
    }

    // A view of the caller's source, which must outlive the translator; m_groups refers to the
    // caller's record, which every pass shares.
    std::string_view m_source;
    RegexpGroups& m_groups;
    std::size_t m_pos = 0;
    std::string m_out;
};

}  // namespace

// Each call uses a fresh Translator, and groups is the only state kept between calls. With
// collecting cleared, references resolve only against the names and count that an earlier
// collecting call filled in.
std::string translate_regexp(std::string_view source, RegexpGroups& groups) {
    return Translator(source, groups).run();
}

}  // namespace lanternwell::web::pattern
