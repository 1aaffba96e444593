#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/built_in_context.hpp"
#include "config/embedded_pages.hpp"
#include "platform/app.hpp"

namespace lanternwell::shell {

// The start-up thread builds the generated application context; a thread name holds at most 15 characters.
inline constexpr std::string_view CONTEXT_THREAD_NAME = "lw-context-init";
// The record's construction is deep enough that the platform's default thread stack is not a safe bet.
inline constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;

inline constexpr std::string_view CONTEXT_FAILED_LINE = "the generated application context failed during its creation";

// The process entry: 0 when app_main returns, 101 when a fatal error leaves it. The command line is not read.
int program_entry(int argc, char** argv);

void app_main();

// Assembles the application, builds the configuration record on the start-up thread and runs the event loop.
// After a successful start it does not return: the process ends inside the event loop.
void run();

// The body of the start-up thread.
config::BuiltInContext context_creation_thread(config::EmbeddedPageAssets assets);

// The single-instance guard's callback: a second launch brings the main window forward and nothing else.
void on_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace lanternwell::shell
