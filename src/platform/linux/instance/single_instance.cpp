// The single-instance guard: the first instance owns the application's name on the session bus; a later
// launch hands its arguments and working directory to the owner and ends with exit code 0 before anything of
// its own comes up. Without a session bus every launch runs as an ordinary instance.
#include <gio/gio.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/built_in_context.hpp"
#include "platform/app.hpp"
#include "platform/linux/common/dispatch.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/instance/single_instance_args.hpp"

namespace lanternwell::platform {
namespace {

constexpr const char* INTERFACE_NAME = "com.lanternwell.desktop.SingleInstance";
constexpr const char* INTROSPECTION =
    "<node><interface name='com.lanternwell.desktop.SingleInstance'>"
    "<method name='HandOver'><arg type='as' name='args' direction='in'/>"
    "<arg type='s' name='cwd' direction='in'/></method>"
    "</interface></node>";
constexpr gint HAND_OVER_TIMEOUT_MS = 10'000;
constexpr guint32 DO_NOT_QUEUE = 0x4;
constexpr guint32 PRIMARY_OWNER = 1;
constexpr guint32 ALREADY_OWNER = 4;

// The process's own argument list, program path first, as the kernel keeps it.
std::vector<std::string> own_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // Through the stream buffer: g++ 12 reports istreambuf_iterator's inlined form as a null dereference.
    std::ostringstream text;
    text << file.rdbuf();
    const std::string all = std::move(text).str();
    return gtk::split_argument_block(all);
}

// Empty when it cannot be read or is not valid UTF-8.
std::string own_working_directory() {
    gtk::GCharPtr cwd(g_get_current_dir());
    if (!cwd || !g_utf8_validate(cwd.get(), -1, nullptr)) return {};
    return cwd.get();
}

class SingleInstancePlugin final : public Plugin {
public:
    explicit SingleInstancePlugin(SecondInstanceCallback callback) : m_callback(callback) {}
    ~SingleInstancePlugin() override { release(); }

    std::string_view name() const override { return "single-instance"; }

    Result<void> initialize(App& app) override {
        m_app = &app;
        const std::string bus_name = app.context().config.identifier;
        m_path = "/" + bus_name;
        for (auto& c : m_path) {
            if (c == '.') c = '/';
            if (c == '-') c = '_';
        }

        GError* error = nullptr;
        m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!m_bus) {
            // No session bus: nobody could find this instance, and it could find nobody.
            g_clear_error(&error);
            return {};
        }
        if (!export_object()) return {};

        auto owned = request_name(bus_name);
        if (!owned) {
            release();
            return {};
        }
        if (*owned) return {};

        if (hand_over(bus_name)) {
            // Handed over: this launch brings up nothing of its own.
            release();
            app.exit(0);
        }
        // An owner that has just ended still holds the name until the bus notices; ask once more before
        // settling for an ordinary instance that nobody could hand over to.
        if (auto again = request_name(bus_name); again && *again) return {};
        // The owner did not take the hand-over: go on as an ordinary instance.
        release();
        return {};
    }

private:
    // True when this process now owns the name, false when another does, nothing when the bus refused to say.
    std::optional<bool> request_name(const std::string& bus_name) {
        GError* error = nullptr;
        gtk::GVariantPtr reply(g_dbus_connection_call_sync(
            m_bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", bus_name.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, &error));
        if (!reply) {
            g_clear_error(&error);
            return std::nullopt;
        }
        guint32 result = 0;
        g_variant_get(reply.get(), "(u)", &result);
        return result == PRIMARY_OWNER || result == ALREADY_OWNER;
    }

    bool export_object() {
        GError* error = nullptr;
        m_info.reset(g_dbus_node_info_new_for_xml(INTROSPECTION, &error));
        if (!m_info) {
            g_clear_error(&error);
            return false;
        }
        static const GDBusInterfaceVTable vtable = {&SingleInstancePlugin::on_call, nullptr, nullptr, {}};
        m_registration = g_dbus_connection_register_object(m_bus.get(), m_path.c_str(), m_info->interfaces[0],
                                                           &vtable, this, nullptr, &error);
        if (m_registration == 0) {
            g_clear_error(&error);
            return false;
        }
        return true;
    }

    bool hand_over(const std::string& bus_name) {
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("as"));
        for (const auto& arg : own_arguments()) g_variant_builder_add(&args, "s", arg.c_str());
        const auto cwd = own_working_directory();
        GError* error = nullptr;
        gtk::GVariantPtr reply(g_dbus_connection_call_sync(m_bus.get(), bus_name.c_str(), m_path.c_str(),
                                                           INTERFACE_NAME, "HandOver",
                                                           g_variant_new("(ass)", &args, cwd.c_str()), nullptr,
                                                           G_DBUS_CALL_FLAGS_NONE, HAND_OVER_TIMEOUT_MS, nullptr,
                                                           &error));
        g_clear_error(&error);
        return reply != nullptr;
    }

    // Hand-over data is taken only from a process of the same user.
    bool same_user(const char* sender) {
        GError* error = nullptr;
        gtk::GVariantPtr reply(g_dbus_connection_call_sync(
            m_bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixUser", g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            HAND_OVER_TIMEOUT_MS, nullptr, &error));
        g_clear_error(&error);
        if (!reply) return false;
        guint32 uid = 0;
        g_variant_get(reply.get(), "(u)", &uid);
        return uid == getuid();
    }

    static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<SingleInstancePlugin*>(data);
        if (g_strcmp0(method, "HandOver") != 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       "no such method");
            return;
        }
        if (!sender || !self->same_user(sender)) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "hand-over refused");
            return;
        }
        gtk::HandOver hand_over = gtk::read_hand_over(parameters);
        // The second launch waits for this answer, so it ends only after the hand-over was handled.
        if (self->m_callback && self->m_app) {
            gtk::run_guarded([&] {
                self->m_callback(*self->m_app, std::move(hand_over.args), std::move(hand_over.cwd));
            });
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // The callback may have asked the program to end; the answer must leave before the process does, or the
        // second launch would take the missing answer for a refusal and come up as an instance of its own.
        g_dbus_connection_flush_sync(self->m_bus.get(), nullptr, nullptr);
    }

    void release() {
        if (m_bus && m_registration != 0) g_dbus_connection_unregister_object(m_bus.get(), m_registration);
        m_registration = 0;
        m_info.reset();
        m_bus.reset();
    }

    SecondInstanceCallback m_callback;
    App* m_app = nullptr;
    std::string m_path;
    gtk::GObjectPtr<GDBusConnection> m_bus;
    gtk::GlibHandle<GDBusNodeInfo, g_dbus_node_info_unref> m_info;
    guint m_registration = 0;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
    return std::make_unique<SingleInstancePlugin>(callback);
}

}  // namespace lanternwell::platform
