#include "platform/linux/tray/sni_host_watch.hpp"

#include <cstring>

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

namespace {

constexpr const char* HOST_PROPERTY = "IsStatusNotifierHostRegistered";

}  // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(GDBusConnection* connection)
    : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))), m_cancellable(g_cancellable_new()) {
    m_name_watch = g_bus_watch_name_on_connection(
        connection, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
            static_cast<StatusNotifierHostWatch*>(self)->watcher_appeared(owner);
        },
        +[](GDBusConnection*, const gchar*, gpointer self) {
            static_cast<StatusNotifierHostWatch*>(self)->watcher_vanished();
        },
        this, nullptr);
}

StatusNotifierHostWatch::~StatusNotifierHostWatch() {
    // Replies still on their way find the cancellable cancelled and leave this object alone.
    g_cancellable_cancel(m_cancellable.get());
    unsubscribe();
    if (m_name_watch != 0) g_bus_unwatch_name(m_name_watch);
}

void StatusNotifierHostWatch::watcher_appeared(const char* owner) {
    unsubscribe();
    // Every signal of the watcher may change the answer: StatusNotifierHostRegistered and its counterpart, and
    // the property's own change notice. Each one is answered by reading the property again.
    m_signals = g_dbus_connection_signal_subscribe(
        m_connection.get(), owner, nullptr, nullptr, WATCHER_PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*,
            gpointer self) {
            auto* watch = static_cast<StatusNotifierHostWatch*>(self);
            if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0) watch->m_host_present = true;
            if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0 ||
                std::strcmp(signal, "StatusNotifierHostUnregistered") == 0 ||
                std::strcmp(signal, "PropertiesChanged") == 0)
                watch->read_property();
        },
        this, nullptr);
    read_property();
}

void StatusNotifierHostWatch::watcher_vanished() {
    unsubscribe();
    m_host_present = false;
}

void StatusNotifierHostWatch::unsubscribe() {
    if (m_signals != 0) g_dbus_connection_signal_unsubscribe(m_connection.get(), m_signals);
    m_signals = 0;
}

void StatusNotifierHostWatch::read_property() {
    g_dbus_connection_call(
        m_connection.get(), WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", WATCHER_NAME, HOST_PROPERTY), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
        m_cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
            const GErrorPtr failure(error);
            if (failure && g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            auto* watch = static_cast<StatusNotifierHostWatch*>(self);
            if (!reply) {
                // A watcher that is gone has no host. One that is there but cannot say is taken to exist for a
                // host: watchers are started by the hosts that use them.
                const bool gone = g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                                  g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
                watch->m_host_present = !gone && watch->m_signals != 0;
                return;
            }
            GVariant* boxed = nullptr;
            g_variant_get(reply.get(), "(v)", &boxed);
            const GVariantPtr value(boxed);
            watch->m_host_present = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
                                    g_variant_get_boolean(value.get());
        },
        this);
}

}  // namespace lanternwell::platform::gtk
