#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

#include "platform/error.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/dbusmenu_layout.hpp"

namespace lanternwell::platform::gtk {

// What a dbusmenu method call is answered with: the reply's out-arguments, or a D-Bus error when there is no
// reply, and the items that the call clicked, to be reported only once the answer has gone out.
struct DbusMenuAnswer {
    GVariantPtr reply;
    GDBusError error = G_DBUS_ERROR_FAILED;
    std::string message;
    std::vector<std::int32_t> clicks;
};

// Answers one call of the com.canonical.dbusmenu interface, whose arguments the bus has checked against the
// interface's in-signature. Touches no connection, so it can be driven without a bus.
DbusMenuAnswer answer_dbusmenu_call(const DbusMenuLayout& layout, std::string_view method, GVariant* parameters);

// Exports a tray menu as com.canonical.dbusmenu at one object path. A "clicked" event on an item is answered
// first and then reported with the item's identifier, on the main thread.
class DbusMenuServer {
public:
    using ClickHandler = std::function<void(const std::string& item_id)>;

    static Result<std::unique_ptr<DbusMenuServer>> export_on(GDBusConnection* connection, const char* object_path,
                                                             std::shared_ptr<TrayMenu> menu, ClickHandler on_click);
    ~DbusMenuServer();
    DbusMenuServer(const DbusMenuServer&) = delete;
    DbusMenuServer& operator=(const DbusMenuServer&) = delete;

private:
    DbusMenuServer(GDBusConnection* connection, std::shared_ptr<TrayMenu> menu, ClickHandler on_click);

    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError**, gpointer self);
    void method_call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void click(std::int32_t id);

    GObjectPtr<GDBusConnection> m_connection;
    DbusMenuLayout m_layout;
    ClickHandler m_on_click;
    guint m_registration = 0;
};

}  // namespace lanternwell::platform::gtk
