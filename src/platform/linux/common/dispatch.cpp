// Guarded dispatch of the shell's handlers and the main loop they run in.
#include "platform/linux/common/dispatch.hpp"

#include <glib.h>

#include <utility>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/common/main_loop.hpp"

namespace lanternwell::platform::gtk {
namespace {

struct LoopState {
    GMainLoop* loop = nullptr;
    bool quit_requested = false;
    std::optional<int> exit_code;
    std::exception_ptr failure;
};

LoopState& state() {
    static LoopState s;
    return s;
}

}  // namespace

void MainLoop::run() {
    auto& s = state();
    if (s.quit_requested || s.failure) return;
    const GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    s.loop = loop.get();
    g_main_loop_run(s.loop);
    s.loop = nullptr;
}

void MainLoop::quit(int exit_code) {
    auto& s = state();
    if (!s.exit_code) s.exit_code = exit_code;
    s.quit_requested = true;
    if (s.loop) g_main_loop_quit(s.loop);
}

bool MainLoop::running() { return state().loop != nullptr && !state().quit_requested; }

int MainLoop::exit_code() { return state().exit_code.value_or(0); }

void MainLoop::keep_failure(std::exception_ptr failure) {
    auto& s = state();
    if (!s.failure) s.failure = std::move(failure);
    s.quit_requested = true;
    if (s.loop) g_main_loop_quit(s.loop);
}

std::exception_ptr MainLoop::take_failure() { return std::exchange(state().failure, nullptr); }

void run_guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        // The exception must not unwind through the C callback that delivered the event; the runtime raises it
        // again once the loop has ended.
        MainLoop::keep_failure(std::current_exception());
    }
}

}  // namespace lanternwell::platform::gtk
