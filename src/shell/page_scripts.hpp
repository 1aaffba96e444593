#pragma once

#include <string_view>

namespace lanternwell::shell {

// The desktop script, evaluated in the main window's page after every finished load (scripts/desktop.js).
extern const std::string_view DESKTOP_SCRIPT;

// The sign-in bridge template (scripts/sign-in.js), filled once at set-up.
extern const std::string_view SIGN_IN_SCRIPT;

// What the tray's study item evaluates: it calls the desktop script's switch only where that exists.
inline constexpr std::string_view STUDY_TOGGLE_SCRIPT = "window.__lwlToggleStudyMode && window.__lwlToggleStudyMode()";

}  // namespace lanternwell::shell
