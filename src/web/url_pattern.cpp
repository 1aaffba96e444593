/*
 * Compiles a URL Pattern constructor string into eight compiled components, then tests or executes
 * URLs against them. parse tokenizes the string into a PatternInit and fills the gaps from the
 * optional base URL. Any component still missing becomes "*", and a default port is dropped. Each
 * component is then compiled with its own canonicalizing callback into the Impl array, indexed by
 * ComponentIndex. test walks that array in order and skips lone wildcards. exec parses the URL
 * into UrlValues, runs every component and maps captured groups to their names. Copies deep-copy
 * the Impl.
 */
#include "web/url_pattern.hpp"

#include <array>

#include "web/url.hpp"
#include "web/url_parser.hpp"
#include "web/url_pattern_component.hpp"
#include "web/url_pattern_init.hpp"
#include "web/url_pattern_tokenizer.hpp"

namespace lanternwell::web {

using pattern::Component;
using pattern::matches_special_scheme;
using pattern::PatternError;
using pattern::PatternInit;

namespace {

// This order is shared by the Impl array, the switch in test, the values array in read_url_values
// and the slots in exec, so reordering must change all four together; k_count is the array size.
enum ComponentIndex { k_protocol, k_username, k_password, k_hostname, k_port, k_pathname, k_search, k_hash, k_count };

// Turns a UrlParser failure into a thrown PatternError quoting the rejected text; parse catches it
// and returns it as a failed result.
std::string canonical_or_throw(base::Result<std::string, UrlError> value, std::string_view what,
                               std::string_view input) {
    if (!value) {
        throw PatternError("invalid " + std::string(what) + " '" + std::string(input) + "' in pattern: " +
                           std::string(url_error_name(value.error())));
    }
    return std::move(*value);
}

// A pathname counts as absolute when it starts with '/' or with an escaped or grouped slash. For
// example "\\/a" and "{/a}" are absolute, while "a/b" is not and is resolved against the base
// path.
bool is_absolute_pathname(std::string_view input) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    return input.size() >= 2 && (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// A leading '[', possibly escaped or opening a group, selects the IPv6 canonicalization instead of
// the URL hostname parser.
bool is_ipv6_hostname(std::string_view value) {
    return value.size() >= 2 && (value[0] == '[' || ((value[0] == '{' || value[0] == '\\') && value[1] == '['));
}

// Accepts only hex digits, brackets and colons, and lowercases A-F, so "[::AB]" becomes "[::ab]".
// Any other character throws.
std::string canonical_ipv6_hostname(std::string_view value) {
    std::string out;
    for (char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') {
            throw PatternError("invalid IPv6 hostname '" + std::string(value) + "' in pattern");
        }
        out.push_back((c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

std::string strip_prefix(const std::string& value, char c) {
    return !value.empty() && value.front() == c ? value.substr(1) : value;
}

// Components inherited from a base URL are literal text, so pattern syntax in them is escaped.
PatternInit process_init(PatternInit init) {
    PatternInit result;
    std::optional<Url> base;
    if (init.base_url) {
        auto parsed = Url::parse(*init.base_url);
        if (!parsed) throw PatternError("invalid base URL '" + *init.base_url + "': " + std::string(url_error_name(parsed.error())));
        base = std::move(*parsed);
        using pattern::escape_pattern_string;
        // A base component is inherited only while no earlier component is given. Giving a
        // pathname still keeps the base's protocol, host and port, but not its search or hash.
        // Username and password are never inherited.
        const bool keeps_host = !init.protocol && !init.hostname;
        const bool keeps_port = keeps_host && !init.port;
        const bool keeps_path = keeps_port && !init.pathname;
        const bool keeps_search = keeps_path && !init.search;
        if (!init.protocol) result.protocol = escape_pattern_string(base->scheme());
        if (keeps_host) result.hostname = escape_pattern_string(base->hostname());
        if (keeps_port) result.port = escape_pattern_string(base->port());
        if (keeps_path) result.pathname = escape_pattern_string(base->pathname());
        if (keeps_search) result.search = escape_pattern_string(strip_prefix(base->search(), '?'));
        if (keeps_search && !init.hash) result.hash = escape_pattern_string(strip_prefix(base->hash(), '#'));
    }
    if (init.protocol) {
        std::string protocol = std::move(*init.protocol);
        // "https:" becomes "https"; only one trailing colon is removed.
        if (!protocol.empty() && protocol.back() == ':') protocol.pop_back();
        result.protocol = std::move(protocol);
    }
    if (init.username) result.username = std::move(init.username);
    if (init.password) result.password = std::move(init.password);
    if (init.hostname) result.hostname = std::move(init.hostname);
    if (init.port) result.port = std::move(init.port);
    if (init.pathname) {
        result.pathname = std::move(init.pathname);
        // A relative pathname is joined to the base's directory: base path "/a/b" and pattern "c"
        // give "/a/" + "c" = "/a/c". A base path with no '/' leaves the pathname unchanged.
        if (base && !base->has_opaque_path() && !is_absolute_pathname(*result.pathname)) {
            const std::string base_path = pattern::escape_pattern_string(base->pathname());
            const auto slash = base_path.rfind('/');
            if (slash != std::string::npos) result.pathname = base_path.substr(0, slash + 1) + *result.pathname;
        }
    }
    if (init.search) result.search = strip_prefix(*init.search, '?');
    if (init.hash) result.hash = strip_prefix(*init.hash, '#');
    return result;
}

}  // namespace

// Holds one compiled Component per ComponentIndex slot.
struct UrlPattern::Impl {
    std::array<Component, k_count> components;
};

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
UrlPattern::~UrlPattern() = default;
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
// Copying builds a new Impl from the other's components, so each UrlPattern owns its own array.
UrlPattern::UrlPattern(const UrlPattern& other) : m_impl(std::make_unique<Impl>(*other.m_impl)) {}
UrlPattern& UrlPattern::operator=(const UrlPattern& other) {
    if (this != &other) m_impl = std::make_unique<Impl>(*other.m_impl);
    return *this;
}

base::Result<UrlPattern> UrlPattern::parse(std::string_view constructor_string, std::string_view base_url) {
    try {
        PatternInit init = pattern::parse_constructor_string(constructor_string);
        // Without a base URL, the constructor string has to name a protocol, or the pattern is
        // rejected.
        if (base_url.empty() && !init.protocol) {
            return base::fail("pattern '" + std::string(constructor_string) +
                              "' is relative and no base URL was given");
        }
        if (!base_url.empty()) init.base_url = std::string(base_url);
        PatternInit processed = process_init(std::move(init));
        // A component that was neither written nor inherited matches anything.
        for (auto* component : {&processed.protocol, &processed.username, &processed.password, &processed.hostname,
                                &processed.port, &processed.pathname, &processed.search, &processed.hash}) {
            if (!*component) *component = "*";
        }
        // The default port is dropped by value ("https://h:0443" names the default port too), but only where the
        // protocol text itself is a special scheme: the standard compares the pattern's own text, so
        // "HTTPS://h:443" keeps its port, as browsers do.
        const std::string& scheme = *processed.protocol;
        if (UrlParser::is_special_scheme(scheme)) {
            const auto default_port = UrlParser::default_port(scheme);
            const std::string& port = *processed.port;
            // For "0443" the first non-zero digit is at index 1, and "443" is compared with the
            // default port as text. A port made only of zeros leaves digits at npos, so it is
            // kept.
            const auto digits = port.find_first_not_of('0');
            if (default_port && !port.empty() && port.find_first_not_of("0123456789") == std::string::npos &&
                digits != std::string::npos && port.substr(digits) == std::to_string(*default_port)) {
                processed.port = "";
            }
        }

        auto impl = std::make_unique<Impl>();
        auto& c = impl->components;
        using pattern::k_default_options;
        c[k_protocol] = Component::compile(*processed.protocol, [](std::string_view v) {
            return canonical_or_throw(UrlParser::canonical_protocol(v), "protocol", v);
        }, k_default_options);
        // Computed from the compiled protocol, so it has to follow its compilation. A protocol
        // pattern such as "*" or "http{s}?" matches a special scheme, which selects the path
        // canonicalization and options below.
        const bool special = matches_special_scheme(c[k_protocol]);
        c[k_username] = Component::compile(*processed.username, UrlParser::canonical_username, k_default_options);
        c[k_password] = Component::compile(*processed.password, UrlParser::canonical_password, k_default_options);
        // Hostnames like "[::1]" cannot go through the URL hostname parser's canonicalization, so
        // they get the character check above instead.
        if (is_ipv6_hostname(*processed.hostname)) {
            c[k_hostname] = Component::compile(*processed.hostname, canonical_ipv6_hostname, pattern::k_hostname_options);
        } else {
            c[k_hostname] = Component::compile(*processed.hostname, [](std::string_view v) {
                return canonical_or_throw(UrlParser::canonical_hostname(v), "hostname", v);
            }, pattern::k_hostname_options);
        }
        c[k_port] = Component::compile(*processed.port, [](std::string_view v) {
            // The parser's port state would stop quietly at the first non-digit; a pattern must not.
            if (v.find_first_not_of("0123456789") != std::string_view::npos) {
                throw PatternError("invalid port '" + std::string(v) + "' in pattern");
            }
            return canonical_or_throw(UrlParser::canonical_port(v, ""), "port", v);
        }, k_default_options);
        // Special protocols get the hierarchical path canonicalization and the pathname options.
        // Every other protocol gets the opaque-path form with default options.
        if (special) {
            c[k_pathname] = Component::compile(*processed.pathname, UrlParser::canonical_pathname,
                                               pattern::k_pathname_options);
        } else {
            c[k_pathname] = Component::compile(*processed.pathname, UrlParser::canonical_opaque_pathname,
                                               k_default_options);
        }
        c[k_search] = Component::compile(*processed.search, UrlParser::canonical_search, k_default_options);
        c[k_hash] = Component::compile(*processed.hash, UrlParser::canonical_hash, k_default_options);
        return UrlPattern(std::move(impl));
    } catch (const PatternError& error) {
        return base::fail(error.what());
    }
}

namespace {

// The URL's components in the form the pattern's components are compared with; the parsed URL owns the text.
struct UrlValues {
    // Owns the parsed text that the views in values point into for the host, query and fragment.
    Url url;
    // Components that Url returns by value are stored here so the views stay valid.
    std::string username, password, port, pathname;
    std::array<std::string_view, k_count> values;
};

// Fills `v` in place: its views point into its own strings, so it must not be moved afterwards.
bool read_url_values(std::string_view input, UrlValues& v) {
    // Parsed straight into place: the values are read where the parser leaves them.
    if (!UrlParser::run(input, nullptr, v.url, std::nullopt)) return false;
    // A failed parse reports false, and exec turns that into no result rather than an error.
    const Url& u = v.url;
    v.username = u.username();
    v.password = u.password();
    v.port = u.port();
    v.pathname = u.pathname();
    // An absent optional becomes an empty view, so a missing query and an empty one are compared
    // alike.
    auto view = [](const std::optional<std::string>& text) {
        return text ? std::string_view(*text) : std::string_view();
    };
    // Laid out in ComponentIndex order, so values[i] goes with components[i] in exec.
    v.values = {u.scheme(), v.username, v.password, view(u.serialized_host()), v.port,
                v.pathname, view(u.query()), view(u.fragment())};
    return true;
}

}  // namespace

// The URL is parsed without a base, so a relative address fails to parse and simply does not
// match.
bool UrlPattern::test(std::string_view url) const {
    Url parsed;
    if (!UrlParser::run(url, nullptr, parsed, std::nullopt)) return false;
    return test(parsed);
}

bool UrlPattern::test(const Url& url) const {
    // Most components of a pattern are a lone wildcard; only the others need their value, and the username,
    // password, port and path are serialized only then. Components are compared in order, so the cheap scheme
    // and host rule out a foreign address before the path is built.
    std::string scratch;
    for (std::size_t i = 0; i < k_count; ++i) {
        const Component& component = m_impl->components[i];
        if (component.matches_everything()) continue;
        std::string_view value;
        switch (static_cast<ComponentIndex>(i)) {
            case k_protocol: value = url.scheme(); break;
            // scratch is overwritten only on a later iteration, after matches has finished with
            // the view into it.
            case k_username: value = scratch = url.username(); break;
            case k_password: value = scratch = url.password(); break;
            // A URL without a host is compared as the empty text.
            case k_hostname: value = url.serialized_host() ? std::string_view(*url.serialized_host()) : value; break;
            case k_port: value = scratch = url.port(); break;
            case k_pathname: value = scratch = url.pathname(); break;
            case k_search: value = url.query() ? std::string_view(*url.query()) : value; break;
            case k_hash: value = url.fragment() ? std::string_view(*url.fragment()) : value; break;
            case k_count: break;
        }
        if (!component.matches(value)) return false;
    }
    return true;
}

// Unlike test, no component is skipped, because even a lone wildcard captures its value as group
// "0".
std::optional<UrlPatternResult> UrlPattern::exec(std::string_view url) const {
    UrlValues values;
    if (!read_url_values(url, values)) return std::nullopt;
    UrlPatternResult result;
    std::array<UrlPatternComponentResult*, k_count> slots = {&result.protocol, &result.username, &result.password,
                                                             &result.hostname, &result.port, &result.pathname,
                                                             &result.search, &result.hash};
    std::vector<std::optional<std::string>> groups;
    for (std::size_t i = 0; i < k_count; ++i) {
        const Component& component = m_impl->components[i];
        // Component::exec clears groups and fills them in the order of names(), so groups[k]
        // belongs to names()[k]. The first component that fails ends the whole match.
        if (!component.exec(values.values[i], groups)) return std::nullopt;
        slots[i]->input = std::string(values.values[i]);
        for (std::size_t k = 0; k < component.names().size(); ++k) slots[i]->groups[component.names()[k]] = groups[k];
    }
    return result;
}

// Each getter returns the component's regenerated pattern text; a lone wildcard gives "*" and
// plain text gives its escaped, encoded form.
const std::string& UrlPattern::protocol() const { return m_impl->components[k_protocol].pattern_string(); }
const std::string& UrlPattern::username() const { return m_impl->components[k_username].pattern_string(); }
const std::string& UrlPattern::password() const { return m_impl->components[k_password].pattern_string(); }
const std::string& UrlPattern::hostname() const { return m_impl->components[k_hostname].pattern_string(); }
const std::string& UrlPattern::port() const { return m_impl->components[k_port].pattern_string(); }
const std::string& UrlPattern::pathname() const { return m_impl->components[k_pathname].pattern_string(); }
const std::string& UrlPattern::search() const { return m_impl->components[k_search].pattern_string(); }
const std::string& UrlPattern::hash() const { return m_impl->components[k_hash].pattern_string(); }

}  // namespace lanternwell::web
