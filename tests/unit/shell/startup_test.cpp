/*
 * Drives the process entry point, program_entry, against the fake platform and checks what it asks
 * of that platform. Each test resets the fake's global state, then scripts its event loop or sets
 * a failure flag, and runs the entry. It then reads back the journal of platform calls, the
 * spawned threads, the exit code and the captured standard error. The failure cases pin down the
 * exact message and code 101 for each stage. The death test checks that a failed start-up record
 * ends the process without returning to the caller.
 */
#include "shell/startup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "shell/tray_handlers.hpp"

namespace lanternwell::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct EntryOutcome {
    int exit_code;
    std::string stderr_text;
};

// Runs the process entry as the program would, turning the fake runtime's end of the process into its code.
EntryOutcome run_entry() {
    // argv is built from writable arrays and ends with a null pointer, as a real argument vector
    // does; argc 1 counts only the program name.
    char program[] = "lanternwell";
    char* argv[] = {program, nullptr};
    ::testing::internal::CaptureStderr();
    int code;
    // The fake ends the process by throwing ProcessExit, and catching it here turns that end into
    // an ordinary code, so exit paths and plain returns are compared alike.
    try {
        code = program_entry(1, argv);
    } catch (const fake::ProcessExit& exit) {
        code = exit.code;
    }
    // Stderr capture is read back after the try, so it is closed whether the entry returned or
    // threw.
    return {code, ::testing::internal::GetCapturedStderr()};
}

// Runs the entry; getting back here at all is the fault the marker makes visible.
void enter_and_report_unwinding() {
    char program[] = "lanternwell";
    char* argv[] = {program, nullptr};
    // Catching everything means any return or throw leads to the marker and code 7, which the
    // death test's expected code 101 and anchored message then reject.
    try {
        program_entry(1, argv);
    } catch (...) {
    }
    std::fprintf(stderr, "unwound\n");
    std::exit(7);
}

class StartupTest : public ::testing::Test {
protected:
    // The fake platform is global, so it is cleared before and after each test to keep journals,
    // flags and apps from leaking across tests.
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_F(StartupTest, StartsServicesInOrderThenSetUpOnceAndQuitsWithZero) {
    // Choosing quit from the first tray icon as soon as the loop runs ends the process through the
    // tray handler rather than through a return.
    fake::platform().event_loop = [](fake::FakeApp& app) { app.tray_icons().at(0)->choose("quit"); };

    const EntryOutcome outcome = run_entry();

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_THAT(outcome.stderr_text, IsEmpty());
    const auto journal = fake::platform().journal();
    // The first six journal entries fix the start order: the init thread, then the three plugins,
    // then setup, then the main window.
    const std::vector<std::string> start(journal.begin(), journal.begin() + 6);
    EXPECT_THAT(start, ElementsAre("thread lw-context-init spawn", "plugin single-instance initialize",
                                   "plugin google-auth initialize", "plugin notification initialize", "setup",
                                   "window main build"));
    EXPECT_EQ(fake::platform().journal("setup").size(), 1u);
    EXPECT_EQ(journal.back(), "exit 0");

    const auto threads = fake::platform().threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].name, "lw-context-init");
    // 8'388'608 is 8 × 1024 × 1024, the 8MiB stack named in the spawn failure message.
    EXPECT_EQ(threads[0].stack_size, 8'388'608u);

    // The record built on the start-up thread is the one the application runs with.
    EXPECT_EQ(fake::platform().app->context().config.identifier, "com.lanternwell.desktop");
    EXPECT_TRUE(fake::platform().app->context().default_window_icon.has_value());
}

struct StartFailure {
    const char* name;
    void (*inject)(fake::Failures&);
    const char* message;
};

class StartFailureTest : public StartupTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, EndsWith101AndNamesTheFailure) {
    GetParam().inject(fake::platform().fail);

    const EntryOutcome outcome = run_entry();

