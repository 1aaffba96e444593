// SemVer texts come from the configuration record and from version answers. Anything that parses must print
// back as exactly the text it came from, since the parser accepts only the one canonical form.
#include <cstdlib>

#include "base/semver.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = lanternwell::fuzz::as_text(data, size);
    const auto version = lanternwell::SemVer::parse(text);
    if (!version) return 0;
    const std::string printed = version->to_string();
    if (printed != text) std::abort();
    const auto again = lanternwell::SemVer::parse(printed);
    if (!again || !(*again == *version)) std::abort();
    return 0;
}
