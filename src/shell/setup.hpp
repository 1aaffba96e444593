#pragma once

#include <array>
#include <string_view>

#include "platform/app.hpp"
#include "platform/window.hpp"

namespace lanternwell::shell {

inline constexpr std::string_view WINDOW_TITLE = "Lanternwell";
inline constexpr std::string_view TRAY_TOOLTIP = "Lanternwell";
inline constexpr std::string_view MAIN_TRAY_ID = "main-tray";

struct TrayMenuEntry {
    std::string_view id;
    std::string_view text;
};

// The tray menu, in its order. The key combination in the study text is only text: the page handles it.
inline constexpr std::array<TrayMenuEntry, 4> TRAY_MENU{{
    {"open", "Open Lanternwell"},
    {"remind", "Send a study reminder"},
    {"study", "Toggle study mode (Ctrl+Shift+F)"},
    {"quit", "Quit"},
}};

// The application's set-up step, called once on the main thread when the event loop is ready: the main window
// on the course's address with its page scripts, close-to-hide, and the tray icon with its menu.
platform::Result<void> setup_app(platform::App& app);

// The main window's event handler; `window` is the handle it holds on the main window.
void handle_main_window_event(platform::Window& window, platform::WindowEvent& event);

}  // namespace lanternwell::shell
