// A small program built on the platform layer alone, for the end-to-end tests of that layer while they need
// control the shell does not give: one window "main" on the address given, an optional document-start script
// read from a file, optionally a second one that runs only where the access table admits the page to a command, close requests turned into hiding, and every page load, close request and hand-over
// written to standard output as one line. A second launch with the argument --quit ends the first instance.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fatal.hpp"
#include "config/built_in_context.hpp"
#include "host/page_scripts.hpp"
#include "platform/app.hpp"
#include "platform/plugins.hpp"
#include "platform/window.hpp"

namespace {

using namespace lanternwell;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void on_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd) {
    std::string line = "second-instance cwd=" + cwd;
    for (const auto& arg : args) line += " arg=" + arg;
    say(line);
    // A second launch with --quit ends this instance through the runtime's exit request.
    if (std::find(args.begin(), args.end(), "--quit") != args.end()) {
        app.exit(0);
        return;
    }
    if (auto window = app.get_window("main")) {
        (void)window->show();
        (void)window->unminimize();
        (void)window->set_focus();
    }
}

void on_page_load(platform::Window&, const platform::PageLoadPayload& payload) {
    say(std::string("page-load ") + (payload.event == platform::PageLoadEvent::started ? "started " : "finished ") +
        payload.url);
}

int host_main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [SCRIPT_FILE [ADMITTED_SCRIPT_FILE COMMAND]]\n", argv[0]);
        return 2;
    }
    // A launch that only hands --quit over needs no page of its own.
    auto url = web::Url::parse(std::string_view(argv[1]) == "--quit" ? "about:blank" : argv[1]);
    if (!url) {
        std::fprintf(stderr, "invalid URL: %s\n", argv[1]);
        return 2;
    }
    const auto read = [](const char* path) {
        std::ifstream file(path);
        // Through the stream buffer: g++ 12 reports istreambuf_iterator's inlined form as a null dereference.
        std::ostringstream text;
        text << file.rdbuf();
        return std::move(text).str();
    };
    const std::string script = argc >= 3 ? read(argv[2]) : std::string();
    const std::string admitted_script = argc >= 5 ? read(argv[3]) : std::string();
    const std::string admitted_command = argc >= 5 ? argv[4] : "";

    platform::AppBuilder builder;
    builder.plugin(platform::make_single_instance_plugin(&on_second_instance));
    builder.setup([url = *url, script, admitted_script, admitted_command](platform::App& app) -> platform::Result<void> {
        platform::WindowBuilder window_builder(app, "main", url);
        window_builder.title("Lanternwell Host").inner_size(900, 640).min_inner_size(400, 300);
        window_builder.resizable(true).decorations(false).center().on_page_load(&on_page_load);
        if (!script.empty()) window_builder.initialization_script(script, true);
        if (!admitted_script.empty()) {
            window_builder.initialization_script_where_admitted(admitted_script, true, admitted_command);
        }
        auto window = window_builder.build();
        if (!window) return std::unexpected(window.error());
        (*window)->on_window_event([handle = *window](platform::WindowEvent& event) {
            if (event.kind() != platform::WindowEventKind::close_requested) return;
            event.prevent_close();
            (void)handle->hide();
            say("close-requested");
        });
        say("setup-done");
        return {};
    });
    auto context = config::build_app_context(config::EmbeddedPageAssets::built_in(), host::page_api_scripts());
    const auto error = builder.run(std::move(context));
    std::fprintf(stderr, "running the application failed: %s\n", error.message.c_str());
    return 101;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return host_main(argc, argv);
    } catch (const lanternwell::FatalError&) {
        return 101;
    }
}
