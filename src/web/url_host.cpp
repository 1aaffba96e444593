/*
 * Parses the host part of a URL into its serialized text. Bracketed input goes through the IPv6
 * parser and is then reserialized. An opaque host is only checked for forbidden code points and
 * then C0-control encoded. A domain either takes a one-pass ASCII lower-casing path, or is
 * percent-decoded, made well-formed and passed through one shared ICU UTS #46 processor. Any
 * domain whose last label is numeric is then reparsed as IPv4 and rendered in dotted-decimal form.
 */
#include "web/url_host.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include <unicode/uidna.h>

#include "web/url_encoding.hpp"

namespace lanternwell::web {

namespace {

// Domain code points add every C0 control, '%' and DEL to the forbidden host set. Both the
// plain-ASCII path and the IDNA path of parse_host test against this.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The IPv4 number parser; nullopt on failure. Values saturate well above 2^32 so that no input overflows.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part is not a number. parse_ipv4 turns the nullopt into a non-numeric-part error.
    if (input.empty()) return std::nullopt;
    int radix = 10;
    // A "0x" or "0X" prefix selects hex, and a leading zero selects octal. A lone "0" stays
    // decimal. "0x" with no digits parses as 0, because the loop then runs zero times.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        radix = 16;
        input.remove_prefix(2);
    } else if (input.size() >= 2 && input[0] == '0') {
        radix = 8;
        input.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : input) {
        int digit = -1;
        if (is_ascii_digit(c)) digit = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // A digit too large for the radix fails, so "08" in octal and "1a" in decimal are both
        // refused.
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // Clamping at 2^40 after each step keeps the next multiply by at most 16 within 64 bits.
        // Any clamped value is still above every limit checked in parse_ipv4.
        if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
    }
    return value;
}

// Splits on every dot and keeps empty pieces: "a..b" gives {"a","","b"} and "a." gives {"a",""}.
// The result always has at least one element.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = input.find('.', start);
        parts.push_back(input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Decides whether a domain must be parsed as IPv4 by looking only at its last label, after
// dropping one trailing dot. "example.1" and "a.0x1f." qualify, but "1.example" does not. An
// all-digit label is accepted without parsing; any other label must parse as an IPv4 number in
// some radix.
bool ends_in_a_number(std::string_view input) {
    if (input.ends_with('.')) {
        input.remove_suffix(1);
        if (input.empty()) return false;
    }
    const auto dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

base::Result<std::string, UrlError> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::unexpected(UrlError::ipv4_too_many_parts);
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) return std::unexpected(UrlError::ipv4_non_numeric_part);
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::unexpected(UrlError::ipv4_out_of_range_part);
    }
    // With n parts the last number may use 5 - n bytes: it must be below 2^32 when it stands alone
    // and below 2^8 when four parts are given.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::unexpected(UrlError::ipv4_out_of_range_part);
    std::uint64_t address = numbers.back();
    // The leading parts are shifted into the top bytes in order: part 0 into bits 24-31, part 1
    // into bits 16-23 and part 2 into bits 8-15.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out.push_back('.');
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

