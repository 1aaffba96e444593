/*
 * Parses URL text into a record through UrlParser and serializes that record back through the URL
 * standard's getters. parse reads a non-empty base on its own first, then runs the parser over the
 * input against it, and the parser fills the record's fields directly. href and the getters
 * rebuild text from those fields, and href, origin and search reuse host() and pathname().
 */
#include "web/url.hpp"

#include "web/url_parser.hpp"

namespace lanternwell::web {

// A base that does not parse reports invalid_base rather than its own error; an empty base means
// there is no base at all.
base::Result<Url, UrlError> Url::parse(std::string_view input, std::string_view base) {
    std::optional<Url> base_url;
    if (!base.empty()) {
        auto parsed = parse(base);
        if (!parsed) return std::unexpected(UrlError::invalid_base);
        base_url = std::move(*parsed);
    }
    Url url;
    // No state override is given, so the parser starts from its initial state and fills url in
    // place.
    auto result = UrlParser::run(input, base_url ? &*base_url : nullptr, url, std::nullopt);
    if (!result) return std::unexpected(result.error());
    return url;
}

bool Url::is_special() const { return UrlParser::is_special_scheme(m_scheme); }

std::string Url::href() const {
    std::string out = m_scheme;
    out.push_back(':');
    if (m_host) {
        out += "//";
        // Credentials are written only when one of them is non-empty, and the colon only with a
        // password, so username "a" with an empty password gives "a@".
        if (!m_username.empty() || !m_password.empty()) {
            out += m_username;
            if (!m_password.empty()) {
                out.push_back(':');
                out += m_password;
            }
            out.push_back('@');
        }
        out += *m_host;
        if (m_port) {
            out.push_back(':');
            out += std::to_string(*m_port);
        }
    } else if (!m_opaque_path && m_path.size() > 1 && m_path[0].empty()) {
        // Without this, a path that starts with an empty segment would read back as a host.
        out += "/.";
    }
    // Serves both opaque and segmented paths.
    out += pathname();
    if (m_query) {
        out.push_back('?');
        out += *m_query;
    }
    if (m_fragment) {
        out.push_back('#');
        out += *m_fragment;
    }
    return out;
}

std::string Url::origin() const {
    if (m_scheme == "blob") {
        if (m_opaque_path || !m_path.empty()) {
            auto inner = parse(pathname());
            if (inner && (inner->m_scheme == "http" || inner->m_scheme == "https")) return inner->origin();
        }
        return "null";
    }
    if (m_scheme == "http" || m_scheme == "https" || m_scheme == "ws" || m_scheme == "wss" || m_scheme == "ftp") {
        // host() adds the port only when one is stored.
        return m_scheme + "://" + host();
    }
    return "null";
}

std::string Url::protocol() const { return m_scheme + ":"; }
std::string Url::username() const { return m_username; }
std::string Url::password() const { return m_password; }

std::string Url::host() const {
    if (!m_host) return {};
    if (!m_port) return *m_host;
    return *m_host + ":" + std::to_string(*m_port);
}

std::string Url::hostname() const { return m_host.value_or(std::string()); }
std::string Url::port() const { return m_port ? std::to_string(*m_port) : std::string(); }

std::string Url::pathname() const {
    // Each segment is prefixed with '/', so ["a", ""] gives "/a/" and an empty list gives "".
    if (m_opaque_path) return *m_opaque_path;
    std::string out;
    for (const auto& segment : m_path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

// A present but empty query reads as "" here, while href still writes its "?".
std::string Url::search() const { return m_query && !m_query->empty() ? "?" + *m_query : std::string(); }
std::string Url::hash() const { return m_fragment && !m_fragment->empty() ? "#" + *m_fragment : std::string(); }

}  // namespace lanternwell::web
