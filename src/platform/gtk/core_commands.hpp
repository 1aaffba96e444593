#pragma once

#include <memory>

#include "platform/plugins.hpp"

namespace lanternwell::platform::gtk {

class GtkApp;

// The host's own services that the pages' interfaces call: "window" (commands and read-only queries of a
// window) and "app" (name, version, identifier, host version).
std::unique_ptr<Plugin> make_window_commands(GtkApp& app);
std::unique_ptr<Plugin> make_app_commands();

}  // namespace lanternwell::platform::gtk
