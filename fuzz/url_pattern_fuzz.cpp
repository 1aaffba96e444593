// URL patterns come from the access rules, addresses from pages. Input: "pattern\naddress\nbase"; the base is
// the pattern's base URL and may be missing. A pattern that parses is tested and executed against the address.
#include <cstdlib>

#include "fuzz/fuzz_input.hpp"
#include "web/url_pattern.hpp"

using lanternwell::web::UrlPattern;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [pattern_text, rest] = lanternwell::fuzz::split_line(lanternwell::fuzz::as_text(data, size));
    const auto [address, base] = lanternwell::fuzz::split_line(rest);
    const auto pattern = UrlPattern::parse(pattern_text, base);
    if (!pattern) return 0;
    const std::string components = pattern->protocol() + pattern->username() + pattern->password() +
                                   pattern->hostname() + pattern->port() + pattern->pathname() + pattern->search() +
                                   pattern->hash();
    (void)components;
    const bool tested = pattern->test(address);
    const auto result = pattern->exec(address);
    // exec gives a result exactly when test passes.
    if (tested != result.has_value()) std::abort();
    return 0;
}
