#pragma once

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lanternwell::test {

// A parameterised case's name from its own input: its position in the table, then the letters and digits of
// the given texts, everything else folded into one underscore. The name stays the same from build to build, so
// a failing case can be named and run again on its own.
inline std::string case_name(std::size_t index, std::initializer_list<std::string_view> parts) {
    constexpr std::size_t MAX_TEXT = 60;
    std::string name = std::to_string(index);
    for (const auto part : parts) {
        name += '_';
        for (const char c : part) {
            if (name.size() >= MAX_TEXT) break;
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name += c;
            } else if (name.back() != '_') {
                name += '_';
            }
        }
    }
    while (name.back() == '_') name.pop_back();
    return name;
}

}  // namespace lanternwell::test