// Parses the text between the brackets into eight 16-bit pieces. `compress` records the piece
// index just after a "::". The pieces parsed after it are moved to the end once the input runs
// out. `at` reads -1 past the end, so every look-ahead stays within the view.
base::Result<std::array<std::uint16_t, 8>, UrlError> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    int piece_index = 0;
    int compress = -1;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    // A leading colon must be half of "::". The compression then starts at piece 1, as in "::1".
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::unexpected(UrlError::ipv6_invalid_compression);
        p += 2;
        compress = ++piece_index;
    }
    while (at(p) != -1) {
        if (piece_index == 8) return std::unexpected(UrlError::ipv6_too_many_pieces);
        if (at(p) == ':') {
            // A ':' at the start of a piece follows a separator that was already consumed, so it
            // marks a "::". A second such marker is refused.
            if (compress != -1) return std::unexpected(UrlError::ipv6_multiple_compression);
            ++p;
            compress = ++piece_index;
            continue;
        }
        int value = 0;
        int length = 0;
        // A piece has at most four hex digits. A fifth digit ends this loop and is then refused
        // below as an invalid code point.
        while (length < 4 && at(p) != -1 && is_ascii_hex_digit(at(p))) {
            const int c = at(p);
            value = value * 16 + (is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
            ++p;
            ++length;
        }
        // A dot means the digits just read begin an embedded IPv4 address. The pointer steps back
        // over them and they are reread as decimal. The IPv4 part needs two free pieces, so it
        // cannot start past piece 6.
        if (at(p) == '.') {
            if (length == 0) return std::unexpected(UrlError::ipv4_in_ipv6_invalid_code_point);
            p -= static_cast<std::size_t>(length);
            if (piece_index > 6) return std::unexpected(UrlError::ipv4_in_ipv6_too_many_pieces);
            int numbers_seen = 0;
            while (at(p) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) ++p;
                    else return std::unexpected(UrlError::ipv4_in_ipv6_invalid_code_point);
                }
                if (at(p) == -1 || !is_ascii_digit(at(p))) return std::unexpected(UrlError::ipv4_in_ipv6_invalid_code_point);
                while (at(p) != -1 && is_ascii_digit(at(p))) {
                    const int number = at(p) - '0';
                    if (ipv4_piece == -1) ipv4_piece = number;
                    else if (ipv4_piece == 0) return std::unexpected(UrlError::ipv4_in_ipv6_invalid_code_point);
                    else ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255) return std::unexpected(UrlError::ipv4_in_ipv6_out_of_range_part);
                    ++p;
                }
                address[static_cast<std::size_t>(piece_index)] =
                    static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece_index)] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::unexpected(UrlError::ipv4_in_ipv6_too_few_parts);
            // The IPv4 part must close the address, so parsing stops here.
            break;
        }
        if (at(p) == ':') {
            // A ':' must be followed by more input, so "1:" at the end is refused.
            ++p;
            if (at(p) == -1) return std::unexpected(UrlError::ipv6_invalid_code_point);
        } else if (at(p) != -1) {
            return std::unexpected(UrlError::ipv6_invalid_code_point);
        }
        address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Pieces parsed after "::" are swapped, last first, into the tail of the array, leaving zeros
    // in the gap. For "1::2", address[2] is 2 with compress 2 and piece_index 3, so one swap moves
    // it to address[7], giving 1:0:0:0:0:0:0:2.
    if (compress != -1) {
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[static_cast<std::size_t>(piece_index)],
                      address[static_cast<std::size_t>(compress + swaps - 1)]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::unexpected(UrlError::ipv6_too_few_pieces);
    }
    return address;
}

