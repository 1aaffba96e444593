#pragma once

#include <memory>
#include <vector>

#include "platform/app.hpp"
#include "platform/tray.hpp"

namespace lanternwell::platform::gtk {

// The tray service: a StatusNotifierItem with its com.canonical.dbusmenu menu (host/tray_menu.hpp), exported on
// the session bus.
// Handlers in the config are called on the main thread through run_guarded().
Result<std::shared_ptr<TrayIcon>> make_tray_icon(App& app, TrayIconConfig config);

}  // namespace lanternwell::platform::gtk
