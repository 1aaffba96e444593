// Every bridge call is a page's own text, and the caller's address comes with it. Input: "address\nbody". The
// decoded arguments are serialized the way answers are written back into pages, and that text must read back
// as the same arguments. Calls of the event service go on to the event bus, with a listener of the called event
// in another web view, so that emitted payloads are delivered as scripts: those must be plain ASCII.
#include <cstdlib>

#include "fuzz/fuzz_input.hpp"
#include "host/bridge_request.hpp"
#include "host/event_bus.hpp"
#include "tests/unit/host/stub_app.hpp"

namespace host = lanternwell::host;
using lanternwell::platform::Invocation;
using lanternwell::platform::Responder;

namespace {

constexpr std::string_view EVENT_PREFIX = "plugin:event|";

void check(bool ok) {
    if (!ok) std::abort();
}

void run_event_call(host::BridgeCall call) {
    host::EventBus bus([](const std::string&, std::string script) {
        for (const char c : script) check(static_cast<unsigned char>(c) < 0x80);
    });
    host::StubApp app;
    if (const auto event = call.args.find("event"); event != call.args.end() && event->is_string()) {
        Invocation listen{.command = "listen", .args = {{"event", *event}}, .webview_label = "other"};
        bus.invoke(app, listen);
    }
    bool answered = false;
    Invocation invocation{
        .command = call.cmd.substr(EVENT_PREFIX.size()),
        .args = std::move(call.args),
        .webview_label = "main",
        .respond = Responder([&](bool, nlohmann::json) { answered = true; }),
    };
    // A command the bus takes is always answered.
    if (bus.invoke(app, invocation)) check(answered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [address, body] = lanternwell::fuzz::split_line(lanternwell::fuzz::as_text(data, size));
    const auto origin = host::classify_origin(address);
    check(origin.is_local == host::is_local_address(address));
    check(origin.is_local || origin.url == address);

    auto call = host::decode_bridge_call(body);
    if (!call) return 0;
    check(call->args.is_object());
    const std::string text = call->args.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    const auto again = nlohmann::json::parse(text, nullptr, false);
    check(!again.is_discarded() && again == call->args);
    if (call->cmd.starts_with(EVENT_PREFIX)) run_event_call(std::move(*call));
    return 0;
}
