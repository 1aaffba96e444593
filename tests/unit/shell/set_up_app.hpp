#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fake_platform.hpp"
#include "shell/setup.hpp"

namespace lanternwell::shell {

// An application on the fake after the shell's set-up step: the main window and the tray icon exist.
class SetUpApp : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        m_app = fake::make_app();
        ASSERT_TRUE(setup_app(*m_app));
        m_window = m_app->window("main");
        m_tray = m_app->tray_icons().at(0);
    }
    void TearDown() override {
        m_window.reset();
        m_tray.reset();
        m_app.reset();
        fake::reset();
    }

    std::shared_ptr<fake::FakeApp> m_app;
    std::shared_ptr<fake::FakeWindow> m_window;
    std::shared_ptr<fake::FakeTrayIcon> m_tray;
};

}  // namespace lanternwell::shell
