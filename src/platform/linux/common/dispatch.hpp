#pragma once

#include <functional>

namespace lanternwell::platform::gtk {

// Runs one handler of the shell on the main thread. A fatal error (or any exception) raised inside it must not
// cross the C callback that delivered the event: it is kept, the event loop is asked to end, and the runtime
// raises it again once the loop has ended.
void run_guarded(const std::function<void()>& handler);

}  // namespace lanternwell::platform::gtk
