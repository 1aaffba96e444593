// Addresses reach the URL parser from pages (the caller's location, link targets) and from the access rules.
// Input: "address\nbase"; without a line break there is no base. Whatever parses must serialize to an address
// that parses again to the same serialization, as the URL standard requires.
#include <cstdlib>

#include "fuzz/fuzz_input.hpp"
#include "web/url.hpp"

using lanternwell::web::Url;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, base] = lanternwell::fuzz::split_line(lanternwell::fuzz::as_text(data, size));
    const auto url = Url::parse(input, base);
    if (!url) {
        (void)lanternwell::web::url_error_name(url.error());
        return 0;
    }
    const std::string href = url->href();
    const std::string parts = url->origin() + url->protocol() + url->username() + url->password() + url->host() +
                              url->hostname() + url->port() + url->pathname() + url->search() + url->hash();
    (void)parts;
    const auto again = Url::parse(href);
    if (!again || again->href() != href) std::abort();
    return 0;
}
