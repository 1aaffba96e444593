#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lanternwell::web {

// Small classifications and scans of URL text that the parser's states share.

bool is_windows_drive_letter(std::string_view s);
bool is_normalized_windows_drive_letter(std::string_view s);
// A drive letter followed by the end or by one of "/\?#".
bool starts_with_windows_drive_letter(std::string_view s);

// "." and ".." path segments, also when their dots are percent-encoded.
bool is_single_dot(std::string_view s);
bool is_double_dot(std::string_view s);

// A set of bytes to scan for, tested by one look-up per byte.
struct ByteSet {
    std::array<bool, 256> has{};
    constexpr explicit ByteSet(std::string_view bytes) {
        for (char c : bytes) has[static_cast<unsigned char>(c)] = true;
    }
};

// The offset of the first byte from `from` on that is in `set`, or the size of `text` if there is none.
inline std::size_t find_any(std::string_view text, std::size_t from, const ByteSet& set) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (set.has[static_cast<unsigned char>(text[i])]) return i;
    }
    return text.size();
}

// Tabs and newlines are removed anywhere and, with `trim`, C0 controls and spaces at both ends; ill-formed
// UTF-8 becomes U+FFFD. Most inputs need none of this: then the input itself is returned and `out` stays unused.
std::string_view clean_input(std::string_view input, bool trim, std::string& out);

// The length of the UTF-8 sequence that starts with `lead`, for well-formed text.
std::size_t sequence_length(unsigned char lead);

}  // namespace lanternwell::web
