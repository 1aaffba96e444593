/*
 * Runs the URL standard's basic URL parser as a state machine over the cleaned input and fills a
 * Url in place. A signed pointer walks the input. Each state either consumes a code point or steps
 * the pointer back, so that the next state sees the same code point again. Several states jump
 * ahead to the next delimiter found in a ByteSet instead of looping byte by byte. One shared
 * buffer collects the scheme, credentials, host, port, segment or query until a delimiter ends it.
 * With a state override the same machine serves URL setters: it starts at the given state, treats
 * fewer code points as delimiters, and returns as soon as its one component is set.
 */
#include "web/url_parser.hpp"

#include <cstdint>

#include "web/url_encoding.hpp"
#include "web/url_host.hpp"
#include "web/url_text.hpp"

namespace lanternwell::web {

namespace {

constexpr int k_eof = -1;

// These are the delimiter sets for find_any, which lets the authority, host and path states jump
// straight to the next byte that ends their component. Special schemes add the backslash.
constexpr ByteSet k_authority_ends{"@/?#"};
constexpr ByteSet k_special_authority_ends{"@/?#\\"};
// The host sets include '[' and ']', so each bracket is met one at a time and inside_brackets
// stays correct.
constexpr ByteSet k_host_ends{":/?#[]"};
constexpr ByteSet k_special_host_ends{":/?#[]\\"};
constexpr ByteSet k_segment_ends{"/?#"};
constexpr ByteSet k_special_segment_ends{"/?#\\"};
// Under a state override, '?' and '#' belong to the path, so only slashes end a segment.
constexpr ByteSet k_override_segment_ends{"/"};
constexpr ByteSet k_special_override_segment_ends{"/\\"};

}  // namespace

// Compares the length first, so each scheme needs at most two string comparisons.
bool UrlParser::is_special_scheme(std::string_view scheme) {
    switch (scheme.size()) {
        case 2: return scheme == "ws";
        case 3: return scheme == "wss" || scheme == "ftp";
        case 4: return scheme == "http" || scheme == "file";
        case 5: return scheme == "https";
        default: return false;
    }
}

// Schemes not listed here, file among them, have no default, so no port of theirs is ever dropped
// as a default.
std::optional<std::uint16_t> UrlParser::default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

namespace {

// Removes the last segment. A file URL's lone normalized drive letter such as "C:" is never
// removed, so ".." cannot climb above the drive.
void shorten_path(Url& url, std::vector<std::string>& path) {
    if (url.scheme() == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
}

}  // namespace

// On failure the Url may already be partly written. With an override, some refusals return an
// empty success and leave the Url unchanged.
base::Result<void, UrlError> UrlParser::run(std::string_view raw_input, const Url* base, Url& url,
                                            std::optional<UrlState> state_override) {
    std::string cleaned;
    const std::string_view input = clean_input(raw_input, !state_override.has_value(), cleaned);
    UrlState state = state_override.value_or(UrlState::scheme_start);
    // The buffer never holds more than the input; reserving once spares its regrowth in every state.
    std::string buffer;
    buffer.reserve(input.size());
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    const std::size_t size = input.size();
    // `at` reads past the end as k_eof. `remaining(i)` is the text after position i, and it is
    // empty at or beyond the last byte.
    auto at = [&](std::size_t i) -> int { return i < size ? static_cast<unsigned char>(input[i]) : k_eof; };
    auto remaining = [&](std::size_t i) { return i + 1 <= size ? std::string_view(input).substr(i + 1) : std::string_view(); };

    // Whether the scheme is special is asked at almost every code point, so it is kept beside the scheme.
    bool special = is_special_scheme(url.m_scheme);
    // Every scheme change goes through here, so `special` always matches the current scheme.
    auto set_scheme = [&](std::string scheme) {
        url.m_scheme = std::move(scheme);
        special = is_special_scheme(url.m_scheme);
    };
    auto begin_query = [&] {
        url.m_query = std::string();
        state = UrlState::query;
    };
    auto begin_fragment = [&] {
        url.m_fragment = std::string();
        state = UrlState::fragment;
    };

    // The pointer may step one before the start ("decrease pointer" on the first code point), hence signed.
    for (std::ptrdiff_t p = 0;; ++p) {
        const auto up = static_cast<std::size_t>(p);
        // Each iteration handles one code point. A state that steps p back makes the next state
        // see the same code point. A state that sets p to stop - 1 lands the next iteration on the
        // delimiter.
        const int c = p < 0 ? k_eof : at(up);
        switch (state) {
            case UrlState::scheme_start:
                // The scheme is lower-cased as it is read, so "HTTP:" yields "http".
                if (c != k_eof && is_ascii_alpha(c)) {
                    buffer.push_back(ascii_lower(static_cast<char>(c)));
                    state = UrlState::scheme;
                } else if (!state_override) {
                    state = UrlState::no_scheme;
                    --p;
                } else {
                    return std::unexpected(UrlError::missing_scheme_non_relative_url);
                }
                break;
            case UrlState::scheme:
                if (c != k_eof && (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.')) {
                    buffer.push_back(ascii_lower(static_cast<char>(c)));
                } else if (c == ':') {
                    if (state_override) {
                        // These are the setter rules. Switching between a special and a
                        // non-special scheme is refused. So is turning a URL with credentials or a
                        // port into file, or changing a file URL with an empty host. Each refusal
                        // leaves the URL unchanged and still reports success.
                        if (is_special_scheme(url.m_scheme) != is_special_scheme(buffer)) return {};
                        if ((!url.m_username.empty() || !url.m_password.empty() || url.m_port) && buffer == "file") return {};
                        if (url.m_scheme == "file" && url.m_host && url.m_host->empty()) return {};
                    }
                    set_scheme(buffer);
                    if (state_override) {
                        // After a scheme change, the port is dropped if it now equals the new
                        // default, for example port 443 when http becomes https.
                        if (url.m_port && url.m_port == default_port(url.m_scheme)) url.m_port.reset();
                        return {};
                    }
                    buffer.clear();
                    if (url.m_scheme == "file") {
                        state = UrlState::file;
                    } else if (special && base && base->m_scheme == url.m_scheme) {
                        state = UrlState::special_relative_or_authority;
                    } else if (special) {
                        state = UrlState::special_authority_slashes;
                    } else if (remaining(up).starts_with('/')) {
                        state = UrlState::path_or_authority;
                        ++p;
                    } else {
                        url.m_opaque_path = std::string();
                        state = UrlState::opaque_path;
                    }
                } else if (!state_override) {
                    buffer.clear();
                    state = UrlState::no_scheme;
                    // No ':' ended the scheme, so the text is reread from its first byte as a
                    // relative reference. p becomes 0 after the loop's increment.
                    p = -1;
                } else {
                    return std::unexpected(UrlError::missing_scheme_non_relative_url);
                }
                break;
            case UrlState::no_scheme:
                // Relative input needs a base. A base with an opaque path accepts only a fragment:
                // "#x" against "mailto:a" gives "mailto:a#x".
                if (base == nullptr || (base->m_opaque_path && c != '#')) {
                    return std::unexpected(UrlError::missing_scheme_non_relative_url);
                } else if (base->m_opaque_path && c == '#') {
                    set_scheme(base->m_scheme);
                    url.m_opaque_path = base->m_opaque_path;
                    url.m_query = base->m_query;
                    begin_fragment();
                } else if (base->m_scheme != "file") {
                    state = UrlState::relative;
                    --p;
                } else {
                    state = UrlState::file;
                    --p;
                }
                break;
            case UrlState::special_relative_or_authority:
                if (c == '/' && remaining(up).starts_with('/')) {
                    state = UrlState::special_authority_ignore_slashes;
                    ++p;
                } else {
                    state = UrlState::relative;
                    --p;
                }
                break;
            case UrlState::path_or_authority:
                if (c == '/') {
                    state = UrlState::authority;
                } else {
                    state = UrlState::path;
                    --p;
                }
                break;
            case UrlState::relative:
                set_scheme(base->m_scheme);
                if (c == '/' || (special && c == '\\')) {
                    state = UrlState::relative_slash;
                } else {
                    url.m_username = base->m_username;
                    url.m_password = base->m_password;
                    url.m_host = base->m_host;
                    url.m_port = base->m_port;
                    url.m_path = base->m_path;
                    url.m_query = base->m_query;
                    if (c == '?') {
                        begin_query();
                    } else if (c == '#') {
                        begin_fragment();
                    } else if (c != k_eof) {
                        url.m_query.reset();
                        shorten_path(url, url.m_path);
                        state = UrlState::path;
                        --p;
                    }
                }
                break;
            // A leading slash keeps the base's credentials, host and port but starts a new path. A
            // second slash starts a new authority instead.
            case UrlState::relative_slash:
                if (special && (c == '/' || c == '\\')) {
                    state = UrlState::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = UrlState::authority;
                } else {
                    url.m_username = base->m_username;
                    url.m_password = base->m_password;
                    url.m_host = base->m_host;
                    url.m_port = base->m_port;
                    state = UrlState::path;
                    --p;
                }
                break;
            case UrlState::special_authority_slashes:
                state = UrlState::special_authority_ignore_slashes;
                // The two slashes after a special scheme are optional. When they are absent, the
                // code point is reread, and any further slashes are skipped next.
                if (c == '/' && remaining(up).starts_with('/')) {
                    ++p;
                } else {
                    --p;
                }
                break;
            case UrlState::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = UrlState::authority;
                    --p;
                }
                break;
            case UrlState::authority:
                // At each '@', the buffer so far holds credentials. A second '@' means the earlier
                // one was part of them, so "%40" is put back in front. The first ':' across all of
                // the credentials splits username from password, and any later ones are encoded.
                // "a:b@c" gives username a, password b and host c.
                if (c == '@') {
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        percent_encode_append(password_token_seen ? url.m_password : url.m_username,
                                              std::string_view(&b, 1), EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (c == k_eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) return std::unexpected(UrlError::host_missing);
                    // The pointer rewinds so the host state rereads the text after the last '@'.
                    // With host "h" at index 7 and '/' at index 8, p becomes 6, and the next
                    // iteration reads index 7.
                    p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = UrlState::host;
                } else {
                    // c is not a delimiter here, so the search can start at the current byte.
                    const std::size_t stop = find_any(input, up, special ? k_special_authority_ends : k_authority_ends);
                    buffer.append(input.substr(up, stop - up));
                    p = static_cast<std::ptrdiff_t>(stop) - 1;
                }
                break;
            case UrlState::host:
            case UrlState::hostname:
                // A file URL's host setter is handed to the file host state instead.
                if (state_override && url.m_scheme == "file") {
                    --p;
                    state = UrlState::file_host;
                } else if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return std::unexpected(UrlError::host_missing);
                    // The hostname setter may not carry a port.
                    if (state_override == UrlState::hostname) return std::unexpected(UrlError::port_invalid);
                    auto host = parse_host(buffer, !special);
                    if (!host) return std::unexpected(host.error());
                    url.m_host = std::move(*host);
                    buffer.clear();
                    state = UrlState::port;
                } else if (c == k_eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                    --p;
                    if (special && buffer.empty()) return std::unexpected(UrlError::host_missing);
                    // A setter may not empty the host while credentials or a port are present.
                    if (state_override && buffer.empty() &&
                        (!url.m_username.empty() || !url.m_password.empty() || url.m_port)) {
                        return std::unexpected(UrlError::host_missing);
                    }
                    auto host = parse_host(buffer, !special);
                    if (!host) return std::unexpected(host.error());
                    url.m_host = std::move(*host);
                    buffer.clear();
                    state = UrlState::path_start;
                    // A setter returns as soon as the host is set, leaving the path untouched.
                    if (state_override) return {};
                } else {
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    // The search starts after c, because c may itself be a bracket.
                    const std::size_t stop = find_any(input, up + 1, special ? k_special_host_ends : k_host_ends);
                    buffer.append(input.substr(up, stop - up));
                    p = static_cast<std::ptrdiff_t>(stop) - 1;
                }
                break;
            case UrlState::port:
                // Digits accumulate. Under an override any other code point ends the port, so
                // setting "8080x" stores 8080.
                if (c != k_eof && is_ascii_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (c == k_eof || c == '/' || c == '?' || c == '#' || (special && c == '\\') || state_override) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            // Checking after each digit keeps the value within 32 bits and refuses
                            // "65536" at its last digit.
                            if (port > 65535) return std::unexpected(UrlError::port_out_of_range);
                        }
                        if (default_port(url.m_scheme) == port) {
                            url.m_port.reset();
                        } else {
                            url.m_port = static_cast<std::uint16_t>(port);
                        }
                        buffer.clear();
                        if (state_override) return {};
                    }
                    // A setter that is given no digits fails.
                    if (state_override) return std::unexpected(UrlError::port_invalid);
                    state = UrlState::path_start;
                    --p;
                } else {
                    return std::unexpected(UrlError::port_invalid);
                }
                break;
            case UrlState::file:
                // The file state always empties the host first. A file base then supplies the
                // host, path and query unless the input replaces them.
                if (url.m_scheme != "file") set_scheme("file");
                url.m_host = std::string();
                if (c == '/' || c == '\\') {
                    state = UrlState::file_slash;
                } else if (base && base->m_scheme == "file") {
                    url.m_host = base->m_host;
                    url.m_path = base->m_path;
                    url.m_query = base->m_query;
                    if (c == '?') {
                        begin_query();
                    } else if (c == '#') {
                        begin_fragment();
                    } else if (c != k_eof) {
                        url.m_query.reset();
                        // A relative reference that starts with a drive letter replaces the whole
                        // base path. Otherwise the base's last segment is dropped.
                        if (!starts_with_windows_drive_letter(std::string_view(input).substr(up))) {
                            shorten_path(url, url.m_path);
                        } else {
                            url.m_path.clear();
                        }
                        state = UrlState::path;
                        --p;
                    }
                } else {
                    state = UrlState::path;
                    --p;
                }
                break;
            case UrlState::file_slash:
                if (c == '/' || c == '\\') {
                    state = UrlState::file_host;
                } else {
                    if (base && base->m_scheme == "file") {
                        url.m_host = base->m_host;
                        if (!starts_with_windows_drive_letter(std::string_view(input).substr(up)) &&
                            !base->m_path.empty() && is_normalized_windows_drive_letter(base->m_path[0])) {
                            url.m_path.push_back(base->m_path[0]);
                        }
                    }
                    state = UrlState::path;
                    --p;
                }
                break;
            case UrlState::file_host:
                if (c == k_eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    // A drive letter such as "C:" is not a host. The state moves to path with the
                    // buffer kept, so the drive letter becomes the first segment.
                    if (!state_override && is_windows_drive_letter(buffer)) {
                        state = UrlState::path;
                    } else if (buffer.empty()) {
                        url.m_host = std::string();
                        if (state_override) return {};
                        state = UrlState::path_start;
                    } else {
                        auto host = parse_host(buffer, !special);
                        if (!host) return std::unexpected(host.error());
                        // "localhost" is stored as the empty host.
                        url.m_host = *host == "localhost" ? std::string() : std::move(*host);
                        if (state_override) return {};
                        buffer.clear();
                        state = UrlState::path_start;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;
            case UrlState::path_start:
                // A special URL's path starts after one slash or backslash, which is consumed
                // here. Any other code point is reread in the path state.
                if (special) {
                    state = UrlState::path;
                    if (c != '/' && c != '\\') --p;
                } else if (!state_override && c == '?') {
                    begin_query();
                } else if (!state_override && c == '#') {
                    begin_fragment();
                } else if (c != k_eof) {
                    state = UrlState::path;
                    if (c != '/') --p;
                } else if (state_override && !url.m_host) {
                    url.m_path.emplace_back();
                }
                break;
            case UrlState::path: {
                // This delimiter set matches the end test below, so the jump in the else branch
                // stops exactly where a segment ends.
                const ByteSet& segment_ends = special ? (state_override ? k_special_override_segment_ends : k_special_segment_ends)
                                                      : (state_override ? k_override_segment_ends : k_segment_ends);
                if (c == k_eof || c == '/' || (special && c == '\\') || (!state_override && (c == '?' || c == '#'))) {
                    const bool slash = c == '/' || (special && c == '\\');
                    // ".." drops the previous segment and "." adds nothing. When either is the
                    // last segment, an empty segment is pushed so the path keeps its trailing
                    // slash: "/a/b/.." gives "/a/".
                    if (is_double_dot(buffer)) {
                        shorten_path(url, url.m_path);
                        if (!slash) url.m_path.emplace_back();
                    } else if (is_single_dot(buffer) && !slash) {
                        url.m_path.emplace_back();
                    } else if (!is_single_dot(buffer)) {
                        if (url.m_path.capacity() == 0) url.m_path.reserve(8);
                        // When the first segment of a file path is a drive letter, its second byte
                        // becomes ':', so "C|" is stored as "C:".
                        if (url.m_scheme == "file" && url.m_path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
                        url.m_path.push_back(buffer);
                    }
                    buffer.clear();
                    if (c == '?') {
                        begin_query();
                    } else if (c == '#') {
                        begin_fragment();
                    }
                } else {
                    // The rest of the segment is encoded in one go; the next code point that ends it is handled
                    // by the branch above.
                    const std::size_t stop = find_any(input, up, segment_ends);
                    percent_encode_append(buffer, std::string_view(input).substr(up, stop - up), EncodeSet::path);
                    p = static_cast<std::ptrdiff_t>(stop) - 1;
                }
                break;
            }
            case UrlState::opaque_path:
                if (c == '?') {
                    begin_query();
                } else if (c == '#') {
                    begin_fragment();
                } else if (c == ' ') {
                    const std::string_view rest = remaining(up);
                    *url.m_opaque_path += (rest.starts_with('?') || rest.starts_with('#')) ? "%20" : " ";
                } else if (c != k_eof) {
                    // A whole UTF-8 sequence is encoded at once, and the pointer moves past its
                    // remaining bytes.
                    const std::size_t n = sequence_length(static_cast<unsigned char>(c));
                    percent_encode_append(*url.m_opaque_path, std::string_view(input).substr(up, n), EncodeSet::c0_control);
                    p += static_cast<std::ptrdiff_t>(n) - 1;
                }
                break;
            case UrlState::query:
                // The raw query is collected in the buffer and encoded only when it ends, at '#'
                // or at end of input. Special schemes use the special-query set.
                if ((!state_override && c == '#') || c == k_eof) {
                    // This makes sure a query exists even when it is empty, so a bare "?" yields
                    // an empty query rather than none.
                    if (!url.m_query) url.m_query = std::string();
                    percent_encode_append(*url.m_query, buffer, special ? EncodeSet::special_query : EncodeSet::query);
                    buffer.clear();
                    if (c == '#') {
                        begin_fragment();
                    }
                } else {
                    // Without an override, the query runs to the next '#'. Under one, '#' is query
                    // text and everything to the end is taken.
                    const std::size_t end = state_override ? std::string::npos : input.find('#', up);
                    const std::size_t stop = end == std::string::npos ? size : end;
                    buffer.append(input.substr(up, stop - up));
                    p = static_cast<std::ptrdiff_t>(stop) - 1;
                }
                break;
            case UrlState::fragment:
                if (c != k_eof) {
                    if (!url.m_fragment) url.m_fragment = std::string();
                    // Everything left is fragment text, and a later '#' has no special meaning
                    // here. p then jumps so that the next iteration sees end of input.
                    percent_encode_append(*url.m_fragment, std::string_view(input).substr(up), EncodeSet::fragment);
                    p = static_cast<std::ptrdiff_t>(size) - 1;
                }
                break;
        }
        // The loop ends only after end of input has been handled and the state has left p there. A
        // state that steps back at end of input sees the end again in its new state.
        if (p >= static_cast<std::ptrdiff_t>(size)) break;
    }
    return {};
}

}  // namespace lanternwell::web
