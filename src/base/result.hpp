#pragma once

#include <expected>
#include <string>

namespace lanternwell::base {

// The one error of a fallible call in the portable layers and the platform interfaces: a text for whoever
// reports it. (URL parsing keeps its own enumeration of the standard's validation errors as the value.)
struct Error {
    std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace lanternwell::base
