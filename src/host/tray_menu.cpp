#include "host/tray_menu.hpp"

#include <set>

namespace lanternwell::host {

Result<std::shared_ptr<MenuItem>> make_menu_item(MenuItemConfig config) {
    if (config.id.empty()) return fail("a menu item needs an identifier");
    // Tray hosts draw their own menus from the exported labels; there is no way to register a key binding
    // with them, so an accelerator would be silently lost. Refuse it rather than pretend.
    if (config.accelerator) return fail("tray menu items cannot carry an accelerator");
    return std::make_shared<TrayMenuItem>(std::move(config));
}

Result<std::shared_ptr<Menu>> make_menu(std::vector<std::shared_ptr<MenuItem>> items) {
    std::vector<std::shared_ptr<TrayMenuItem>> own;
    std::set<std::string> seen;
    for (auto& item : items) {
        auto ours = std::dynamic_pointer_cast<TrayMenuItem>(item);
        if (!ours) return fail("the menu item was not made by this tray service");
        // Clicks are reported by identifier, so two items with one identifier could not be told apart.
        if (!seen.insert(ours->id()).second) return fail("duplicate menu item identifier: " + ours->id());
        own.push_back(std::move(ours));
    }
    return std::make_shared<TrayMenu>(std::move(own));
}

}  // namespace lanternwell::host