    EXPECT_EQ(outcome.exit_code, 101);
    // The whole of stderr must equal the message plus one newline, so any extra output fails the
    // case.
    EXPECT_EQ(outcome.stderr_text, std::string(GetParam().message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartFailureTest,
    ::testing::Values(
        StartFailure{"thread", [](fake::Failures& f) { f.thread_spawn = true; },
                     "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)"},
        StartFailure{"runtime", [](fake::Failures& f) { f.app_run = true; },
                     "failed to run the application: the event loop could not be created"},
        StartFailure{"service", [](fake::Failures& f) { f.plugin_initialize = "google-auth"; },
                     "failed to run the application: google-auth failed to initialize"},
        StartFailure{"window", [](fake::Failures& f) { f.window_build = true; },
                     "Failed to setup app: error encountered during setup hook: the web view could not be created"},
        StartFailure{"menu_item", [](fake::Failures& f) { f.menu_item = "study"; },
                     "Failed to setup app: error encountered during setup hook: menu item study could not be created"},
        StartFailure{"menu", [](fake::Failures& f) { f.menu = true; },
                     "Failed to setup app: error encountered during setup hook: the menu could not be created"},
        StartFailure{"tray", [](fake::Failures& f) { f.tray = true; },
                     "Failed to setup app: error encountered during setup hook: the tray icon could not be created"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(StartupTest, ThreadSpawnFailureStartsNothing) {
    fake::platform().fail.thread_spawn = true;
    run_entry();
    // Only the spawn attempt is journalled: a failed spawn starts no plugin, no setup and no
    // window.
    EXPECT_THAT(fake::platform().journal(), ElementsAre("thread lw-context-init spawn"));
}

TEST_F(StartupTest, FailedRecordConstructionEndsTheProcessAtOnceWith101) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary, which
    // suits an entry that spawns threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Makes the job on the start-up thread fail fatally; the anchored pattern below allows exactly
    // its two lines on stderr.
    fake::platform().fail.thread_job_fatal = true;
    // The construction's own message comes first; "setup" is never reached, so no window or tray appears, and
    // nothing is unwound back to the test (which would print the marker).
    EXPECT_EXIT(enter_and_report_unwinding(), ::testing::ExitedWithCode(101),
                "^the record could not be built\nthe generated application context failed during its creation\n$");
}

TEST_F(StartupTest, SecondLaunchBringsTheHiddenWindowBackAndIgnoresItsArguments) {
    fake::platform().event_loop = [](fake::FakeApp& app) {
        auto window = app.window("main");
        window->request_close();
        window->minimize();
        // Journal length before the second launch, so that only the calls it causes are compared.
        const std::size_t before = fake::platform().journal().size();

        // The arguments include a web address and a pipe character; the empty evaluated() list
        // below shows that none of them reached the page.
        fake::second_launch(app, {"/usr/lib/lanternwell/lanternwell", "https://elsewhere.example", "a|b"}, "/tmp");

        const auto journal = fake::platform().journal();
        EXPECT_THAT(std::vector<std::string>(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end()),
                    ElementsAre("window main show", "window main unminimize", "window main focus"));
        EXPECT_TRUE(window->visible);
        EXPECT_FALSE(window->minimized);
        EXPECT_TRUE(window->focused);
        EXPECT_TRUE(window->evaluated().empty());
        // Ending with code 0 from inside the loop lets run_entry report a clean exit.
        app.exit(0);
    };
    EXPECT_EQ(run_entry().exit_code, 0);
}

TEST_F(StartupTest, SecondLaunchWithoutAMainWindowDoesNothing) {
    // make_app gives an app with no window named main, so the second-instance handler must make no
    // platform call at all.
    auto app = fake::make_app();
    on_second_instance(*app, {}, "");
    EXPECT_THAT(fake::platform().journal(), IsEmpty());
}

}  // namespace
}  // namespace lanternwell::shell
