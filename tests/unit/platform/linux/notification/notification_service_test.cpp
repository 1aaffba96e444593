// The notification service refuses at once, rather than pretending to show, when nothing can show it: without
// a session bus, and on a bus where no notification server runs or can be started.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <signal.h>
#include <unistd.h>

#include "platform/linux/notification/notification_service.hpp"

namespace lanternwell::platform::gtk {
namespace {

namespace fs = std::filesystem;

// A private bus that can start no services, so that no real notification server is activated.
class PrivateBus {
public:
    PrivateBus() {
        m_folder = fs::temp_directory_path() / ("lw-notify-bus-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "bus.conf")
            << "<busconfig><type>session</type><listen>unix:dir=" << m_folder.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
        const std::string command = "dbus-daemon --fork --config-file=" + (m_folder / "bus.conf").string() +
                                    " --print-address=1 --print-pid=1";
        if (std::FILE* out = ::popen(command.c_str(), "r")) {
            char line[512] = {};
            if (std::fgets(line, sizeof line, out) != nullptr) m_address = std::string(line, std::strcspn(line, "\n"));
            if (std::fgets(line, sizeof line, out) != nullptr) m_pid = std::atoi(line);
            ::pclose(out);
        }
    }
    ~PrivateBus() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
        // The daemon removes its own socket as it ends, possibly while the folder is being removed.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    const std::string& address() const { return m_address; }

private:
    fs::path m_folder;
    std::string m_address;
    int m_pid = 0;
};

TEST(NotificationService, RefusesAtOnceWhenNothingCanShowIt) {
    const Notification notification{"Lanternwell", "body"};

    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lanternwell-test-bus", 1);
    const auto without_bus = DbusNotificationService::connect("Lanternwell");
    const auto no_bus = without_bus->show(notification);
    ASSERT_FALSE(no_bus.has_value());
    EXPECT_EQ(no_bus.error().message, "no session bus for notifications");

    const PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const auto service = DbusNotificationService::connect("Lanternwell");
    const auto no_server = service->show(notification);
    ASSERT_FALSE(no_server.has_value());
    EXPECT_EQ(no_server.error().message, "no notification server is running");

    // A page's call learns the same, at once.
    std::optional<Result<void>> answer;
    service->show(notification, [&](Result<void> shown) { answer = std::move(shown); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST(NotificationBody, EscapesMarkupCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", "plain text"},
        {"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"&amp; already", "&amp;amp; already"},
        {"🔥 \"quotes\" 'stay'", "🔥 \"quotes\" 'stay'"},
    };
    for (const auto& [body, escaped] : cases) EXPECT_EQ(escape_body_markup(body), escaped) << body;
}

}  // namespace
}  // namespace lanternwell::platform::gtk
