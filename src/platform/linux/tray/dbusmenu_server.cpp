/*
 * Serves com.canonical.dbusmenu for one tray menu on a GDBus connection. export_on registers the
 * object, and each incoming call reaches on_method_call. That call hands the method name and
 * arguments to answer_dbusmenu_call, which works only over DbusMenuLayout and returns either reply
 * values or an error, plus the identifiers clicked. method_call sends that answer first and only
 * then turns each clicked identifier into the item's own id through the click handler. The
 * registration lasts as long as the server object, whose destructor removes it.
 */
#include "platform/linux/tray/dbusmenu_server.hpp"

#include <set>
#include <string_view>
#include <vector>

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

namespace {

constexpr const char* MENU_INTERFACE = "com.canonical.dbusmenu";
constexpr const char* MENU_INTROSPECTION = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// The menu never changes once exported, so its layout has one revision.
constexpr guint32 REVISION = 1;

// Hosts name a handful of items or properties in one call (this menu has five items); a request naming more than
// this comes from no host and is refused before it costs anything, since every name would be work on the main
// thread and, in the worst case, part of a reply beyond the bus's message limit.
constexpr gsize MAX_NAMES_PER_CALL = 1024;

// "&s" borrows each string from the variant, and the set drops repeats, so ["label", "label"]
// filters to one name.
std::set<std::string> string_set(GVariant* strings) {
    std::set<std::string> names;
    GVariantIter iter;
    g_variant_iter_init(&iter, strings);
    const gchar* name = nullptr;
    while (g_variant_iter_next(&iter, "&s", &name)) names.emplace(name);
    return names;
}

// The identifiers of `ints` that pass `keep`, each once, in the order of their first appearance.
template <typename Keep>
std::vector<std::int32_t> distinct_ids(GVariant* ints, Keep keep) {
    gsize count = 0;
    // The array is read in place. For the input [3, 1, 3, 9] with a keep that accepts the items 1
    // to 3, the result is [3, 1].
    const auto* values = static_cast<const gint32*>(g_variant_get_fixed_array(ints, &count, sizeof(gint32)));
    std::vector<std::int32_t> ids;
    std::set<std::int32_t> seen;
    for (gsize i = 0; i < count; ++i) {
        if (keep(values[i]) && seen.insert(values[i]).second) ids.push_back(values[i]);
    }
    return ids;
}

// Refuses a call whose array argument at `index` holds more than MAX_NAMES_PER_CALL entries; counting them reads
// only the array's length.
bool refuse_oversized(GVariant* parameters, gsize index, DbusMenuAnswer& answer) {
    // g_variant_n_children counts only the array's length, so the check comes before any
    // unpacking.
    const GVariantPtr list(g_variant_get_child_value(parameters, index));
    const gsize count = g_variant_n_children(list.get());
    if (count <= MAX_NAMES_PER_CALL) return false;
    answer.error = G_DBUS_ERROR_LIMITS_EXCEEDED;
    answer.message = "too many entries in one request: " + std::to_string(count) + " (at most " +
                     std::to_string(MAX_NAMES_PER_CALL) + ")";
    return true;
}

// The array is returned floating, for the enclosing g_variant_new to consume.
GVariant* int_array(const std::vector<std::int32_t>& ids) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("ai"));
    for (const auto id : ids) g_variant_builder_add(&builder, "i", id);
    return g_variant_builder_end(&builder);
}

// The empty value of a dbusmenu item property that our items do not set.
GVariant* unset_property(std::string_view name) {
    // icon-data is an empty byte array, shortcut an empty aas, toggle-state -1, and any other name
    // an empty string.
    if (name == "icon-data") return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1);
    if (name == "shortcut") return g_variant_new_array(G_VARIANT_TYPE("as"), nullptr, 0);
    if (name == "toggle-state") return g_variant_new_int32(-1);
    return g_variant_new_string("");
}

}  // namespace

// The connection is referenced so the destructor can still unregister on it.
DbusMenuServer::DbusMenuServer(GDBusConnection* connection, std::shared_ptr<TrayMenu> menu, ClickHandler on_click)
    : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))), m_layout(std::move(menu)),
      m_on_click(std::move(on_click)) {}

