#include "platform/linux/tray/tray_bus.hpp"

#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/linux/tray/bus_streams.hpp"

namespace lanternwell::platform::gtk {

namespace {

// The bus's answers during sign-on are a word and a GUID; anything much longer is not a bus.
constexpr std::size_t MAX_AUTH_LINE = 512;
constexpr const char* LIMITS_EXCEEDED = "org.freedesktop.DBus.Error.LimitsExceeded";

std::string hex_of(std::string_view text) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : text) {
        hex += DIGITS[c >> 4];
        hex += DIGITS[c & 0xF];
    }
    return hex;
}

// A line of the bus's own for an error text: printable, and short.
std::string printable(std::string_view line) {
    std::string text;
    for (const char c : line.substr(0, 80)) text += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text;
}

Result<void> write_text(GIOStream* raw, std::string_view text) {
    GError* error = nullptr;
    if (!g_output_stream_write_all(g_io_stream_get_output_stream(raw), text.data(), text.size(), nullptr, nullptr,
                                   &error))
        return fail("cannot sign on to the session bus: " + take_error_message(error, "write failed"));
    return {};
}

// One line of the bus's side of the sign-on, read a byte at a time so that nothing after it is taken from the
// stream that the bus library reads next.
Result<std::string> read_line(GIOStream* raw) {
    std::string line;
    while (line.size() < MAX_AUTH_LINE) {
        char c = 0;
        GError* error = nullptr;
        const gssize got = g_input_stream_read(g_io_stream_get_input_stream(raw), &c, 1, nullptr, &error);
        if (got < 0) return fail("cannot sign on to the session bus: " + take_error_message(error, "read failed"));
        if (got == 0) return fail("the session bus closed the connection during sign-on");
        line += c;
        if (line.ends_with("\r\n")) {
            line.resize(line.size() - 2);
            return line;
        }
    }
    return fail("the session bus answered the sign-on with an overlong line");
}

// The client's side of the bus's sign-on with the EXTERNAL mechanism. The bus library does this itself only on
// a socket connection, which the filtered stream is not, so it is done here on the socket before the filter is
// put in front. The bus reads our credentials from the socket; the NUL byte is all it needs of them, and no file
// descriptors are asked for because the tray passes none.
Result<void> sign_on(GIOStream* raw) {
    std::string greeting(1, '\0');
    greeting += "AUTH EXTERNAL " + hex_of(std::to_string(::getuid())) + "\r\n";
    if (auto written = write_text(raw, greeting); !written) return written;
    auto answer = read_line(raw);
    if (!answer) return std::unexpected(answer.error());
    if (!answer->starts_with("OK ")) return fail("the session bus refused the tray's sign-on: " + printable(*answer));
    return write_text(raw, "BEGIN\r\n");
}

// Answers the dropped method calls that wait for a reply, so that their callers get an error at once rather
// than a time-out. Runs on the connection's reading thread; the connection is held weakly, as it holds the
// stream that holds this.
class LimitRefusals {
public:
    explicit LimitRefusals(BusFrameLimits limits) : m_limits(limits) { g_weak_ref_init(&m_connection, nullptr); }
    ~LimitRefusals() { g_weak_ref_clear(&m_connection); }
    LimitRefusals(const LimitRefusals&) = delete;
    LimitRefusals& operator=(const LimitRefusals&) = delete;

    void attach(GDBusConnection* connection) { g_weak_ref_set(&m_connection, connection); }

    void refuse(const std::vector<DroppedMessage>& dropped) {
        const GObjectPtr<GDBusConnection> connection(static_cast<GDBusConnection*>(g_weak_ref_get(&m_connection)));
        if (!connection) return;
        for (const auto& message : dropped) {
            if (!message.wants_reply || !g_dbus_is_name(message.sender.c_str())) continue;
            const GObjectPtr<GDBusMessage> reply(g_dbus_message_new());
            g_dbus_message_set_message_type(reply.get(), G_DBUS_MESSAGE_TYPE_ERROR);
            g_dbus_message_set_flags(reply.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
            g_dbus_message_set_error_name(reply.get(), LIMITS_EXCEEDED);
            g_dbus_message_set_reply_serial(reply.get(), message.serial);
            g_dbus_message_set_destination(reply.get(), message.sender.c_str());
            const std::string text = "message too large for the tray: " + std::to_string(message.size) +
                                     " bytes (a body of at most " + std::to_string(m_limits.max_body) +
                                     " bytes and header fields of at most " + std::to_string(m_limits.max_fields) +
                                     " bytes are taken)";
            g_dbus_message_set_body(reply.get(), g_variant_new("(s)", text.c_str()));
            // A caller that has gone meanwhile cannot be told; the connection goes on either way.
            g_dbus_connection_send_message(connection.get(), reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                           nullptr);
        }
    }

private:
    BusFrameLimits m_limits;
    GWeakRef m_connection;
};

}  // namespace

Result<GObjectPtr<GDBusConnection>> open_tray_bus(BusFrameLimits limits) {
    GError* error = nullptr;
    const GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!address) return fail("cannot find the session bus: " + take_error_message(error, "no address"));
    const GObjectPtr<GIOStream> raw(g_dbus_address_get_stream_sync(address.get(), nullptr, nullptr, &error));
    if (!raw) return fail("cannot connect to the session bus: " + take_error_message(error, "unknown error"));
    if (auto signed_on = sign_on(raw.get()); !signed_on) return std::unexpected(signed_on.error());

    auto refusals = std::make_shared<LimitRefusals>(limits);
    const GObjectPtr<GInputStream> input(filtered_input_stream_new(
        raw.get(), limits, [refusals](const std::vector<DroppedMessage>& dropped) { refusals->refuse(dropped); }));
    const GObjectPtr<GOutputStream> output(pass_through_output_stream_new(raw.get()));
    const GObjectPtr<GIOStream> filtered(g_simple_io_stream_new(input.get(), output.get()));
    GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_sync(
        filtered.get(), nullptr, G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION, nullptr, nullptr, &error));
    if (!connection) return fail("cannot open the session bus: " + take_error_message(error, "unknown error"));
    refusals->attach(connection.get());
    return connection;
}

}  // namespace lanternwell::platform::gtk