// Writes the bracketed text form with lower-case hex and no leading zeros in any piece.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is compressed.
    int best_start = -1;
    // Starting at 1 with a strict comparison means only runs of two or more zeros qualify, and the
    // earliest of several equal runs wins.
    int best_length = 1;
    for (int i = 0; i < 8;) {
        if (address[static_cast<std::size_t>(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[static_cast<std::size_t>(i)] == 0) continue;
        ignore0 = false;
        // The separator before the run was already written after the previous piece, so one ':'
        // completes the "::". At index 0 both colons are needed. The zero pieces that follow are
        // then skipped: {1,0,0,0,0,0,0,0} gives "[1::]" and {0,0,0,0,0,0,0,1} gives "[::1]".
        if (i == best_start) {
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        const unsigned piece = address[static_cast<std::size_t>(i)];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            // The shift == 0 test forces one digit, so a zero piece prints as "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(k_hex[digit]);
                started = true;
            }
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

// The URL standard's UTS #46 processing: non-transitional, CheckBidi and CheckJoiners on, UseSTD3ASCIIRules,
// CheckHyphens and VerifyDnsLength off. ICU's processor is immutable once made and safe to share between threads.
const UIDNA* uts46() {
    // The processor is built on first use. A failed open leaves nullptr, which domain_to_ascii
    // reports as a domain-to-ASCII error. A function-local static is initialized once, even when
    // callers arrive concurrently.
    static const auto* const k_processor = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* processor = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                                     UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                                 &status);
        return U_SUCCESS(status) ? processor : nullptr;
    }();
    return k_processor;
}

// ICU reports these whatever its options; with CheckHyphens and VerifyDnsLength off they are no failure.
constexpr std::uint32_t k_ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Domain to ASCII (not strict) for a domain free of forbidden domain code points, as well-formed UTF-8. It is
// handed to ICU with its length, so every code point is judged and none ends the text early.
base::Result<std::string, UrlError> domain_to_ascii(std::string_view domain) {
    bool ascii = true;
    for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // An ASCII domain comes out lower-cased: UTS #46 maps it so where it succeeds, and where it fails (a
    // punycode label that does not decode to a valid label) the URL standard falls back to the lower-cased
    // domain, so that such names still reach their sites. Either way ICU is not needed.
    if (ascii) {
        // An empty domain fails instead of giving an empty host.
        if (domain.empty()) return std::unexpected(UrlError::domain_to_ascii);
        std::string lowered(domain);
        for (char& c : lowered) c = ascii_lower(c);
        return lowered;
    }
    const UIDNA* processor = uts46();
    // The size cap keeps both the doubled output buffer and the lengths passed to ICU within
    // int32_t.
    if (processor == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX) / 4) {
        return std::unexpected(UrlError::domain_to_ascii);
    }
    // The first guess is twice the input length plus slack. If ICU reports overflow, it returns
    // the length it needs; the buffer is resized to that and the call is made once more. A second
    // overflow counts as a failure.
    std::string result(domain.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(processor, domain.data(), static_cast<int32_t>(domain.size()), result.data(),
                                   static_cast<int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            result.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // Any error outside the ignored mask fails the domain, and so does an empty result.
        if (U_FAILURE(status) || (info.errors & ~k_ignored_idna_errors) != 0 || length <= 0) {
            return std::unexpected(UrlError::domain_to_ascii);
        }
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return std::unexpected(UrlError::domain_to_ascii);
}

bool has_forbidden_domain_code_point(std::string_view text) {
    for (char c : text) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) {
    // A 256-entry table is built at compile time and indexed by the byte, so each test is a single
    // lookup.
    static constexpr auto k_table = [] {
        std::array<bool, 256> table{};
        for (unsigned char f : {0x00, 0x09, 0x0A, 0x0D, 0x20, 0x23, 0x2F, 0x3A, 0x3C, 0x3E, 0x3F, 0x40, 0x5B, 0x5C,
                                0x5D, 0x5E, 0x7C}) {
            table[f] = true;
        }
        return table;
    }();
    return k_table[c];
}

base::Result<std::string, UrlError> parse_host(std::string_view input, bool is_opaque) {
    // A leading '[' commits the host to IPv6. The text must end in ']', and what lies between is
    // parsed and reserialized, so "[0:0::1]" becomes "[::1]".
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return std::unexpected(UrlError::ipv6_unclosed);
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(address.error());
        return serialize_ipv6(*address);
    }
    // An opaque host is not lower-cased or decoded. After the forbidden-code-point check, only C0
    // controls and non-ASCII bytes are percent-encoded.
    if (is_opaque) {
        for (char c : input) {
            if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
                return std::unexpected(UrlError::host_invalid_code_point);
            }
        }
        return percent_encode(input, EncodeSet::c0_control);
    }
    // Most hosts are plain ASCII names without escapes: one pass checks and lower-cases them, which is all that
    // domain to ASCII does to such a name.
    std::string lowered(input);
    bool plain = true;
    bool forbidden = false;
    for (char& c : lowered) {
        const auto byte = static_cast<unsigned char>(c);
        // A '%' or a non-ASCII byte needs decoding or IDNA. The fast path is then abandoned and
        // `lowered` is discarded.
        if (byte == '%' || byte >= 0x80) {
            plain = false;
            break;
        }
        // A forbidden byte is only noted here. The loop keeps going, because a later '%' or
        // non-ASCII byte sends the host down the full path, which checks for forbidden code points
        // itself.
        forbidden = forbidden || is_forbidden_domain_code_point(byte);
        c = ascii_lower(c);
    }
    if (plain) {
        if (forbidden) return std::unexpected(UrlError::domain_invalid_code_point);
        if (lowered.empty()) return std::unexpected(UrlError::domain_to_ascii);
        if (ends_in_a_number(lowered)) return parse_ipv4(lowered);
        return lowered;
    }
    // Percent-escapes are decoded first and ill-formed UTF-8 is replaced afterwards. So "%41" is
    // seen as 'A' and lower-cased like any other letter.
    const std::string domain = to_well_formed_utf8(percent_decode(input));
    // Forbidden code points are refused before IDNA: IDNA keeps every ASCII code point but upper-case letters as
    // it is, so this refuses only what the check of its result would refuse, and the ASCII fallback needs it.
    if (has_forbidden_domain_code_point(domain)) return std::unexpected(UrlError::domain_invalid_code_point);
    auto ascii_domain = domain_to_ascii(domain);
    if (!ascii_domain) return ascii_domain;
    // The IDNA output is checked again before use, then given the same IPv4 treatment as the fast
    // path.
    if (has_forbidden_domain_code_point(*ascii_domain)) return std::unexpected(UrlError::domain_invalid_code_point);
    if (ends_in_a_number(*ascii_domain)) return parse_ipv4(*ascii_domain);
    return ascii_domain;
}

}  // namespace lanternwell::web
