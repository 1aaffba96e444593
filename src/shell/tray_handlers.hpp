#pragma once

#include <string_view>

#include "platform/app.hpp"
#include "platform/tray.hpp"

namespace lanternwell::shell {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Brings the main window to the front: show, unminimize and focus, in that order, each failure ignored.
void show_main_window(platform::App& app);

void handle_tray_menu_event(platform::App& app, platform::MenuEvent event);

// Only the release of a left click acts; every other mouse action on the icon is left to the tray service.
void handle_tray_icon_event(platform::TrayIcon& tray, platform::TrayIconEvent event);

}  // namespace lanternwell::shell
