#pragma once

#include <string_view>

#include "config/built_in_context.hpp"

namespace lanternwell::host {

// The relay of the page-to-native bridge: it runs in the bridge's isolated script world, takes the page's calls
// and adds the calling document's own address.
extern const std::string_view RELAY_SCRIPT;

// The host's page interfaces in the order they are injected: the global page interface, the log interface, the
// notification interface. The configuration record carries them when the global page interface is on.
config::PageApiScripts page_api_scripts();

}  // namespace lanternwell::host
