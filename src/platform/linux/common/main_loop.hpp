#pragma once

#include <exception>
#include <optional>

namespace lanternwell::platform::gtk {

// The one event loop of the program, on the main thread. The runtime runs it; handlers and the exit request
// end it. Used on the main thread only.
class MainLoop {
public:
    // Runs until quit() or a guarded handler failed; returns at once when either happened before the call.
    static void run();
    // Asks the loop to end after the event in hand with this exit code. The first code asked for stays.
    static void quit(int exit_code);
    static bool running();
    static int exit_code();

    // A failure kept by run_guarded(); the first one stays, later ones are dropped.
    static void keep_failure(std::exception_ptr failure);
    static std::exception_ptr take_failure();
};

}  // namespace lanternwell::platform::gtk
