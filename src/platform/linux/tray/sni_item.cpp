/*
 * Exports a StatusNotifierItem object on a GDBus connection, answers hosts' property reads and
 * method calls, and registers the item with the watcher. export_on registers the object at
 * OBJECT_PATH, asks for a per-process bus name and watches the watcher's name. The callbacks of
 * both set flags and call register_with_watcher, which sends the registration only once a watcher
 * is present and the name request has an answer. All callbacks get the item as user data, so it
 * must outlive its registrations, which the destructor ends.
 */
#include "platform/linux/tray/sni_item.hpp"

#include <atomic>

#include <unistd.h>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/sni_host_watch.hpp"

namespace lanternwell::platform::gtk {

namespace {

// This must match the interface name in the XML below, because export_on looks the interface up by
// it.
constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
// Every property is read-only, and nothing in this file emits the declared signals, because the
// properties never change after export.
constexpr const char* ITEM_INTROSPECTION = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="Activate"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="Scroll"><arg type="i" name="delta" direction="in"/><arg type="s" name="orientation" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg type="s" name="status"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)xml";

// Used for every pixmap property that has no image; the array is returned floating, so the variant
// that takes it owns it.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// The item holds its own reference on the connection, so the destructor's unregister calls still
// have one.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, SniProperties properties,
                                       RequestHandler on_request)
    : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))), m_properties(std::move(properties)),
      m_on_request(std::move(on_request)) {
    // The counter is shared by all items of the process, so each name is distinct: the second item
    // of process 4242 gets org.kde.StatusNotifierItem-4242-2.
    static std::atomic<int> counter{0};
    m_bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Steps are undone in the reverse order of export_on. A zero id means that step never happened, as
// after a failed registration, so it is skipped.
StatusNotifierItem::~StatusNotifierItem() {
    if (m_watcher_watch != 0) g_bus_unwatch_name(m_watcher_watch);
    if (m_name_owner != 0) g_bus_unown_name(m_name_owner);
    if (m_registration != 0) g_dbus_connection_unregister_object(m_connection.get(), m_registration);
}

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::export_on(GDBusConnection* connection,
                                                                          SniProperties properties,
                                                                          RequestHandler on_request) {
    // The XML is parsed once, on the first export, and shared by every item, as is the vtable. The
    // vtable has no set_property entry.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(ITEM_INTROSPECTION, nullptr);
    static const GDBusInterfaceVTable vtable{&StatusNotifierItem::on_method_call,
                                             &StatusNotifierItem::on_get_property, nullptr, {}};
    // The item is built through the private constructor. If a step below fails, the unique_ptr
    // destroys it, and the destructor undoes whatever was registered.
    std::unique_ptr<StatusNotifierItem> item(
        new StatusNotifierItem(connection, std::move(properties), std::move(on_request)));
    GError* error = nullptr;
    item->m_registration = g_dbus_connection_register_object(connection, OBJECT_PATH,
                                                             g_dbus_node_info_lookup_interface(node, ITEM_INTERFACE),
                                                             &vtable, item.get(), nullptr, &error);
    if (item->m_registration == 0)
        return fail("cannot export the tray icon: " + take_error_message(error, "unknown error"));

    // DO_NOT_QUEUE makes a taken name end at once in the lost callback instead of waiting in line.
    // Either outcome sets a flag, so register_with_watcher knows the request has been answered.
    item->m_name_owner = g_bus_own_name_on_connection(
        connection, item->m_bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        +[](GDBusConnection*, const gchar*, gpointer data) {
            auto* self = static_cast<StatusNotifierItem*>(data);
            self->m_name_acquired = true;
            self->register_with_watcher();
        },
        +[](GDBusConnection*, const gchar*, gpointer data) {
            // Without the well-known name the watcher is told the connection's own name, which hosts
            // accept as well.
            auto* self = static_cast<StatusNotifierItem*>(data);
            self->m_name_lost = true;
            self->register_with_watcher();
        },
        item.get(), nullptr);
    // A watcher that appears, at start or later, gets the item registered again. When the watcher
    // vanishes, only the flag is cleared.
    item->m_watcher_watch = g_bus_watch_name_on_connection(
        connection, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
            auto* self = static_cast<StatusNotifierItem*>(data);
            self->m_watcher_present = true;
            self->register_with_watcher();
        },
        +[](GDBusConnection*, const gchar*, gpointer data) {
            static_cast<StatusNotifierItem*>(data)->m_watcher_present = false;
        },
        item.get(), nullptr);
    return item;
}

// Both conditions arrive in either order, and whichever comes second sends the registration. If
// the watcher appears first, this returns early; the name callback then calls it again and it goes
// through.
void StatusNotifierItem::register_with_watcher() {
    if (!m_watcher_present || !(m_name_acquired || m_name_lost)) return;
    GDBusConnection* connection = m_connection.get();
    const char* service = m_name_acquired ? m_bus_name.c_str() : g_dbus_connection_get_unique_name(connection);
    // A watcher that refuses us leaves the icon unseen but the program working; there is nobody to tell.
    g_dbus_connection_call(connection, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", service), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                        gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string name = method;
    // Scroll's arguments are (is), not the (ii) position the other methods take, so it is answered
    // and ignored before the position is read.
    if (name == "Scroll") {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    SniRequest request = SniRequest::activate;
    if (name == "ContextMenu") {
        request = SniRequest::context_menu;
    } else if (name == "SecondaryActivate") {
        request = SniRequest::secondary_activate;
    } else if (name != "Activate") {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "unknown method %s", method);
        return;
    }
    // The host waits for the answer; the handler may take its time, so the reply goes out first.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (item->m_on_request) item->m_on_request(request, x, y);
}

// property() has an answer for every name, so no error is set here.
GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* property, GError**, gpointer self) {
    return static_cast<StatusNotifierItem*>(self)->property(property);
}

// Returns one pixmap of the configured size, or an empty array when there is no icon. The byte
// count must equal width × height × 4, which make_tray_icon checks on the image before converting
// it.
GVariant* StatusNotifierItem::icon_pixmaps() const {
    if (m_properties.icon_argb.empty()) return no_pixmaps();
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, m_properties.icon_argb.data(),
                                                m_properties.icon_argb.size(), 1);
    // @ay takes the byte variant as it is; the tuple sinks its floating reference, and the array
    // sinks the tuple's.
    GVariant* pixmap = g_variant_new("(ii@ay)", m_properties.icon_width, m_properties.icon_height, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

GVariant* StatusNotifierItem::property(const std::string& name) const {
    const auto& p = m_properties;
    // Category, Status and WindowId are constants; the remaining answers come from the properties.
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(p.id.c_str());
    if (name == "Title") return g_variant_new_string(p.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return icon_pixmaps();
    // The tuple holds icon name, pixmaps, title and description. The tooltip text goes in the
    // title slot, and the other fields are empty.
    if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), p.tooltip.c_str(), "");
    if (name == "ItemIsMenu") return g_variant_new_boolean(p.item_is_menu);
    // An object path cannot be empty, so an item without a menu reports the root path.
    if (name == "Menu") return g_variant_new_object_path(p.menu_path.empty() ? "/" : p.menu_path.c_str());
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
    // Icon names, the theme path and the attention movie: the item draws from its pixmap only.
    return g_variant_new_string("");
}

}  // namespace lanternwell::platform::gtk
