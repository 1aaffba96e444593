// The application runtime: build the application, initialize the services, run the loop, end the process.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/fatal.hpp"
#include "config/built_in_context.hpp"
#include "platform/app.hpp"
#include "platform/linux/common/dispatch.hpp"
#include "platform/linux/common/main_loop.hpp"
#include "platform/linux/window/application.hpp"

namespace lanternwell::platform {

namespace {

struct SetupCall {
    gtk::GtkApp* app;
    SetupFn step;
};

gboolean run_setup(gpointer data) {
    auto* call = static_cast<SetupCall*>(data);
    gtk::run_guarded([&] {
        if (call->app->context().assets) call->app->context().assets->setup();
        auto step = std::exchange(call->step, nullptr);
        if (!step) return;
        if (auto ok = step(*call->app); !ok) raise_fatal(std::string(SETUP_FAILURE_PREFIX) + ok.error().message);
    });
    return G_SOURCE_REMOVE;
}

}  // namespace

Error AppBuilder::run(config::BuiltInContext&& context) {
    // A launch that only hands over to the running instance needs no display: the single-instance guard, the
    // first service, talks over the session bus and ends such a launch before the display is wanted. Only an
    // instance that goes on to come up has to have one.
    const bool display = gtk_init_check(nullptr, nullptr);

    auto app = std::make_unique<gtk::GtkApp>(std::move(context), std::move(m_plugins));
    if (auto ok = app->initialize_plugins(); !ok) return ok.error();
    if (!display) return Error{"cannot open the display"};

    // The set-up step runs once, as the first thing the loop does.
    auto* setup = new SetupCall{app.get(), std::exchange(m_setup, nullptr)};
    g_idle_add_full(G_PRIORITY_HIGH, &run_setup, setup, [](gpointer d) { delete static_cast<SetupCall*>(d); });

    gtk::MainLoop::run();

    const auto failure = gtk::MainLoop::take_failure();
    const int code = gtk::MainLoop::exit_code();
    app->shut_down();
    app.reset();
    if (failure) std::rethrow_exception(failure);
    // The process ends here with the code of the exit request, as the runtime promises; std::exit (rather than a
    // return) keeps that promise for every caller, after the windows, the tray icon and the services are gone.
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace lanternwell::platform
