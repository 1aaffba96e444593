#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace lanternwell::platform::gtk {

class GtkApp;

// The isolated script world of the bridge's relay; page scripts never run in it.
inline constexpr const char* BRIDGE_WORLD = "lanternwell-bridge";
// The script message handler the relay posts to, registered in BRIDGE_WORLD only.
inline constexpr const char* BRIDGE_HANDLER = "lanternwell";

// Registers the bridge's message handler on one web view's content and routes its calls through the app's
// call router under the given labels.
void connect_bridge(WebKitUserContentManager* content, GtkApp& app, std::string window_label,
                    std::string webview_label);

}  // namespace lanternwell::platform::gtk
