/*
 * Sends desktop notifications to the freedesktop notification server over the session bus. connect
 * opens the bus, asks once whether the server name is owned or can be started on demand, and then
 * watches the name; can_show reads that state to refuse early. Each show passes through send,
 * which holds notifications back until the server's capabilities are known, and then notify, which
 * escapes the body for a markup-reading server and issues the Notify call. The Watch is the state
 * shared with the bus callbacks, which reach it through weak pointers and do nothing once the
 * service is gone.
 */
#include "platform/linux/notification/notification_service.hpp"

#include <utility>

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

namespace {

constexpr const char* SERVER_NAME = "org.freedesktop.Notifications";
constexpr const char* SERVER_PATH = "/org/freedesktop/Notifications";
constexpr const char* DESKTOP_ENTRY = "com.lanternwell.desktop";
constexpr const char* APP_NAME = "Lanternwell";
// Urgency is sent as a byte; in the notification specification 0 is low, 1 normal and 2 critical.
constexpr guchar URGENCY_NORMAL = 1;
constexpr int CALL_TIMEOUT_MS = 10000;

}  // namespace

// What the service knows of the server, shared with the callbacks of calls still under way, which may end
// after the service itself.
struct DbusNotificationService::Watch {
    bool owner_known = false;  // the bus has told us whether the name has an owner
    bool has_owner = false;
    bool activatable = false;  // the bus can start a server on first use
    std::optional<bool> body_markup;  // the current server's capability, once asked
    // Notifications sent while body_markup is unknown, resumed in arrival order once the
    // capabilities call ends.
    std::vector<std::function<void()>> waiting_for_capabilities;
    // True while a GetCapabilities call is in flight, so only the first waiting notification
    // starts one.
    bool asking = false;
};

// Only &, < and > are replaced and quotes pass through, so "a<b & c" becomes "a&lt;b &amp; c".
std::string escape_body_markup(std::string_view body) {
    std::string escaped;
    escaped.reserve(body.size());
    for (const char c : body) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

DbusNotificationService::DbusNotificationService(GDBusConnection* connection, std::string product_name)
    : m_connection(connection), m_product_name(std::move(product_name)), m_watch(std::make_shared<Watch>()) {}

DbusNotificationService::~DbusNotificationService() {
    if (m_name_watch != 0) g_bus_unwatch_name(m_name_watch);
}

std::shared_ptr<DbusNotificationService> DbusNotificationService::connect(std::string product_name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    std::shared_ptr<DbusNotificationService> service(new DbusNotificationService(bus, std::move(product_name)));
    // Without a bus the service is still returned, and can_show refuses every notification because
    // m_connection is null.
    if (bus == nullptr) return service;

    // Desktops usually start their notification server on demand, so a name without an owner is only a
    // missing server when the bus cannot start one either.
    GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                  nullptr);
    // If this call fails, activatable stays false and a name without an owner is then taken as no
    // server.
    if (names != nullptr) {
        const GVariantPtr owned(names);
        GVariantIter* iter = nullptr;
        g_variant_get(names, "(as)", &iter);
        const GVariantIterPtr owned_iter(iter);
        const gchar* name = nullptr;
        while (g_variant_iter_next(iter, "&s", &name)) {
            if (std::string_view(name) == SERVER_NAME) service->m_watch->activatable = true;
        }
    }

    // Whether a server runs now is asked here once, so that the first notification is refused at once when
    // there is none; the watch below keeps it current from then on.
    GVariant* owner = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", SERVER_NAME), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    // If this call fails, owner_known stays false and can_show lets notifications through until
    // the watch reports.
    if (owner != nullptr) {
        const GVariantPtr owned(owner);
        gboolean has_owner = FALSE;
        g_variant_get(owner, "(b)", &has_owner);
        service->m_watch->owner_known = true;
        service->m_watch->has_owner = has_owner;
    }

    // The name callbacks get a heap-held weak pointer, freed by the destroy notify given last, so
    // they update the Watch only while the service still holds it.
    auto* watch = new std::weak_ptr<Watch>(service->m_watch);
    service->m_name_watch = g_bus_watch_name_on_connection(
        bus, SERVER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
            if (const auto state = static_cast<std::weak_ptr<Watch>*>(data)->lock()) {
                state->owner_known = true;
                state->has_owner = true;
            }
        },
        +[](GDBusConnection*, const gchar*, gpointer data) {
            if (const auto state = static_cast<std::weak_ptr<Watch>*>(data)->lock()) {
                state->owner_known = true;
                state->has_owner = false;
                // The next server may read markup differently.
                state->body_markup.reset();
            }
        },
        watch, +[](gpointer data) { delete static_cast<std::weak_ptr<Watch>*>(data); });
    return service;
}

