#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/url.hpp"

namespace lanternwell::web {

// The states of the basic URL parser; a state override starts (and ends) the parser in one of them, which is
// how setters and URL Pattern's canonicalization change one component of a URL.
enum class UrlState {
    scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative, relative_slash,
    special_authority_slashes, special_authority_ignore_slashes, authority, host, hostname, port, file,
    file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

// The basic URL parser, and the component canonicalizations that URL Pattern builds on it.
class UrlParser {
public:
    static base::Result<void, UrlError> run(std::string_view input, const Url* base, Url& url,
                                            std::optional<UrlState> state_override);

    static base::Result<std::string, UrlError> canonical_protocol(std::string_view value);
    static std::string canonical_username(std::string_view value);
    static std::string canonical_password(std::string_view value);
    static base::Result<std::string, UrlError> canonical_hostname(std::string_view value);
    static base::Result<std::string, UrlError> canonical_port(std::string_view value, std::string_view protocol);
    static std::string canonical_pathname(std::string_view value);
    static std::string canonical_opaque_pathname(std::string_view value);
    static std::string canonical_search(std::string_view value);
    static std::string canonical_hash(std::string_view value);

    static std::optional<std::uint16_t> default_port(std::string_view scheme);
    static bool is_special_scheme(std::string_view scheme);
};

}  // namespace lanternwell::web
