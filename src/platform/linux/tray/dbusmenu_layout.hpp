#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glib.h>

#include "host/tray_menu.hpp"

namespace lanternwell::platform::gtk {

using host::TrayMenu;
using host::TrayMenuItem;

// The com.canonical.dbusmenu view of a tray menu: the root is item 0 and the menu's items, in order, are
// items 1, 2, ... with no submenus.
class DbusMenuLayout {
public:
    static constexpr std::int32_t ROOT_ID = 0;

    explicit DbusMenuLayout(std::shared_ptr<TrayMenu> menu) : m_menu(std::move(menu)) {}

    bool has(std::int32_t id) const;
    // The menu item behind a dbusmenu identifier; null for the root and for unknown identifiers.
    const TrayMenuItem* item(std::int32_t id) const;
    std::vector<std::int32_t> ids() const;

    // The properties of one item, a{sv}, narrowed to `names` unless that is empty. Floating reference.
    GVariant* properties(std::int32_t id, const std::set<std::string>& names) const;
    // The layout (ia{sv}av) from `parent` down: a depth of -1 means all levels, 0 the parent alone.
    // Floating reference; nothing for an unknown parent.
    std::optional<GVariant*> layout(std::int32_t parent, std::int32_t depth, const std::set<std::string>& names) const;

private:
    std::shared_ptr<TrayMenu> m_menu;
};

// Labels mark their mnemonic with "_", so a literal underscore is written twice.
std::string dbusmenu_label(const std::string& text);

}  // namespace lanternwell::platform::gtk