// Refuses only when the owner state is known, the name has no owner and the bus cannot start a
// server; with has_owner false but activatable true the notification still goes out, since the bus
// starts the server for the call.
Result<void> DbusNotificationService::can_show() const {
    if (m_connection == nullptr) return fail("no session bus for notifications");
    if (m_watch->owner_known && !m_watch->has_owner && !m_watch->activatable)
        return fail("no notification server is running");
    return {};
}

Result<void> DbusNotificationService::show(const Notification& notification) {
    auto possible = can_show();
    if (!possible) return possible;
    // Without a Done, the Notify reply is discarded and any error is freed in its callback.
    send(notification.title.value_or(m_product_name), notification.body.value_or(""), nullptr);
    return {};
}

void DbusNotificationService::show(const Notification& notification, Done done) {
    auto possible = can_show();
    if (!possible) {
        if (done) done(std::move(possible));
        return;
    }
    send(notification.title.value_or(m_product_name), notification.body.value_or(""), std::move(done));
}

void DbusNotificationService::send(std::string summary, std::string body, Done done) {
    if (m_watch->body_markup) return notify(summary, body, std::move(done));
    // The server's capabilities decide whether the body is markup; ask once per server and let every
    // notification that arrives meanwhile wait for the answer.
    m_watch->waiting_for_capabilities.push_back(
        [this, summary = std::move(summary), body = std::move(body), done = std::move(done)]() mutable {
            notify(summary, body, std::move(done));
        });
    // Three notifications sent before the answer make one GetCapabilities call and three queued
    // sends.
    if (m_watch->asking) return;
    m_watch->asking = true;
    // The callback reaches the Watch only through this weak pointer; the Call itself is deleted by
    // the callback on every path.
    struct Call {
        std::weak_ptr<Watch> watch;
    };
    g_dbus_connection_call(
        m_connection.get(), SERVER_NAME, SERVER_PATH, SERVER_NAME, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            const auto watch = call->watch.lock();
            // When the service is gone, its queued notifications went with the Watch and nothing
            // is sent.
            if (!watch) return;
            bool markup = false;
            // On failure body_markup stays unset, so the waiting notifications go out with a
            // literal body and the next send asks the server again.
            if (reply) {
                GVariantIter* iter = nullptr;
                g_variant_get(reply.get(), "(as)", &iter);
                const GVariantIterPtr owned_iter(iter);
                const gchar* capability = nullptr;
                while (g_variant_iter_next(iter, "&s", &capability)) {
                    if (std::string_view(capability) == "body-markup") markup = true;
                }
                watch->body_markup = markup;
            }
            // Without an answer the notifications still go out: Notify reports the failure to each.
            watch->asking = false;
            // The queue is emptied before any resume runs, leaving the Watch ready for a later
            // round of asking.
            auto waiting = std::exchange(watch->waiting_for_capabilities, {});
            for (auto& resume : waiting) resume();
        },
        new Call{m_watch});
}

void DbusNotificationService::notify(const std::string& summary, const std::string& body, Done done) {
    const std::string shown_body = m_watch->body_markup.value_or(false) ? escape_body_markup(body) : body;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(DESKTOP_ENTRY));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(URGENCY_NORMAL));
    // Notify's arguments in order: app name, replaces id 0 for a new notification, an empty icon,
    // summary, body, no actions, the hints, and -1 for the server's default expiry; the floating
    // variant is consumed by the call.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", APP_NAME, 0u, "", summary.c_str(), shown_body.c_str(),
                                         nullptr, &hints, -1);
    g_dbus_connection_call(
        m_connection.get(), SERVER_NAME, SERVER_PATH, SERVER_NAME, "Notify", parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // The Done was moved to the heap for the call; this unique_ptr frees it on every
            // return.
            std::unique_ptr<Done> answer(static_cast<Done*>(data));
            GError* error = nullptr;
            const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
            // An empty Done comes from the show without a callback; only the error needs freeing
            // then.
            if (!*answer) {
                const GErrorPtr ignored(error);
                return;
            }
            if (reply) {
                (*answer)({});
            } else {
                (*answer)(fail("the notification was not shown: " + take_error_message(error, "unknown error")));
            }
        },
        new Done(std::move(done)));
}

}  // namespace lanternwell::platform::gtk
