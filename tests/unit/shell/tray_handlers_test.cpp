/*
 * Exercises the tray handlers on an app built by the SetUpApp fixture, which supplies the app, its
 * main window and its tray icon. Each test starts from a hidden, minimised window and marks the
 * journal length. It then fires a menu choice or an icon mouse event. Only the platform calls made
 * after the mark are compared, along with the window's state flags, notifications and exit code.
 */
#include "shell/tray_handlers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "shell/page_scripts.hpp"
#include "set_up_app.hpp"

namespace lanternwell::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::MouseButton;
using platform::MouseButtonState;
using platform::TrayIconEventKind;

// The order every bring-forward path is expected to use: show, then unminimize, then focus.
const std::vector<std::string> BRING_FORWARD = {"window main show", "window main unminimize", "window main focus"};

class TrayHandlersTest : public SetUpApp {
protected:
    void SetUp() override {
        // The base setup must run first so that the window and tray exist before they are changed.
        SetUpApp::SetUp();
        // Start from a window hidden by a close request and minimised, so that every effect shows.
        m_window->minimize();
        m_window->request_close();
        // The mark is taken after the hide and minimise, so those two calls never appear in
        // calls().
        m_mark = fake::platform().journal().size();
    }

    // What the platform was asked to do since the fixture's start.
    std::vector<std::string> calls() const {
        const auto journal = fake::platform().journal();
        // A copy of the journal from the mark to its end; the mark must not exceed the journal
        // length.
        return {journal.begin() + static_cast<std::ptrdiff_t>(m_mark), journal.end()};
    }

    std::size_t m_mark = 0;
};

TEST_F(TrayHandlersTest, OpenShowsRestoresAndFocusesTheHiddenWindow) {
    m_tray->choose("open");
    EXPECT_EQ(calls(), BRING_FORWARD);
    EXPECT_TRUE(m_window->visible);
    EXPECT_FALSE(m_window->minimized);
    EXPECT_TRUE(m_window->focused);
}

TEST_F(TrayHandlersTest, OnlyExactIdentifiersAct) {
    // Near misses by case, spacing, suffix, emptiness or an unknown name; none may act, so the
    // journal stays empty and no exit code is set.
    for (const char* id : {"Open", "open ", "opened", " open", "", "QUIT", "Study", "remind "}) {
        m_tray->choose(id);
    }
    EXPECT_THAT(calls(), IsEmpty());
    EXPECT_FALSE(m_app->exit_code().has_value());
}

TEST_F(TrayHandlersTest, StudyTogglesInThePageWithoutShowingTheWindow) {
    m_tray->choose("study");
    m_tray->choose("study");
    // Each study choice evaluates the toggle script once in the page, and the window keeps its
    // hidden, minimised state.
    EXPECT_THAT(calls(), ElementsAre("window main eval", "window main eval"));
    EXPECT_THAT(m_window->evaluated(), ElementsAre(STUDY_TOGGLE_SCRIPT, STUDY_TOGGLE_SCRIPT));
    EXPECT_FALSE(m_window->visible);
    EXPECT_TRUE(m_window->minimized);
}

TEST_F(TrayHandlersTest, StudyEvaluationFailureIsIgnored) {
    fake::platform().fail.eval = true;
    // The failed evaluation is still journalled and is followed by no other call, such as a show.
    m_tray->choose("study");
    EXPECT_THAT(calls(), ElementsAre("window main eval"));
    EXPECT_FALSE(m_window->visible);
}

TEST_F(TrayHandlersTest, QuitExitsWithZeroWhileTheWindowIsHidden) {
    m_tray->choose("quit");
    // Quit asks only for exit 0; it does not first bring the hidden window back.
    EXPECT_THAT(calls(), ElementsAre("exit 0"));
    EXPECT_EQ(m_app->exit_code(), 0);
}

TEST_F(TrayHandlersTest, RemindShowsANotificationAndLeavesTheWindowAlone) {
    m_tray->choose("remind");
    // The sound thread records from elsewhere; let it end so that it cannot write into a later test.
    EXPECT_TRUE(fake::platform().wait_for("audio output released"));
    const auto notifications = fake::platform().notifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].title, "Lanternwell");
    // Any window command after the mark would mean the reminder touched the window.
    for (const std::string& call : calls()) EXPECT_FALSE(call.starts_with("window ")) << call;
    EXPECT_FALSE(m_window->visible);
}

TEST_F(TrayHandlersTest, WithoutAMainWindowOpenAndStudyDoNothing) {
    // With the main window forgotten, open and study find nothing to act on and make no call.
    m_app->forget_window("main");
    m_tray->choose("open");
    m_tray->choose("study");
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(TrayHandlersTest, WindowCommandFailuresAreIgnoredAndEveryCommandIsStillSent) {
    const std::vector<void (*)(fake::Failures&)> failures = {
        [](fake::Failures& f) { f.show = true; },
        [](fake::Failures& f) { f.unminimize = true; },
        [](fake::Failures& f) { f.focus = true; },
        [](fake::Failures& f) { f.show = f.unminimize = f.focus = true; },
    };
    for (const auto inject : failures) {
        // Clearing the failure set before each round keeps one round's flags out of the next, and
        // moving the mark lets each round be compared on its own.
        fake::platform().fail = {};
        inject(fake::platform().fail);
        m_mark = fake::platform().journal().size();
        m_tray->choose("open");
        // Even when show, unminimize or focus fails, the later commands are still sent in the same
        // order.
        EXPECT_EQ(calls(), BRING_FORWARD);
    }
}

struct IconCase {
    const char* name;
    TrayIconEventKind kind;
    MouseButton button;
    MouseButtonState state;
    std::vector<std::string> calls;
};

class TrayIconEventTest : public TrayHandlersTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(TrayIconEventTest, OnlyALeftReleaseBringsTheWindowForward) {
    const IconCase& c = GetParam();
    // Only kind, button and state vary between cases; the id and position stay the same.
    m_tray->mouse(platform::TrayIconEvent{.kind = c.kind, .button = c.button, .button_state = c.state,
                                          .id = "main-tray", .x = 10, .y = 10});
    EXPECT_EQ(calls(), c.calls);
}

// The menu opens on a right release only: the left button belongs to the window.
// The cases are laid out as a table by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Events, TrayIconEventTest,
    ::testing::Values(
        IconCase{"left_release", TrayIconEventKind::click, MouseButton::left, MouseButtonState::up, BRING_FORWARD},
        IconCase{"left_press", TrayIconEventKind::click, MouseButton::left, MouseButtonState::down, {}},
        IconCase{"right_release", TrayIconEventKind::click, MouseButton::right, MouseButtonState::up,
                 {"tray menu opened"}},
        IconCase{"right_press", TrayIconEventKind::click, MouseButton::right, MouseButtonState::down, {}},
        IconCase{"middle_release", TrayIconEventKind::click, MouseButton::middle, MouseButtonState::up, {}},
        IconCase{"left_double", TrayIconEventKind::double_click, MouseButton::left, MouseButtonState::up, {}},
        IconCase{"enter", TrayIconEventKind::enter, MouseButton::left, MouseButtonState::up, {}},
        IconCase{"move", TrayIconEventKind::move, MouseButton::left, MouseButtonState::up, {}},
        IconCase{"leave", TrayIconEventKind::leave, MouseButton::left, MouseButtonState::up, {}}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

}  // namespace
}  // namespace lanternwell::shell
