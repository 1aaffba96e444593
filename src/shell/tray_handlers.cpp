#include "shell/tray_handlers.hpp"

#include <string>
#include <utility>

#include "shell/page_scripts.hpp"
#include "shell/reminders.hpp"

namespace lanternwell::shell {

void show_main_window(platform::App& app) {
    const auto window = app.get_window(MAIN_WINDOW_LABEL);
    if (!window) return;
    // Each command is sent whatever became of the one before: bringing the window forward is best effort.
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

void handle_tray_menu_event(platform::App& app, platform::MenuEvent event) {
    const std::string id = std::move(event.id);
    if (id == "open") {
        show_main_window(app);
    } else if (id == "remind") {
        send_study_reminder(app);
    } else if (id == "study") {
        // Study mode flips in the page as it is; the window stays hidden or minimised if it is.
        if (const auto window = app.get_window(MAIN_WINDOW_LABEL)) (void)window->eval(std::string(STUDY_TOGGLE_SCRIPT));
    } else if (id == "quit") {
        app.exit(0);
    }
}

void handle_tray_icon_event(platform::TrayIcon& tray, platform::TrayIconEvent event) {
    if (event.kind == platform::TrayIconEventKind::click && event.button == platform::MouseButton::left &&
        event.button_state == platform::MouseButtonState::up) {
        show_main_window(tray.app());
    }
}

}  // namespace lanternwell::shell
