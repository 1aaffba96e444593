/*
 * Writes a fatal message to the error stream and flushes it before throwing it.
 */
#include "base/fatal.hpp"

#include <cstdio>

namespace lanternwell {

void raise_fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    throw FatalError(message);
}

}  // namespace lanternwell
