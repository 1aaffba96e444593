#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace lanternwell::host {

using platform::Menu;
using platform::MenuItem;
using platform::MenuItemConfig;
using platform::Result;
using platform::fail;


// A menu item as the tray service exports it: the settings it was made with, and nothing native of its own.
class TrayMenuItem final : public MenuItem {
public:
    explicit TrayMenuItem(MenuItemConfig config) : m_config(std::move(config)) {}
    std::string id() const override { return m_config.id; }
    const MenuItemConfig& config() const { return m_config; }

private:
    MenuItemConfig m_config;
};

// The items of a tray menu in their order. The tray icon exports it over com.canonical.dbusmenu.
class TrayMenu final : public Menu {
public:
    explicit TrayMenu(std::vector<std::shared_ptr<TrayMenuItem>> items) : m_items(std::move(items)) {}
    const std::vector<std::shared_ptr<TrayMenuItem>>& items() const { return m_items; }

private:
    std::vector<std::shared_ptr<TrayMenuItem>> m_items;
};

// The tray service's menu factories: they check what every tray host needs and keep the settings.
Result<std::shared_ptr<MenuItem>> make_menu_item(MenuItemConfig config);
Result<std::shared_ptr<Menu>> make_menu(std::vector<std::shared_ptr<MenuItem>> items);

}  // namespace lanternwell::host