DbusMenuServer::~DbusMenuServer() {
    // A zero registration means export_on failed, so there is nothing to remove.
    if (m_registration != 0) g_dbus_connection_unregister_object(m_connection.get(), m_registration);
}

Result<std::unique_ptr<DbusMenuServer>> DbusMenuServer::export_on(GDBusConnection* connection,
                                                                  const char* object_path,
                                                                  std::shared_ptr<TrayMenu> menu,
                                                                  ClickHandler on_click) {
    // The introspection data and the vtable are built on the first export and shared by every
    // later one. The vtable's set_property slot is null because all four properties are read-only.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(MENU_INTROSPECTION, nullptr);
    static const GDBusInterfaceVTable vtable{&DbusMenuServer::on_method_call, &DbusMenuServer::on_get_property,
                                             nullptr, {}};
    std::unique_ptr<DbusMenuServer> server(new DbusMenuServer(connection, std::move(menu), std::move(on_click)));
    GError* error = nullptr;
    // The server itself is the user data, with no destroy notify; the registration therefore must
    // not outlive it, which the destructor ensures.
    server->m_registration = g_dbus_connection_register_object(connection, object_path,
                                                               g_dbus_node_info_lookup_interface(node, MENU_INTERFACE),
                                                               &vtable, server.get(), nullptr, &error);
    // On failure, the returned error discards the unique_ptr and with it the server.
    if (server->m_registration == 0)
        return fail("cannot export the tray menu: " + take_error_message(error, "unknown error"));
    return server;
}

void DbusMenuServer::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<DbusMenuServer*>(self)->method_call(method, parameters, invocation);
}

GVariant* DbusMenuServer::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                          const gchar* property, GError**, gpointer) {
    const std::string name = property;
    // Only the four introspected properties reach this function. Any name not matched here is
    // IconThemePath, whose type is as.
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    return g_variant_new_strv(nullptr, 0);  // IconThemePath: the menu has no icons of its own
}

