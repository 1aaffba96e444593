// The builders are the same on every platform: they collect settings and hand them to the application's
// factories, which the platform implements.
#include "platform/app.hpp"

namespace lanternwell::platform {

// The default set-up step succeeds without touching the application.
AppBuilder::AppBuilder() : m_setup([](App&) -> Result<void> { return {}; }) {}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
    m_plugins.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupFn step) {
    m_setup = std::move(step);
    return *this;
}

// Only the label and URL are set here. Every other setting keeps WindowConfig's defaults until a
// setter changes it.
WindowBuilder::WindowBuilder(App& app, std::string label, web::Url external_url)
    : m_app(app) {
    m_config.label = std::move(label);
    m_config.url = std::move(external_url);
}

WindowBuilder& WindowBuilder::title(std::string title) {
    m_config.title = std::move(title);
    return *this;
}

// This setter returns a Result instead of the builder, so it cannot be chained. A malformed image
// leaves any earlier icon in place.
Result<void> WindowBuilder::icon(RgbaImage icon) {
    if (!icon.is_well_formed()) return fail("invalid icon: the pixel data does not match its width and height");
    m_config.icon = std::move(icon);
    return {};
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
    m_config.inner_size = LogicalSize{width, height};
    return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
    m_config.min_inner_size = LogicalSize{width, height};
    return *this;
}

WindowBuilder& WindowBuilder::resizable(bool on) {
    m_config.resizable = on;
    return *this;
}

WindowBuilder& WindowBuilder::decorations(bool on) {
    m_config.decorations = on;
    return *this;
}

WindowBuilder& WindowBuilder::center() {
    m_config.center = true;
    return *this;
}

// Scripts accumulate in call order. This variant stores an empty command, which sets it apart from
// the admitted variant below.
WindowBuilder& WindowBuilder::initialization_script(std::string script, bool top_frame_only) {
    m_config.init_scripts.push_back(InitScript{std::move(script), top_frame_only, {}});
    return *this;
}

// The command is kept beside the script in the same InitScript entry.
WindowBuilder& WindowBuilder::initialization_script_where_admitted(std::string script, bool top_frame_only,
                                                                   std::string command) {
    m_config.init_scripts.push_back(InitScript{std::move(script), top_frame_only, std::move(command)});
    return *this;
}

WindowBuilder& WindowBuilder::on_page_load(PageLoadHandler handler) {
    m_config.on_page_load = handler;
    return *this;
}

// The settings are moved into the application's factory, so the builder's config is consumed by
// this call.
Result<std::shared_ptr<Window>> WindowBuilder::build() { return m_app.create_window(std::move(m_config)); }

// Unlike WindowBuilder, this builder holds no application. The application is passed to build
// instead.
TrayIconBuilder::TrayIconBuilder(std::string id) { m_config.id = std::move(id); }

TrayIconBuilder& TrayIconBuilder::icon(RgbaImage icon) {
    m_config.icon = std::move(icon);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
    m_config.tooltip = std::move(text);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(std::shared_ptr<Menu> menu) {
    m_config.menu = std::move(menu);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::show_menu_on_left_click(bool on) {
    m_config.show_menu_on_left_click = on;
    return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
    m_config.on_menu_event = handler;
    return *this;
}

TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconEventHandler handler) {
    m_config.on_tray_icon_event = handler;
    return *this;
}

// As with windows, the collected settings are moved into the application's factory.
Result<std::shared_ptr<TrayIcon>> TrayIconBuilder::build(App& app) { return app.create_tray_icon(std::move(m_config)); }

}  // namespace lanternwell::platform
