/*
 * Implements unpadded base64url encoding and decoding, random tokens and the PKCE S256 challenge.
 * One ALPHABET table serves both directions: encoding indexes it by a 6-bit value, and decoding
 * looks each character up in it. random_token and s256_challenge both end in base64url_encode, so
 * verifiers and challenges share the same unpadded form.
 */
#include "host/signin/oauth_pkce.hpp"

#include <cstdint>

#include "host/signin/sha256.hpp"
#include "platform/random.hpp"

namespace lanternwell::host::oauth {
namespace {

// A character's position in this table is its 6-bit value, so '-' is 62 and '_' is 63.
constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Anything not in the table gives -1, including '+', '/' and a '=' inside the text.
int alphabet_index(char c) {
    const auto at = ALPHABET.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
    std::string out;
    // This reserves exactly the unpadded length: 32 bytes give (128 + 2) / 3 = 43 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        out += ALPHABET[(n >> 6) & 63];
        out += ALPHABET[n & 63];
    }
    // A leftover single byte yields 2 characters and a leftover pair yields 3. No '=' is appended.
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        if (rest == 2) out += ALPHABET[(n >> 6) & 63];
    }
    return out;
}

Result<std::string> base64url_decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A length of 1 modulo 4 leaves a final character worth only 6 bits, which is less than one
    // byte.
    if (text.size() % 4 == 1) return fail("not base64url: impossible length");
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = alphabet_index(c);
        if (value < 0) return fail("not base64url: a character outside the alphabet");
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        // Each character adds 6 bits, and a byte is emitted once 8 are held. For example, 43
        // characters give 258 bits, which is 32 bytes with 2 bits left unused.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

Result<std::string> random_token(std::size_t bytes) {
    auto random = platform::random_bytes(bytes);
    if (!random) return std::unexpected(std::move(random.error()));
    return base64url_encode(*random);
}

std::string s256_challenge(std::string_view verifier) {
    const auto digest = sha256(verifier);
    return base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace lanternwell::host::oauth
