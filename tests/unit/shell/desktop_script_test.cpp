/*
 * Checks the page-load hook the shell installs on the main window. Each finished load evaluates
 * DESKTOP_SCRIPT in the page whatever its address, including an empty one or a fragment change,
 * while started loads evaluate nothing. The SetUpApp fixture supplies a set-up app with its main
 * window. The fake's journal records evaluation attempts separately from the evaluations that
 * succeeded.
 */
#include "shell/desktop_script.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "shell/page_scripts.hpp"
#include "set_up_app.hpp"

namespace lanternwell::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::PageLoadEvent;

using DesktopScriptTest = SetUpApp;

TEST_F(DesktopScriptTest, EveryFinishedLoadEvaluatesTheScriptWhateverTheAddress) {
    m_window->page_load("https://lanternwell.example/", PageLoadEvent::started);
    m_window->page_load("https://lanternwell.example/", PageLoadEvent::finished);
    m_window->page_load("https://lanternwell.example/#lesson-2", PageLoadEvent::finished);
    m_window->page_load("", PageLoadEvent::finished);
    m_window->page_load("about:blank", PageLoadEvent::started);

    EXPECT_THAT(m_window->evaluated(), ElementsAre(DESKTOP_SCRIPT, DESKTOP_SCRIPT, DESKTOP_SCRIPT));
}

TEST_F(DesktopScriptTest, StartedLoadsEvaluateNothingAndAFailedRequestIsDropped) {
    m_window->page_load("https://lanternwell.example/", PageLoadEvent::started);
    EXPECT_THAT(fake::platform().journal("window main eval"), IsEmpty());

    // With evaluation failing, the attempt is still journalled, but nothing counts as evaluated
    // and the load handler returns normally.
    fake::platform().fail.eval = true;
    m_window->page_load("https://lanternwell.example/", PageLoadEvent::finished);
    EXPECT_THAT(fake::platform().journal("window main eval"), ElementsAre("window main eval"));
    EXPECT_THAT(m_window->evaluated(), IsEmpty());
}

}  // namespace
}  // namespace lanternwell::shell
