#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lanternwell::web {

// Why a URL did not parse; the names are the URL standard's validation error names.
enum class UrlError {
    missing_scheme_non_relative_url,
    invalid_url_unit,  // a validation error only: the parser never fails with it
    host_missing,
    host_invalid_code_point,
    domain_to_ascii,
    domain_invalid_code_point,
    ipv4_too_many_parts,
    ipv4_non_numeric_part,
    ipv4_out_of_range_part,
    ipv6_unclosed,
    ipv6_invalid_compression,
    ipv6_too_many_pieces,
    ipv6_multiple_compression,
    ipv6_invalid_code_point,
    ipv6_too_few_pieces,
    ipv4_in_ipv6_too_many_pieces,
    ipv4_in_ipv6_invalid_code_point,
    ipv4_in_ipv6_out_of_range_part,
    ipv4_in_ipv6_too_few_parts,
    port_out_of_range,
    port_invalid,
    invalid_base,
};

// "missing-scheme-non-relative-URL", "host-invalid-code-point", ...
std::string_view url_error_name(UrlError error);

// A URL record of the WHATWG URL standard, with the standard's getters.
class Url {
public:
    static base::Result<Url, UrlError> parse(std::string_view input, std::string_view base = {});

    std::string href() const;
    std::string origin() const;
    std::string protocol() const;  // "https:"
    std::string username() const;
    std::string password() const;
    std::string host() const;      // with the port, when there is one
    std::string hostname() const;
    std::string port() const;      // "" for the scheme's default port
    std::string pathname() const;
    std::string search() const;    // "" or "?..."
    std::string hash() const;      // "" or "#..."

    // The record's own parts, for code that builds on the parser.
    const std::string& scheme() const { return m_scheme; }
    const std::optional<std::string>& serialized_host() const { return m_host; }
    std::optional<std::uint16_t> port_number() const { return m_port; }
    bool has_opaque_path() const { return m_opaque_path.has_value(); }
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }
    bool is_special() const;

private:
    friend class UrlParser;
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<std::string> m_host;  // serialized host
    std::optional<std::uint16_t> m_port;
    std::vector<std::string> m_path;
    std::optional<std::string> m_opaque_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

}  // namespace lanternwell::web
