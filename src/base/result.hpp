#pragma once

#include <expected>
#include <string>

namespace lanternwell::base {

// The one error of a fallible call in the portable layers and the platform interfaces: a text for whoever
// reports it.
struct Error {
    std::string message;
};

// URL parsing fails with one of its standard's validation errors, an enumeration that each caller words in its
// own report, so that enumeration is its error value in place of Error; base stays unaware of it.
template <class T = void, class E = Error>
using Result = std::expected<T, E>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace lanternwell::base
