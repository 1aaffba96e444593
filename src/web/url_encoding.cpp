/*
 * Percent-encodes and decodes URL text and repairs malformed UTF-8. Each EncodeSet is the C0
 * control set plus its own characters from k_extra_chars. build_table folds all the sets at
 * compile time into one bit per set for each byte, and in_encode_set reads that bit.
 * percent_encode_append copies runs of plain bytes whole and writes each listed byte as an
 * upper-case %XX escape.
 */
#include "web/url_encoding.hpp"

#include <array>

#include "web/utf8.hpp"

namespace lanternwell::web {

namespace {

// The characters each set adds to the C0 control set (controls and everything above U+007E).
constexpr std::string_view k_query_chars = " \"#<>";
constexpr std::string_view k_path_chars = " \"#<>?^`{}";
constexpr std::string_view k_userinfo_chars = " \"#<>?^`{}/:;=@[\\]|";
constexpr std::string_view k_component_chars = " \"#<>?^`{}/:;=@[\\]|$%&+,";
constexpr std::string_view k_extra_chars[] = {
    "",                 // c0_control
    " \"<>`",           // fragment
    k_query_chars,      // query
    " \"#<>'",          // special_query
    k_path_chars,       // path
    k_userinfo_chars,   // userinfo
    k_component_chars,  // component
};

// One bit per set for each byte, so that a membership test is a single table look-up.
constexpr std::array<unsigned char, 256> build_table() {
    std::array<unsigned char, 256> table{};
    // Bit s is the set with enumerator value s, so k_extra_chars must follow EncodeSet's order
    // with component last, and the sets must stay within eight bits.
    for (int s = 0; s <= static_cast<int>(EncodeSet::component); ++s) {
        const auto bit = static_cast<unsigned char>(1u << s);
        for (int c = 0; c < 256; ++c) {
            // Every byte of a multi-byte UTF-8 sequence is above 0x7E, so non-ASCII text is
            // escaped byte by byte in every set.
            if (c < 0x20 || c > 0x7E) table[static_cast<std::size_t>(c)] |= bit;
        }
        for (char c : k_extra_chars[s]) table[static_cast<unsigned char>(c)] |= bit;
    }
    return table;
}

constexpr std::array<unsigned char, 256> k_table = build_table();

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    return (k_table[byte] >> static_cast<int>(set)) & 1u;
}

void percent_encode_append(std::string& out, std::string_view text, EncodeSet set) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::size_t run = 0;  // start of the bytes that are copied as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!in_encode_set(byte, set)) continue;
        // Flushes the plain bytes before the escape; "a b" in the query set becomes "a%20b".
        out.append(text, run, i - run);
        // High nibble first, so byte 0xE9 becomes "%E9".
        const char escape[3] = {'%', k_hex[byte >> 4], k_hex[byte & 0xF]};
        out.append(escape, 3);
        run = i + 1;
    }
    out.append(text, run, text.size() - run);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    percent_encode_append(out, text, set);
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded, so "%41" gives "A" while "%4" and
        // "%zz" are kept as they are; the decoded bytes are not checked for valid UTF-8.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string to_well_formed_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = next_utf8(text, i);
        if (step.valid) {
            out.append(text.substr(i, step.length));
        } else {
            // Each invalid step, whose length next_utf8 decides, becomes one U+FFFD.
            out.append("\xEF\xBF\xBD");
        }
        i += step.length;
    }
    return out;
}

}  // namespace lanternwell::web
