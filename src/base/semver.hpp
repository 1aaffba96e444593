#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lanternwell {

// A semantic version (SemVer 2.0.0).
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // pre-release identifiers joined by ".", empty when none
    std::string build;  // build metadata, empty when none

    // Rejects anything that is not exactly major.minor.patch[-pre][+build] as SemVer 2.0.0 defines it.
    static base::Result<SemVer> parse(std::string_view text);
    std::string to_string() const;
    bool operator==(const SemVer&) const = default;
};

}  // namespace lanternwell
