// The tray's own bus connection signs on by itself: what it says to the bus, and a clean error for every answer
// that is not an acceptance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/tray/tray_bus.hpp"

namespace lanternwell::platform::gtk {
namespace {

namespace fs = std::filesystem;

// A bus socket that reads the client's first line, answers it with a given text and hangs up.
class SignOnPeer {
public:
    // Each test process gets one socket path from its pid. A stale file from an earlier run is
    // removed first, because bind fails on an existing path.
    explicit SignOnPeer(std::string answer) {
        m_path = fs::temp_directory_path() / ("lw-tray-bus-" + std::to_string(::getpid()));
        fs::remove(m_path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short of sun_path's size, so the zero-initialised address always
        // keeps a terminating nul.
        m_path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        // If bind or listen fails, no thread starts. The client's connect then fails and the test
        // reports the mismatch instead of hanging.
        if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0)
            return;
        m_thread = std::thread([this, answer = std::move(answer)] {
            // Only one client is accepted. The byte-by-byte read below stops right after the first
            // CRLF, so the peer takes exactly the greeting line and nothing the client sends
            // later.
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer < 0) return;
            char c = 0;
            while (!m_received.ends_with("\r\n") && ::read(peer, &c, 1) == 1) m_received += c;
            // An empty answer writes nothing, so the client sees only the hang-up. The negation
            // only silences the unused result of write.
            if (!answer.empty()) (void)!::write(peer, answer.data(), answer.size());
            ::close(peer);
        });
    }
    // The listener is shut down before the join so that a thread still waiting in accept, when no
    // client came, can return.
    ~SignOnPeer() {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listener);
        fs::remove(m_path);
    }
    SignOnPeer(const SignOnPeer&) = delete;
    SignOnPeer& operator=(const SignOnPeer&) = delete;

    std::string address() const { return "unix:path=" + m_path.string(); }
    // What the client sent, once the peer has hung up.
    const std::string& received() {
        // Joining first means m_received is read only after the peer thread has stopped writing
        // it.
        if (m_thread.joinable()) m_thread.join();
        return m_received;
    }

private:
    fs::path m_path;
    int m_listener = -1;
    std::thread m_thread;
    std::string m_received;
};

TEST(TrayBus, SignsOnWithItsUidAndFailsCleanlyOnAnyOtherAnswerThanOk) {
    std::string uid_hex;
    // Each decimal digit of the uid becomes its ASCII code in hex. For example, uid 1000 gives
    // "31303030".
    for (const char c : std::to_string(::getuid())) uid_hex += "3" + std::string(1, c);
    // The greeting is the single nul byte that D-Bus authentication starts with, followed by the
    // EXTERNAL mechanism carrying that hex uid.
    const std::string greeting = std::string(1, '\0') + "AUTH EXTERNAL " + uid_hex + "\r\n";

    // A control byte in the answer is printed as '?'. An empty answer is a hang-up. 600 bytes with
    // no line end count as an overlong line.
    const std::pair<std::string, std::string> cases[] = {
        {"REJECTED EXTERNAL\r\n", "the session bus refused the tray's sign-on: REJECTED EXTERNAL"},
        {"ERROR \x01unexpected\r\n", "the session bus refused the tray's sign-on: ERROR ?unexpected"},
        {"", "the session bus closed the connection during sign-on"},
        {std::string(600, 'A'), "the session bus answered the sign-on with an overlong line"},
    };
    for (const auto& [answer, error] : cases) {
        SCOPED_TRACE(error);
        // The peer lives for one iteration only, so its destructor frees the socket path before
        // the next case binds it again.
        SignOnPeer peer(answer);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", peer.address().c_str(), 1);
        const auto bus = open_tray_bus();
        ASSERT_FALSE(bus.has_value());
        EXPECT_EQ(bus.error().message, error);
        EXPECT_EQ(peer.received(), greeting);
    }

    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lanternwell-test-bus", 1);
    // Nothing listens at this path. Only the fixed prefix of the message is checked, and the full
    // text is streamed on failure.
    const auto missing = open_tray_bus();
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().message.starts_with("cannot connect to the session bus: ")) << missing.error().message;
}

}  // namespace
}  // namespace lanternwell::platform::gtk
