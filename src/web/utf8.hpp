#pragma once

#include <cstddef>
#include <string_view>

namespace lanternwell::web {

// One step of UTF-8 decoding: the code point at `offset` and how many bytes it takes. An ill-formed sequence
// (bad lead or continuation byte, overlong form, surrogate, beyond U+10FFFF) is reported as one invalid byte.
struct Utf8Step {
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

inline Utf8Step next_utf8(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t min = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) { length = 2; min = 0x80; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; min = 0x800; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; min = 0x10000; cp = lead & 0x07; }
    if (length == 0 || offset + length > text.size()) return {lead, 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[offset + k]);
        if ((next & 0xC0) != 0x80) return {lead, 1, false};
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {lead, 1, false};
    return {cp, length, true};
}

}  // namespace lanternwell::web
