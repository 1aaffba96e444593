#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/rgba_image.hpp"
#include "platform/error.hpp"

namespace lanternwell::platform {

class App;
class TrayIcon;

class MenuItem {
public:
    virtual ~MenuItem() = default;
    virtual std::string id() const = 0;
};

class Menu {
public:
    virtual ~Menu() = default;
};

struct MenuItemConfig {
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;
};

// The identifier of the chosen menu item.
struct MenuEvent {
    std::string id;
};

enum class TrayIconEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class MouseButtonState { up, down };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::move;
    MouseButton button = MouseButton::left;             // click and double click
    MouseButtonState button_state = MouseButtonState::up;  // click
    std::string id;
    double x = 0;
    double y = 0;
};

using MenuEventHandler = void (*)(App& app, MenuEvent event);
using TrayIconEventHandler = void (*)(TrayIcon& tray, TrayIconEvent event);

struct TrayIconConfig {
    std::string id;
    std::optional<RgbaImage> icon;
    std::optional<std::string> tooltip;
    std::shared_ptr<Menu> menu;
    bool show_menu_on_left_click = true;  // the right button always opens the menu
    MenuEventHandler on_menu_event = nullptr;
    TrayIconEventHandler on_tray_icon_event = nullptr;
};

// The tray service reports each mouse action to the icon-event handler first, and only then opens the menu
// where the settings ask for it.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual std::string id() const = 0;
    virtual App& app() = 0;
    // Whether a tray host is there to show the icon. Without one the icon is never seen, so nothing but the
    // window is left to reach the program by.
    virtual bool host_present() const = 0;
};

class TrayIconBuilder {
public:
    explicit TrayIconBuilder(std::string id);
    TrayIconBuilder& icon(RgbaImage icon);
    TrayIconBuilder& tooltip(std::string text);
    TrayIconBuilder& menu(std::shared_ptr<Menu> menu);
    TrayIconBuilder& show_menu_on_left_click(bool on);
    TrayIconBuilder& on_menu_event(MenuEventHandler handler);
    TrayIconBuilder& on_tray_icon_event(TrayIconEventHandler handler);
    Result<std::shared_ptr<TrayIcon>> build(App& app);

private:
    TrayIconConfig m_config;
};

}  // namespace lanternwell::platform
