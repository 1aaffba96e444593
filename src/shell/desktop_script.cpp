#include "shell/desktop_script.hpp"

#include <string>

#include "shell/page_scripts.hpp"

namespace lanternwell::shell {

void inject_desktop_script(platform::Window& webview, const platform::PageLoadPayload& payload) {
    if (payload.event != platform::PageLoadEvent::finished) return;
    // Nothing waits for the script: a request that cannot be handed over is simply dropped.
    (void)webview.eval(std::string(DESKTOP_SCRIPT));
}

}  // namespace lanternwell::shell
