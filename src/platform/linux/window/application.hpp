#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/built_in_context.hpp"
#include "host/call_router.hpp"
#include "platform/app.hpp"

namespace lanternwell::host {
class EventBus;
}

namespace lanternwell::platform::gtk {

using host::CallRouter;
using host::EventBus;
class WebHost;
class WebWindow;

// The running application on GTK: it owns the record, the services, the windows and the web-view host.
class GtkApp final : public App {
public:
    GtkApp(config::BuiltInContext context, std::vector<std::unique_ptr<Plugin>> plugins);
    ~GtkApp() override;

    const config::BuiltInContext& context() const override { return m_context; }
    std::shared_ptr<Window> get_window(std::string_view label) override;
    Result<std::filesystem::path> resolve_resource(std::string_view relative) override;
    void exit(int code) override;
    std::shared_ptr<AudioBackend> audio() override;
    Result<std::shared_ptr<Window>> create_window(WindowConfig config) override;
    Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemConfig config) override;
    Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items) override;
    Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconConfig config) override;

    // Initializes the services in the order they were added; the first error stops there.
    Result<void> initialize_plugins();

    CallRouter& router() { return m_router; }
    // Made on first use, once GTK is up.
    WebHost& web_host();
    EventBus& events() { return *m_events; }
    std::shared_ptr<WebWindow> find_window(std::string_view label);
    std::vector<std::shared_ptr<WebWindow>> windows() const;
    // Called by a window once it has been destroyed.
    void forget_window(const std::string& label);

    // Releases the windows, the managed state (tray icon, services' state) and the services, in that order.
    void shut_down();

private:
    config::BuiltInContext m_context;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    std::vector<std::unique_ptr<Plugin>> m_host_handlers;
    CallRouter m_router;
    EventBus* m_events = nullptr;  // owned through m_host_handlers
    std::unique_ptr<WebHost> m_web_host;
    std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> m_windows;
    std::shared_ptr<AudioBackend> m_audio;
    bool m_shut_down = false;
};

}  // namespace lanternwell::platform::gtk
