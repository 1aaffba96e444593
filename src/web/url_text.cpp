/*
 * Byte-level tests on URL text: drive letters, dot segments, and an input cleaner that copies only
 * when it must.
 */
#include "web/url_text.hpp"

#include "web/url_encoding.hpp"

namespace lanternwell::web {

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
    // "c:/x" and "c|" qualify; "c:x" does not.
    return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

namespace {

bool equals_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only `a` is lowered, so `b` must be written in lower case, as every caller here does;
        // then "%2E" matches "%2e".
        if (ascii_lower(a[i]) != b[i]) return false;
    }
    return true;
}

}  // namespace

bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") ||
           equals_ignore_case(s, "%2e%2e");
}

std::string_view clean_input(std::string_view input, bool trim, std::string& out) {
    if (trim) {
        while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
        while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    }
    // The fast path needs no byte below 0x20 and none from 0x80 up. Any other C0 control forces a
    // copy too, even though it is kept.
    bool plain = true;
    for (char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain) return input;
    bool non_ascii = false;
    for (char c : input) non_ascii = non_ascii || static_cast<unsigned char>(c) >= 0x80;
    out.reserve(input.size());
    for (char c : input) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        out.push_back(c);
    }
    if (non_ascii) out = to_well_formed_utf8(out);
    // The view points into `out`, which must outlive it.
    return out;
}

// Any lead that is neither ASCII nor a two- or three-byte lead counts as 4, so call this only at a
// lead byte.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

}  // namespace lanternwell::web
