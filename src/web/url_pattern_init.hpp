#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanternwell::web::pattern {

// The components a constructor string spells out; a component it leaves out is absent.
struct PatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash, base_url;
};

PatternInit parse_constructor_string(std::string_view input);

}  // namespace lanternwell::web::pattern
