#include "shell/sign_in_bridge.hpp"

#include <cstddef>
#include <cstdint>

#include "base/fatal.hpp"
#include "shell/page_scripts.hpp"
#include "web/utf8.hpp"

namespace lanternwell::shell {
namespace {

// The insertion points of the sign-in template. Each holds a backslash, which the build refuses in every client
// setting, so no value written in can ever contain a marker.
constexpr std::string_view CLIENT_ID_MARKER = "@@LW\\CLIENT_ID@@";
constexpr std::string_view CLIENT_SECRET_MARKER = "@@LW\\CLIENT_SECRET@@";

// The Unicode White_Space property plus the byte-order mark, which a copied secret often carries.
bool is_trimmed_code_point(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// The code point that ends exactly at `end`, if the bytes before it form one; ill-formed bytes are never taken
// for white space.
web::Utf8Step decode_before(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const std::size_t start = end - length;
        if ((static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) continue;
        const web::Utf8Step step = web::next_utf8(text, start);
        if (step.valid && step.length == length) return step;
        break;
    }
    return {};
}

}  // namespace

std::string_view trim_secret(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const web::Utf8Step step = web::next_utf8(text.substr(0, end), begin);
        if (!step.valid || !is_trimmed_code_point(step.code_point)) break;
        begin += step.length;
    }
    while (end > begin) {
        const web::Utf8Step step = decode_before(text.substr(begin), end - begin);
        if (!step.valid || !is_trimmed_code_point(step.code_point)) break;
        end -= step.length;
    }
    return text.substr(begin, end - begin);
}

std::string fill_sign_in_script(std::string_view client_id, std::string_view client_secret) {
    const std::string_view tmpl = SIGN_IN_SCRIPT;
    const std::size_t id_at = tmpl.find(CLIENT_ID_MARKER);
    const std::size_t secret_at = tmpl.find(CLIENT_SECRET_MARKER);
    if (id_at == std::string_view::npos || secret_at == std::string_view::npos || secret_at < id_at) {
        raise_fatal("the built-in sign-in script lacks its insertion points");
    }
    // One pass over the template, so a value is never searched for the other marker.
    std::string filled;
    filled.reserve(tmpl.size() + client_id.size() + client_secret.size());
    filled.append(tmpl.substr(0, id_at));
    filled.append(client_id);
    const std::size_t after_id = id_at + CLIENT_ID_MARKER.size();
    filled.append(tmpl.substr(after_id, secret_at - after_id));
    filled.append(client_secret);
    filled.append(tmpl.substr(secret_at + CLIENT_SECRET_MARKER.size()));
    return filled;
}

}  // namespace lanternwell::shell
