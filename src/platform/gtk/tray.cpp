/*
 * Creates tray icons that keep only their settings and a reference to the application. The icon
 * answers its identifier and application, and nothing here draws it.
 */
#include "platform/gtk/tray.hpp"

namespace lanternwell::platform::gtk {

namespace {
class PendingTrayIcon final : public TrayIcon {
public:
    PendingTrayIcon(App& app, TrayIconConfig config) : m_app(app), m_config(std::move(config)) {}
    std::string id() const override { return m_config.id; }
    App& app() override { return m_app; }

private:
    // This is a reference, so the application must outlive every icon made from it.
    App& m_app;
    TrayIconConfig m_config;
};
}  // namespace

Result<std::shared_ptr<TrayIcon>> make_tray_icon(App& app, TrayIconConfig config) {
    return std::make_shared<PendingTrayIcon>(app, std::move(config));
}

}  // namespace lanternwell::platform::gtk
