#pragma once

#include <memory>
#include <string>

#include "platform/plugins.hpp"

namespace lanternwell::host {

// The host's own services that the pages' interfaces call: "window" (commands and read-only queries of the
// calling page's own window) and "app" (name, version, identifier, and the web engine's version as the host
// version).
std::unique_ptr<platform::Plugin> make_window_commands();
std::unique_ptr<platform::Plugin> make_app_commands(std::string host_version);

}  // namespace lanternwell::host
