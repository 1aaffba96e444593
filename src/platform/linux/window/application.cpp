/*
 * Runs the GTK application: it owns the configuration record, the command router and its handlers,
 * the plugins, the windows keyed by label, and the web host and audio backend, both made on first
 * use. Every handler, built-in or plugin, is added to the router at construction. create_window
 * stores each window under a unique label, and windows remove themselves through forget_window.
 * shut_down, reached from exit or the destructor, releases everything once, in a fixed order.
 */
#include "platform/linux/window/application.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <webkit2/webkit2.h>

#include "host/core_commands.hpp"
#include "host/event_bus.hpp"
#include "host/tray_menu.hpp"
#include "platform/linux/audio/audio_backend.hpp"
#include "platform/linux/common/main_loop.hpp"
#include "platform/linux/tray/tray.hpp"
#include "platform/linux/window/web_host.hpp"
#include "platform/linux/window/web_window.hpp"

namespace lanternwell::platform::gtk {

GtkApp::GtkApp(config::BuiltInContext context, std::vector<std::unique_ptr<Plugin>> plugins)
    : m_context(std::move(context)),
      m_plugins(std::move(plugins)),
      m_router([this](std::string_view command, std::string_view window_label, std::string_view webview_label,
                      const config::PageOrigin& origin) {
          // Every routed command is checked by the context's authority against the command, the
          // window and webview labels, and the page origin.
          return m_context.authority.check(command, window_label, webview_label, origin);
      }) {
    // A script for a label with no window is dropped, and the result of eval is ignored.
    auto events = std::make_unique<EventBus>([this](const std::string& label, std::string script) {
        if (auto window = find_window(label)) (void)window->eval(std::move(script));
    });
    // The raw pointer is kept before the unique_ptr moves into m_host_handlers, which then owns
    // the bus.
    m_events = events.get();
    m_host_handlers.push_back(host::make_window_commands());
    // Builds the WebKit version as major.minor.micro; for example, 2, 44 and 1 give "2.44.1".
    m_host_handlers.push_back(host::make_app_commands(std::to_string(webkit_get_major_version()) + "." +
                                                      std::to_string(webkit_get_minor_version()) + "." +
                                                      std::to_string(webkit_get_micro_version())));
    m_host_handlers.push_back(std::move(events));
    for (auto& handler : m_host_handlers) m_router.add_handler(handler.get());
    for (auto& plugin : m_plugins) m_router.add_handler(plugin.get());
}

GtkApp::~GtkApp() { shut_down(); }

Result<void> GtkApp::initialize_plugins() {
    for (auto& plugin : m_plugins) {
        if (auto ok = plugin->initialize(*this); !ok) return ok;
    }
    return {};
}

WebHost& GtkApp::web_host() {
    if (!m_web_host) m_web_host = std::make_unique<WebHost>(*this);
    return *m_web_host;
}

std::shared_ptr<WebWindow> GtkApp::find_window(std::string_view label) {
    // The map's std::less<> comparator lets a string_view be looked up without building a string.
    const auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second;
}

std::shared_ptr<Window> GtkApp::get_window(std::string_view label) { return find_window(label); }

std::vector<std::shared_ptr<WebWindow>> GtkApp::windows() const {
    // The result holds copies of the pointers, so callers keep the windows even if they are
    // forgotten meanwhile.
    std::vector<std::shared_ptr<WebWindow>> all;
    for (const auto& [label, window] : m_windows) all.push_back(window);
    return all;
}

void GtkApp::forget_window(const std::string& label) { m_windows.erase(label); }

Result<std::filesystem::path> GtkApp::resolve_resource(std::string_view relative) {
    // For example, "web/index.html" with the program at /opt/x/bin/app gives
    // /opt/x/bin/web/index.html.
    const std::filesystem::path rel(relative);
    if (rel.is_absolute()) return fail("a resource path must be relative: " + std::string(relative));
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail("cannot find the program's folder: " + error.message());
    return exe.parent_path() / rel;
}

void GtkApp::exit(int code) {
    if (MainLoop::running()) {
        MainLoop::quit(code);
        return;
    }
    // Nothing would end a loop that is not running: clean up and end the process here.
    shut_down();
    std::exit(code);
}

std::shared_ptr<AudioBackend> GtkApp::audio() {
    if (!m_audio) m_audio = make_audio_backend();
    return m_audio;
}

Result<std::shared_ptr<Window>> GtkApp::create_window(WindowConfig config) {
    // After shutdown, no window is made, and a label already in use is refused rather than
    // replaced.
    if (m_shut_down) return fail("the application is shutting down");
    if (m_windows.contains(config.label)) return fail("a window labelled " + config.label + " exists already");
    auto window = WebWindow::create(*this, std::move(config));
    if (!window) return std::unexpected(window.error());
    m_windows.emplace((*window)->label(), *window);
    return std::shared_ptr<Window>(*window);
}

Result<std::shared_ptr<MenuItem>> GtkApp::create_menu_item(MenuItemConfig config) {
    return host::make_menu_item(std::move(config));
}

Result<std::shared_ptr<Menu>> GtkApp::create_menu(std::vector<std::shared_ptr<MenuItem>> items) {
    return host::make_menu(std::move(items));
}

Result<std::shared_ptr<TrayIcon>> GtkApp::create_tray_icon(TrayIconConfig config) {
    return make_tray_icon(*this, std::move(config));
}

void GtkApp::shut_down() {
    // This runs only once, because exit() calls it before std::exit and the destructor calls it
    // again.
    if (m_shut_down) return;
    m_shut_down = true;
    // Windows first (no close requests: the program is ending), then the tray icon and the services' state,
    // then the services themselves.
    auto windows = std::exchange(m_windows, {});
    for (auto& [label, window] : windows) window->end();
    windows.clear();
    clear_state();
    m_plugins.clear();
    m_audio.reset();
    m_web_host.reset();
}

}  // namespace lanternwell::platform::gtk
