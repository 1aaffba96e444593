#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/access_authority.hpp"
#include "platform/error.hpp"

namespace lanternwell::host {

using platform::Result;
using platform::fail;


// The scheme and host under which the web-view host serves the program's embedded pages.
inline constexpr std::string_view LOCAL_SCHEME = "lwapp";
inline constexpr std::string_view LOCAL_ORIGIN = "lwapp://localhost";

// The largest call body a page may send; anything larger is refused before it is parsed.
inline constexpr std::size_t MAX_CALL_BYTES = 1024 * 1024;

// One call as the page sent it: the command text and its argument object.
struct BridgeCall {
    std::string cmd;
    nlohmann::json args = nlohmann::json::object();
};

// Reads the JSON text {"cmd": string, "args": object}; a missing "args" is an empty object.
Result<BridgeCall> decode_bridge_call(std::string_view body);

// Whether an address lies under our local origin: the origin itself, or the origin followed by a path, query
// or fragment. The scheme handler serves exactly these addresses, and pages at exactly these are local callers.
bool is_local_address(std::string_view url);

// Where a call comes from, judged by the address that the relay read in the calling document: a page of our
// local origin, or any other page with its full address.
config::PageOrigin classify_origin(std::string_view page_url);

}  // namespace lanternwell::host
