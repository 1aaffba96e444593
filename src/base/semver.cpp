/*
 * Parses and prints semantic versions. parse works from the right: it splits off build metadata at
 * the first "+", then the pre-release at the first "-" of what remains, and checks each with
 * check_identifiers. It then reads the three numbers with parse_number. Every failure becomes a
 * base::Error whose message names the part at fault. For example, "1.2.3-beta.1+exp.sha" gives
 * build "exp.sha", pre "beta.1" and numbers 1, 2 and 3. to_string joins the fields back together.
 */
#include "base/semver.hpp"

#include <charconv>
#include <limits>

namespace lanternwell {

using base::fail;
using base::Result;
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// A numeric part of major.minor.patch: digits only, no leading zero unless it is "0", within 64 bits.
Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
    if (part.empty()) return fail(std::string(what) + " version is empty");
    for (char c : part) {
        if (!is_digit(c)) return fail(std::string(what) + " version is not a number: " + std::string(part));
    }
    // This check comes before from_chars, which would read "01" as 1; "0" alone passes because its
    // size is 1.
    if (part.size() > 1 && part.front() == '0') {
        return fail(std::string(what) + " version has a leading zero: " + std::string(part));
    }
    std::uint64_t value = 0;
    // Only non-empty digit strings reach this point, so from_chars can fail here only by overflow,
    // as with "18446744073709551616" (2^64).
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc{} || end != part.data() + part.size()) {
        return fail(std::string(what) + " version is too large: " + std::string(part));
    }
    return value;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty. Pre-release identifiers that are all digits are
// numbers and must not have leading zeros; build metadata has no such rule.
Result<void> check_identifiers(std::string_view text, bool numeric_rule, std::string_view what) {
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // When no dot is left, npos makes substr take the rest of the text as the last identifier.
        std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty text, a leading or trailing dot, or two dots in a row all give an empty
        // identifier here, as in "rc..1" or the pre-release of "1.0.0-".
        if (id.empty()) return fail(std::string(what) + " has an empty identifier");
        bool all_digits = true;
        for (char c : id) {
            if (!is_identifier_char(c)) {
                return fail(std::string(what) + " has an invalid character in: " + std::string(id));
            }
            all_digits = all_digits && is_digit(c);
        }
        // Only the pre-release uses this rule. "01" is refused there but kept in build metadata.
        // "0" passes because it is a single character, and "0a" passes because it is not all
        // digits.
        if (numeric_rule && all_digits && id.size() > 1 && id.front() == '0') {
            return fail(std::string(what) + " has a numeric identifier with a leading zero: " +
                                   std::string(id));
        }
        if (dot == std::string_view::npos) return {};
        start = dot + 1;
    }
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    std::string_view rest = text;
    SemVer version;

    // Build metadata is cut off first, so a "-" inside it, as in "1.0.0+build-7", is never taken
    // for the start of a pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        if (auto ok = check_identifiers(version.build, false, "build metadata"); !ok) return std::unexpected(ok.error());
        rest = rest.substr(0, plus);
    }
    // The first "-" left begins the pre-release, and later dashes belong to its identifiers, so
    // "1.2.3-rc-1" has pre "rc-1".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre = std::string(rest.substr(dash + 1));
        if (auto ok = check_identifiers(version.pre, true, "pre-release"); !ok) return std::unexpected(ok.error());
        rest = rest.substr(0, dash);
    }

    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    const std::string_view names[] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = rest.find('.');
        bool last = i == 2;
        if (!last && dot == std::string_view::npos) {
            return fail("version needs major.minor.patch: " + std::string(text));
        }
        if (last && dot != std::string_view::npos) {
            return fail("version has more than three numbers: " + std::string(text));
        }
        // On the last pass dot is npos, so substr takes all of the remaining text.
        auto number = parse_number(rest.substr(0, dot), names[i]);
        if (!number) return std::unexpected(number.error());
        *parts[i] = *number;
        rest = last ? std::string_view{} : rest.substr(dot + 1);
    }
    return version;
}

// This reverses parse. An empty pre or build adds no separator, and parse never yields an empty
// one together with its separator, because it rejects empty identifiers.
std::string SemVer::to_string() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) text += "-" + pre;
    if (!build.empty()) text += "+" + build;
    return text;
}

}  // namespace lanternwell
