// Decoding of page calls and classification of their origin. Nothing here trusts the page: the body is the
// page's own text, the address comes from the relay in the isolated script world.
#include "host/bridge_request.hpp"

#include "base/json_depth.hpp"

namespace lanternwell::host {

Result<BridgeCall> decode_bridge_call(std::string_view body) {
    if (body.size() > MAX_CALL_BYTES) return fail("invalid call: larger than 1 MiB");
    // Judged before parsing: the arguments are copied and the payloads serialized recursively later on.
    if (json_nesting_exceeds(body)) return fail("invalid call: " + std::string(JSON_TOO_DEEP_MESSAGE));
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

bool is_local_address(std::string_view url) {
    if (!url.starts_with(LOCAL_ORIGIN)) return false;
    const auto rest = url.substr(LOCAL_ORIGIN.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

config::PageOrigin classify_origin(std::string_view page_url) {
    // The relay reads location.href, which the browser serializes with the scheme in lower case. Our scheme is
    // not one of the web's special schemes, so an address without a path keeps an empty one ("lwapp://localhost"
    // stays as it is) and the host keeps its letter case; anything but our exact origin, including another host
    // or port under our scheme, is a remote page.
    if (is_local_address(page_url)) return config::PageOrigin::local();
    return config::PageOrigin::remote(std::string(page_url));
}

}  // namespace lanternwell::host
