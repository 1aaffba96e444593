#include "platform/linux/tray/tray.hpp"

#include <gio/gio.h>

#include "config/built_in_context.hpp"
#include "host/tray_menu.hpp"
#include "platform/linux/common/dispatch.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/dbusmenu_server.hpp"
#include "platform/linux/tray/sni_host_watch.hpp"
#include "platform/linux/tray/sni_icon.hpp"
#include "platform/linux/tray/sni_item.hpp"
#include "platform/linux/tray/tray_bus.hpp"

namespace lanternwell::platform::gtk {

namespace {

constexpr const char* MENU_PATH = "/MenuBar";

// The tray icon as a StatusNotifierItem with its menu, both on the session bus for as long as it lives.
class SniTrayIcon final : public TrayIcon {
public:
    SniTrayIcon(App& app, TrayIconConfig config) : m_app(app), m_config(std::move(config)) {}

    std::string id() const override { return m_config.id; }
    App& app() override { return m_app; }
    bool host_present() const override { return m_host_watch && m_host_watch->host_present(); }

    Result<void> export_on(GDBusConnection* connection, std::shared_ptr<TrayMenu> menu) {
        SniProperties properties;
        properties.id = m_config.id;
        properties.title = title();
        properties.tooltip = m_config.tooltip.value_or("");
        if (m_config.icon) {
            properties.icon_width = static_cast<std::int32_t>(m_config.icon->width());
            properties.icon_height = static_cast<std::int32_t>(m_config.icon->height());
            properties.icon_argb = to_argb32_network_order(*m_config.icon);
        }
        // Hosts open the menu on a left click only for an item that says it is a menu.
        properties.item_is_menu = m_config.show_menu_on_left_click;
        if (menu) {
            auto server = DbusMenuServer::export_on(connection, MENU_PATH, std::move(menu),
                                                    [this](const std::string& item) { menu_clicked(item); });
            if (!server) return std::unexpected(server.error());
            m_menu = std::move(*server);
            properties.menu_path = MENU_PATH;
        }
        auto item = StatusNotifierItem::export_on(
            connection, std::move(properties),
            [this](SniRequest request, std::int32_t x, std::int32_t y) { host_request(request, x, y); });
        if (!item) return std::unexpected(item.error());
        m_item = std::move(*item);
        m_host_watch = std::make_unique<StatusNotifierHostWatch>(connection);
        return {};
    }

private:
    std::string title() const {
        const auto& product = m_app.context().config.product_name;
        if (product && !product->empty()) return *product;
        return m_config.tooltip.value_or(m_config.id);
    }

    void menu_clicked(const std::string& item) {
        if (!m_config.on_menu_event) return;
        const auto handler = m_config.on_menu_event;
        run_guarded([&] { handler(m_app, MenuEvent{item}); });
    }

    // The shell acts on a button's release, as a desktop tray reports it; a host's request is one whole
    // click, so it is reported as a press and then a release of the button it stands for.
    void host_request(SniRequest request, std::int32_t x, std::int32_t y) {
        if (!m_config.on_tray_icon_event) return;
        MouseButton button = MouseButton::left;
        if (request == SniRequest::context_menu) button = MouseButton::right;
        if (request == SniRequest::secondary_activate) button = MouseButton::middle;
        for (const auto state : {MouseButtonState::down, MouseButtonState::up}) {
            TrayIconEvent event;
            event.kind = TrayIconEventKind::click;
            event.button = button;
            event.button_state = state;
            event.id = m_config.id;
            event.x = x;
            event.y = y;
            const auto handler = m_config.on_tray_icon_event;
            run_guarded([&] { handler(*this, std::move(event)); });
        }
    }

    App& m_app;
    TrayIconConfig m_config;
    std::unique_ptr<DbusMenuServer> m_menu;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<StatusNotifierHostWatch> m_host_watch;
};

}  // namespace

Result<std::shared_ptr<TrayIcon>> make_tray_icon(App& app, TrayIconConfig config) {
    if (config.icon && !config.icon->is_well_formed())
        return fail("invalid tray icon: the pixel data does not match its width and height");
    std::shared_ptr<TrayMenu> menu;
    if (config.menu) {
        menu = std::dynamic_pointer_cast<TrayMenu>(config.menu);
        if (!menu) return fail("the tray menu was not made by this tray service");
    }
    // The tray has a connection of its own, which no message larger than a tray host sends gets through; the
    // single-instance hand-over on the shared one may carry long argument lists.
    const auto bus = open_tray_bus();
    if (!bus) return fail("no session bus for the tray icon: " + bus.error().message);
    auto icon = std::make_shared<SniTrayIcon>(app, std::move(config));
    if (auto exported = icon->export_on(bus->get(), std::move(menu)); !exported)
        return std::unexpected(exported.error());
    return icon;
}

}  // namespace lanternwell::platform::gtk
