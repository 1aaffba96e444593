// Decoding of page calls and classification of their origin. Nothing here trusts the page: the body is the
// page's own text, the address comes from the relay in the isolated script world.
#include "platform/gtk/bridge_request.hpp"

namespace lanternwell::platform::gtk {

Result<BridgeCall> decode_bridge_call(std::string_view body) {
    if (body.size() > MAX_CALL_BYTES) return fail("invalid call: larger than 1 MiB");
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return fail("invalid call: not JSON");
    if (!parsed.is_object()) return fail("invalid call: not an object");
    const auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string()) return fail("invalid call: cmd must be a string");
    BridgeCall call;
    call.cmd = cmd->get<std::string>();
    if (const auto args = parsed.find("args"); args != parsed.end()) {
        if (!args->is_object()) return fail("invalid call: args must be an object");
        call.args = std::move(*args);
    }
    return call;
}

config::PageOrigin classify_origin(std::string_view page_url) {
    // The relay reads location.href, which the browser serializes with the scheme and host in lower case and
    // a path that begins with "/", so the local origin is recognised by its exact prefix. Anything else,
    // including another host under our scheme, is a remote page.
    const std::string prefix = std::string(LOCAL_ORIGIN) + "/";
    if (page_url.starts_with(prefix)) return config::PageOrigin::local();
    return config::PageOrigin::remote(std::string(page_url));
}

}  // namespace lanternwell::platform::gtk
