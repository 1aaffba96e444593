#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "platform/error.hpp"
#include "platform/linux/tray/dbusmenu_layout.hpp"

namespace lanternwell::platform::gtk {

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

    GDBusConnection* m_connection;
    DbusMenuLayout m_layout;
    ClickHandler m_on_click;
    guint m_registration = 0;
};

}  // namespace lanternwell::platform::gtk
