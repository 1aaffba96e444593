#pragma once

#include <string>
#include <string_view>

namespace lanternwell::web {

// The percent-encode sets of the URL standard, each a superset of the one before it.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `text` (UTF-8) to `out`, percent-encoding every byte that is in `set`. Non-ASCII bytes are always in
// every set, so encoding byte by byte gives the same result as encoding code point by code point.
void percent_encode_append(std::string& out, std::string_view text, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

std::string percent_decode(std::string_view text);

// Replaces ill-formed UTF-8 with U+FFFD, as decoding to code points and encoding again would.
std::string to_well_formed_utf8(std::string_view text);

inline bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex_digit(int c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace lanternwell::web
