#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/error.hpp"
#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

// What an org.kde.StatusNotifierItem shows of itself. Nothing here changes after export.
struct SniProperties {
    std::string id;
    std::string title;
    std::string tooltip;
    std::int32_t icon_width = 0;
    std::int32_t icon_height = 0;
    std::vector<std::uint8_t> icon_argb;  // ARGB32 in network byte order
    std::string menu_path;
    bool item_is_menu = false;
};

// The host's requests on the item: Activate, ContextMenu, SecondaryActivate, each with the pointer position.
enum class SniRequest { activate, context_menu, secondary_activate };

// A StatusNotifierItem exported with GDBus under a well-known name of its own, and registered with
// org.kde.StatusNotifierWatcher: once the name is ours and again every time a watcher appears.
class StatusNotifierItem {
public:
    using RequestHandler = std::function<void(SniRequest request, std::int32_t x, std::int32_t y)>;

    static constexpr const char* OBJECT_PATH = "/StatusNotifierItem";

    static Result<std::unique_ptr<StatusNotifierItem>> export_on(GDBusConnection* connection, SniProperties properties,
                                                                 RequestHandler on_request);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    const std::string& bus_name() const { return m_bus_name; }

private:
    StatusNotifierItem(GDBusConnection* connection, SniProperties properties, RequestHandler on_request);

    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError**, gpointer self);
    GVariant* property(const std::string& name) const;
    GVariant* icon_pixmaps() const;
    void register_with_watcher();

    GObjectPtr<GDBusConnection> m_connection;
    SniProperties m_properties;
    RequestHandler m_on_request;
    std::string m_bus_name;
    guint m_registration = 0;
    guint m_name_owner = 0;
    guint m_watcher_watch = 0;
    bool m_name_acquired = false;
    bool m_name_lost = false;
    bool m_watcher_present = false;
};

}  // namespace lanternwell::platform::gtk
