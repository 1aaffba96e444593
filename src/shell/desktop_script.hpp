#pragma once

#include "platform/window.hpp"

namespace lanternwell::shell {

// The main window's page-load handler: every finished load, whatever its address or outcome, gets the desktop
// script evaluated in its top-level document.
void inject_desktop_script(platform::Window& webview, const platform::PageLoadPayload& payload);

}  // namespace lanternwell::shell
