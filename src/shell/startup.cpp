#include "shell/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "base/fatal.hpp"
#include "host/page_scripts.hpp"
#include "platform/plugins.hpp"
#include "platform/thread.hpp"
#include "shell/setup.hpp"
#include "shell/tray_handlers.hpp"

namespace lanternwell::shell {

int program_entry(int argc, char** argv) {
    // Every value the shell uses is built into the program; the command line belongs to the single-instance
    // guard, which reads it by itself to hand it over.
    (void)argc;
    (void)argv;
    try {
        app_main();
        return 0;
    } catch (const FatalError&) {
        // raise_fatal has already written the message.
        return 101;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::fflush(stderr);
        return 101;
    }
}

void app_main() { run(); }

config::BuiltInContext context_creation_thread(config::EmbeddedPageAssets assets) {
    return config::build_app_context(std::move(assets), host::page_api_scripts());
}

void run() {
    platform::AppBuilder builder;
    builder.plugin(platform::make_single_instance_plugin(&on_second_instance));
    builder.plugin(platform::make_google_auth_plugin());
    builder.plugin(platform::make_notification_plugin());
    builder.setup(&setup_app);

    config::EmbeddedPageAssets assets = config::EmbeddedPageAssets::built_in();

    // The main thread waits for the start-up thread, so the record is built without sharing and then moved.
    std::optional<config::BuiltInContext> context;
    auto thread = platform::spawn_thread(std::string(CONTEXT_THREAD_NAME), CONTEXT_THREAD_STACK_SIZE,
                                         [&context, assets = std::move(assets)]() mutable {
                                             context.emplace(context_creation_thread(std::move(assets)));
                                         });
    if (!thread) raise_fatal("unable to create thread with 8MiB stack: " + thread.error().message);

    if (!(*thread)->join() || !context) {
        // The construction's own message is already written. Nothing may unwind from here: the record is
        // half-made, and no window or tray icon must ever appear.
        std::fprintf(stderr, "%s\n", std::string(CONTEXT_FAILED_LINE).c_str());
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(101);
    }
    thread->reset();

    platform::Error error = builder.run(std::move(*context));
    raise_fatal("failed to run the application: " + error.message);
}

void on_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd) {
    show_main_window(app);
    // A second launch never opens a page, a file or an address: both are released unread, the working
    // directory first.
    std::string().swap(cwd);
    std::vector<std::string>().swap(args);
}

}  // namespace lanternwell::shell
