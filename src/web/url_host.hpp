#pragma once

#include <string>
#include <string_view>

#include "web/url.hpp"

namespace lanternwell::web {

// The host parser of the URL standard; the result is the host already serialized ("[::1]", "10.0.0.1",
// "xn--bcher-kva.example", or an opaque host for non-special schemes).
base::Result<std::string, UrlError> parse_host(std::string_view input, bool is_opaque);

// Forbidden host code points; opaque hosts may not contain them and URL Pattern's hostname canonicalization
// refuses them too.
bool is_forbidden_host_code_point(unsigned char c);

}  // namespace lanternwell::web
