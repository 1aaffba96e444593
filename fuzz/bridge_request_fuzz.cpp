// Every bridge call is a page's own text, and the caller's address comes with it. Input: "address\nbody". The
// decoded arguments are serialized the way answers and event payloads are written back into pages, and that
// text must read back as the same arguments.
#include <cstdlib>

#include "fuzz/fuzz_input.hpp"
#include "platform/gtk/bridge_request.hpp"

namespace gtk = lanternwell::platform::gtk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [address, body] = lanternwell::fuzz::split_line(lanternwell::fuzz::as_text(data, size));
    const auto origin = gtk::classify_origin(address);
    if (origin.is_local != gtk::is_local_address(address)) std::abort();
    if (!origin.is_local && origin.url != address) std::abort();

    const auto call = gtk::decode_bridge_call(body);
    if (!call) return 0;
    if (!call->args.is_object()) std::abort();
    const std::string text = call->args.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    const auto again = nlohmann::json::parse(text, nullptr, false);
    if (again.is_discarded() || again != call->args) std::abort();
    return 0;
}
