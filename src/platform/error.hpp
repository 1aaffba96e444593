#pragma once

#include <expected>
#include <string>

namespace lanternwell::platform {

// A failure of a platform operation, with a text for whoever reports it.
struct Error {
    std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace lanternwell::platform
