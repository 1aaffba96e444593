/*
 * Tests the window and app command services directly, without the router or the access check.
 * call() builds an Invocation as if it were already admitted, passes it to the service, and
 * captures at most one answer. Each window test starts from a reset fake platform with a new
 * "main" window titled "Lanternwell", and reads platform actions back from the fake's journal.
 * Services either answer or decline by returning false.
 */
#include "host/core_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_platform.hpp"
#include "platform/app.hpp"

namespace lanternwell::host {
namespace {

struct Answer {
    bool ok = false;
    nlohmann::json value;
};

// Hands one admitted call to a service as the router would and returns whether it took it, with its answer.
std::pair<bool, std::optional<Answer>> call(platform::Plugin& service, platform::App& app, std::string command,
                                            nlohmann::json args, std::string window = "main") {
    // Stays empty if the service never calls its responder.
    std::optional<Answer> answer;
    platform::Invocation invocation{.command = std::move(command),
                                    .args = std::move(args),
                                    .window_label = window,
                                    .webview_label = window,
                                    .page_url = "https://lanternwell.example/",
                                    .local = false,
                                    .respond = platform::Responder([&](bool ok, nlohmann::json value) {
                                        answer = Answer{ok, std::move(value)};
                                    })};
    const bool taken = service.invoke(app, invocation);
    return {taken, answer};
}

class WindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before make_app, so fake state from an earlier test cannot leak in;
        // TearDown releases the app before resetting again.
        fake::reset();
        m_app = fake::make_app();
        platform::WindowBuilder builder(*m_app, "main", *web::Url::parse("https://lanternwell.example/"));
        builder.title("Lanternwell");
        ASSERT_TRUE(builder.build());
    }
    void TearDown() override {
        m_app.reset();
        fake::reset();
    }

    std::shared_ptr<fake::FakeApp> m_app;
    // A fresh command service is made for each test instance.
    std::unique_ptr<platform::Plugin> m_commands = make_window_commands();
};

TEST_F(WindowCommandsTest, ActOnTheCallersOwnWindowThroughThePlatformInterface) {
    const struct {
        const char* command;
        nlohmann::json args;
        nlohmann::json value;
    } cases[] = {
        {"title", nlohmann::json::object(), "Lanternwell"},
        {"is_visible", nlohmann::json::object(), true},
        {"inner_size", nlohmann::json::object(), {{"width", 800}, {"height", 600}}},
        {"outer_position", nlohmann::json::object(), {{"x", 10}, {"y", 20}}},
        {"minimize", {{"label", "main"}}, nullptr},
    };
    // Size and position are the values the fake reports for the new window, since the builder sets
    // only the title here.
    for (const auto& c : cases) {
        const auto [taken, answer] = call(*m_commands, *m_app, c.command, c.args);
        ASSERT_TRUE(taken) << c.command;
        ASSERT_TRUE(answer) << c.command;
        EXPECT_TRUE(answer->ok) << c.command;
        EXPECT_EQ(answer->value, c.value) << c.command;
    }
    // The journal shows the minimize reached the platform exactly once.
    EXPECT_EQ(fake::platform().journal("window main minimize").size(), 1u);
}

TEST_F(WindowCommandsTest, RefuseAnotherWindowAMissingWindowAndLeaveUnknownCommands) {
    // Naming another window's label is refused with a reply, and the journal shows no close was
    // performed.
    const auto other = call(*m_commands, *m_app, "close", {{"label", "settings"}});
    ASSERT_TRUE(other.second);
    EXPECT_FALSE(other.second->ok);
    EXPECT_EQ(other.second->value, "a page may act only on its own window (main)");
    EXPECT_TRUE(fake::platform().journal("window main close").empty());

    // Here the caller's own window label does not exist.
    const auto missing = call(*m_commands, *m_app, "title", nlohmann::json::object(), "gone");
    ASSERT_TRUE(missing.second);
    EXPECT_EQ(missing.second->value, "window not found: gone");

    // Declining, rather than answering, lets the router report "not found".
    EXPECT_FALSE(call(*m_commands, *m_app, "set_always_on_top", nlohmann::json::object()).first);
}

TEST_F(WindowCommandsTest, AppCommandsAnswerFromTheRecordAndTheGivenHostVersion) {
    // The host version is fixed when the service is made, while the identifier comes from the
    // app's context configuration.
    auto commands = make_app_commands("2.50.1");
    EXPECT_EQ(call(*commands, *m_app, "host_version", nlohmann::json::object()).second->value, "2.50.1");
    EXPECT_EQ(call(*commands, *m_app, "identifier", nlohmann::json::object()).second->value,
              m_app->context().config.identifier);
    EXPECT_FALSE(call(*commands, *m_app, "bundle_type", nlohmann::json::object()).first);
}

}  // namespace
}  // namespace lanternwell::host
