/*
 * Maps each UrlError value to the hyphenated validation-error name used by the URL standard, so
 * that a failure can be reported by its standard name.
 */
#include "web/url.hpp"

namespace lanternwell::web {

// Each enumerator has its own case and returns a string literal, so the returned view stays valid
// for the whole program.
std::string_view url_error_name(UrlError error) {
    switch (error) {
        case UrlError::missing_scheme_non_relative_url: return "missing-scheme-non-relative-URL";
        case UrlError::invalid_url_unit: return "invalid-URL-unit";
        case UrlError::host_missing: return "host-missing";
        case UrlError::host_invalid_code_point: return "host-invalid-code-point";
        case UrlError::domain_to_ascii: return "domain-to-ASCII";
        case UrlError::domain_invalid_code_point: return "domain-invalid-code-point";
        case UrlError::ipv4_too_many_parts: return "IPv4-too-many-parts";
        case UrlError::ipv4_non_numeric_part: return "IPv4-non-numeric-part";
        case UrlError::ipv4_out_of_range_part: return "IPv4-out-of-range-part";
        case UrlError::ipv6_unclosed: return "IPv6-unclosed";
        case UrlError::ipv6_invalid_compression: return "IPv6-invalid-compression";
        case UrlError::ipv6_too_many_pieces: return "IPv6-too-many-pieces";
        case UrlError::ipv6_multiple_compression: return "IPv6-multiple-compression";
        case UrlError::ipv6_invalid_code_point: return "IPv6-invalid-code-point";
        case UrlError::ipv6_too_few_pieces: return "IPv6-too-few-pieces";
        case UrlError::ipv4_in_ipv6_too_many_pieces: return "IPv4-in-IPv6-too-many-pieces";
        case UrlError::ipv4_in_ipv6_invalid_code_point: return "IPv4-in-IPv6-invalid-code-point";
        case UrlError::ipv4_in_ipv6_out_of_range_part: return "IPv4-in-IPv6-out-of-range-part";
        case UrlError::ipv4_in_ipv6_too_few_parts: return "IPv4-in-IPv6-too-few-parts";
        case UrlError::port_out_of_range: return "port-out-of-range";
        case UrlError::port_invalid: return "port-invalid";
        case UrlError::invalid_base: return "invalid-base";
    }
    // Only a value outside the listed enumerators, such as one cast from an integer, reaches this
    // line. Because the switch has no default label, compilers that check switch coverage can warn
    // about an enumerator left unmapped.
    return "invalid-URL";
}

}  // namespace lanternwell::web
