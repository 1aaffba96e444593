#pragma once

#include <stdexcept>
#include <string>

namespace lanternwell {

// An unrecoverable failure. Its message is already on the error stream when it is thrown; the process entry
// turns it into exit code 101.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `message` as one line to the error stream, then throws FatalError with it.
[[noreturn]] void raise_fatal(const std::string& message);

}  // namespace lanternwell
