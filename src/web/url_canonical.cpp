#include "web/url_encoding.hpp"
#include "web/url_host.hpp"
#include "web/url_parser.hpp"

namespace lanternwell::web {

// Each canonicalization runs the URL parser on a dummy https URL, so a pattern's literal text is compared in the
// same form in which the parser hands over the components of a web page's address.

base::Result<std::string, UrlError> UrlParser::canonical_protocol(std::string_view value) {
    if (value.empty()) return std::string();
    // A plain scheme only needs lower-casing; anything else goes through the parser to be judged.
    bool plain = is_ascii_alpha(value[0]);
    for (char c : value) plain = plain && (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.');
    if (plain) {
        std::string scheme(value);
        for (char& c : scheme) c = ascii_lower(c);
        return scheme;
    }
    Url url;
    auto result = run(std::string(value) + "://dummy.test", nullptr, url, std::nullopt);
    if (!result) return std::unexpected(result.error());
    return url.m_scheme;
}

std::string UrlParser::canonical_username(std::string_view value) { return percent_encode(value, EncodeSet::userinfo); }
std::string UrlParser::canonical_password(std::string_view value) { return percent_encode(value, EncodeSet::userinfo); }

namespace {

// Text that every state of the parser passes through unchanged and that ends no host or path segment.
bool is_plain_name(std::string_view value) {
    for (char c : value) {
        if (!is_ascii_alphanumeric(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

bool is_plain_path(std::string_view value) {
    for (char c : value) {
        if (!is_ascii_alphanumeric(c) && c != '-' && c != '_' && c != '~' && c != '/') return false;
    }
    return true;
}

}  // namespace

base::Result<std::string, UrlError> UrlParser::canonical_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    // Such a name reaches the host parser whole, as the parser's hostname state would hand it over.
    if (is_plain_name(value)) return parse_host(value, false);
    Url url;
    url.m_scheme = "https";
    auto result = run(value, nullptr, url, UrlState::hostname);
    if (!result) return std::unexpected(result.error());
    return url.m_host.value_or(std::string());
}

base::Result<std::string, UrlError> UrlParser::canonical_port(std::string_view value, std::string_view protocol) {
    if (value.empty()) return std::string();
    // Unlike the other components, the port is not read against an https dummy: that would drop 443 from
    // patterns of every scheme. The caller drops a special scheme's own default port.
    Url url;
    url.m_scheme = std::string(protocol);
    auto result = run(value, nullptr, url, UrlState::port);
    if (!result) return std::unexpected(result.error());
    return url.m_port ? std::to_string(*url.m_port) : std::string();
}

std::string UrlParser::canonical_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    const bool leading_slash = value.front() == '/';
    // Without dots, escapes or characters to encode, every segment is kept as it is.
    if (leading_slash && is_plain_path(value)) return std::string(value);
    std::string modified = leading_slash ? std::string() : std::string("/-");
    modified += value;
    Url url;
    url.m_scheme = "https";
    (void)run(modified, nullptr, url, UrlState::path_start);
    std::string result = url.pathname();
    return leading_slash ? result : result.substr(std::min<std::size_t>(2, result.size()));
}

std::string UrlParser::canonical_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    Url url;
    url.m_opaque_path = std::string();
    (void)run(value, nullptr, url, UrlState::opaque_path);
    return *url.m_opaque_path;
}

std::string UrlParser::canonical_search(std::string_view value) {
    if (value.empty()) return std::string();
    Url url;
    url.m_scheme = "https";
    url.m_query = std::string();
    (void)run(value, nullptr, url, UrlState::query);
    return *url.m_query;
}

std::string UrlParser::canonical_hash(std::string_view value) {
    if (value.empty()) return std::string();
    Url url;
    url.m_fragment = std::string();
    (void)run(value, nullptr, url, UrlState::fragment);
    return *url.m_fragment;
}

}  // namespace lanternwell::web
