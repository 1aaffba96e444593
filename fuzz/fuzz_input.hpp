#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace lanternwell::fuzz {

// The fuzzer's bytes as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits a text at its first line break: targets that take two texts read them as "first\nsecond". The second
// is empty when there is no line break.
inline std::pair<std::string_view, std::string_view> split_line(std::string_view text) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) return {text, {}};
    return {text.substr(0, newline), text.substr(newline + 1)};
}

}  // namespace lanternwell::fuzz