DbusMenuAnswer answer_dbusmenu_call(const DbusMenuLayout& layout, std::string_view method, GVariant* parameters) {
    DbusMenuAnswer answer;
    // The reply is sunk, so the answer holds a full reference whatever the constructor returned.
    const auto reply = [&](GVariant* value) { answer.reply.reset(g_variant_ref_sink(value)); };
    const auto invalid_id = [&](std::int32_t id) {
        answer.error = G_DBUS_ERROR_INVALID_ARGS;
        answer.message = "no menu item with id " + std::to_string(id);
    };
    if (method == "GetLayout") {
        // Argument 2 is propertyNames, the only array GetLayout takes.
        if (refuse_oversized(parameters, 2, answer)) return answer;
        gint32 parent = 0;
        gint32 depth = 0;
        GVariant* names = nullptr;
        // The "@as" receives a new reference, which names_owned releases.
        g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
        const GVariantPtr names_owned(names);
        const auto tree = layout.layout(parent, depth, string_set(names));
        if (!tree) {
            invalid_id(parent);
        } else {
            // The floating layout tree is consumed by the "@" in the tuple constructor, beside the
            // fixed revision.
            reply(g_variant_new("(u@(ia{sv}av))", REVISION, *tree));
        }
    } else if (method == "GetGroupProperties") {
        // Both the ids (argument 0) and the names (argument 1) are bounded.
        if (refuse_oversized(parameters, 0, answer) || refuse_oversized(parameters, 1, answer)) return answer;
        GVariant* ids = nullptr;
        GVariant* names = nullptr;
        g_variant_get(parameters, "(@ai@as)", &ids, &names);
        const GVariantPtr ids_owned(ids);
        const GVariantPtr names_owned(names);
        // Each known item is answered once however often it is named; unknown ones are left out.
        auto wanted = distinct_ids(ids, [&](std::int32_t id) { return layout.has(id); });
        // An empty list asks for every item.
        if (g_variant_n_children(ids) == 0) wanted = layout.ids();
        const auto filter = string_set(names);
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
        for (const auto id : wanted) {
            g_variant_builder_add(&builder, "(i@a{sv})", id, layout.properties(id, filter));
        }
        reply(g_variant_new("(a(ia{sv}))", &builder));
    } else if (method == "GetProperty") {
        gint32 id = 0;
        const gchar* name = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &name);
        if (!layout.has(id)) {
            invalid_id(id);
        } else {
            // The dictionary is narrowed to the one name and sunk so it can be searched.
            // g_variant_lookup_value returns null when the item sets no such property, such as
            // "icon-name".
            const GVariantPtr props(g_variant_ref_sink(layout.properties(id, {name})));
            GVariantPtr value(g_variant_lookup_value(props.get(), name, nullptr));
            // Hosts ask for every property they know, set or not; an unset one is answered with its empty value.
            if (!value) value.reset(g_variant_ref_sink(unset_property(name)));
            reply(g_variant_new("(v)", value.get()));
        }
    } else if (method == "Event") {
        gint32 id = 0;
        const gchar* event = nullptr;
        // The data and timestamp are skipped by passing null for them.
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        if (!layout.has(id)) {
            invalid_id(id);
        } else {
            reply(g_variant_new_tuple(nullptr, 0));
            // Any event id other than "clicked" is acknowledged and otherwise ignored.
            if (std::string_view(event) == "clicked") answer.clicks.push_back(id);
        }
    } else if (method == "EventGroup") {
        if (refuse_oversized(parameters, 0, answer)) return answer;
        GVariantIter* events = nullptr;
        // "a(isvu)" yields a heap iterator, which owned_events frees.
        g_variant_get(parameters, "(a(isvu))", &events);
        const GVariantIterPtr owned_events(events);
        std::set<std::int32_t> unknown;
        std::vector<std::int32_t> errors;
        gint32 id = 0;
        const gchar* event = nullptr;
        // Unknown ids are listed once each, in order, without stopping the rest. For the events
        // (5, clicked), (1, clicked), (5, clicked) over three items, the errors are [5] and the
        // clicks are [1].
        while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
            if (!layout.has(id)) {
                if (unknown.insert(id).second) errors.push_back(id);
            } else if (std::string_view(event) == "clicked") {
                // Every click counts, also several of one item: each is one choice of the learner's.
                answer.clicks.push_back(id);
            }
        }
        reply(g_variant_new("(@ai)", int_array(errors)));
    } else if (method == "AboutToShow") {
        gint32 id = 0;
        g_variant_get(parameters, "(i)", &id);
        if (!layout.has(id)) {
            invalid_id(id);
        } else {
            // The layout's revision never changes, so no item ever needs an update before showing.
            reply(g_variant_new("(b)", FALSE));
        }
    } else if (method == "AboutToShowGroup") {
        if (refuse_oversized(parameters, 0, answer)) return answer;
        GVariant* ids = nullptr;
        g_variant_get(parameters, "(@ai)", &ids);
        const GVariantPtr ids_owned(ids);
        // updatesNeeded is always empty; idErrors lists each unknown id once.
        const auto errors = distinct_ids(ids, [&](std::int32_t id) { return !layout.has(id); });
        reply(g_variant_new("(@ai@ai)", int_array({}), int_array(errors)));
    } else {
        answer.error = G_DBUS_ERROR_UNKNOWN_METHOD;
        answer.message = "unknown method " + std::string(method);
    }
    return answer;
}

void DbusMenuServer::method_call(const std::string& method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation) {
    const DbusMenuAnswer answer = answer_dbusmenu_call(m_layout, method, parameters);
    if (!answer.reply) {
        // answer.error keeps G_DBUS_ERROR_FAILED unless a branch set another code.
        g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, answer.error, answer.message.c_str());
        return;
    }
    // The host waits for this answer; a handler that takes its time (or ends the program) must not leave it
    // hanging, so the reply goes out before any click is handled.
    g_dbus_method_invocation_return_value(invocation, answer.reply.get());
    // Clicks are reported in the order they were received, so a repeated item fires its handler
    // once per click.
    for (const auto clicked : answer.clicks) click(clicked);
}

void DbusMenuServer::click(std::int32_t id) {
    // The root and unknown ids resolve to null, and a disabled item is ignored even when a host
    // sends "clicked" for it. The handler receives the item's own string id, not its dbusmenu
    // number.
    if (const TrayMenuItem* item = m_layout.item(id); item != nullptr && item->config().enabled && m_on_click)
        m_on_click(item->id());
}

}  // namespace lanternwell::platform::gtk
