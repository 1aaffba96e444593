/*
 * Maps a tray menu onto com.canonical.dbusmenu terms. An item's identifier is its position in the
 * menu's list plus one, so item() and ids() must follow that order. properties() builds one item's
 * dictionary, and layout() wraps those dictionaries in (ia{sv}av), with the root as the only
 * parent that has children. Every GVariant returned is floating.
 */
#include "platform/linux/tray/dbusmenu_layout.hpp"

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

// Each underscore is doubled and everything else is copied, so "Save_as" becomes "Save__as".
std::string dbusmenu_label(const std::string& text) {
    std::string label;
    label.reserve(text.size());
    for (const char c : text) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
}

bool DbusMenuLayout::has(std::int32_t id) const { return id == ROOT_ID || item(id) != nullptr; }

const TrayMenuItem* DbusMenuLayout::item(std::int32_t id) const {
    const auto& items = m_menu->items();
    // Identifier n is the item at index n - 1: with three items, 1 to 3 resolve, while 0,
    // negatives and 4 give null.
    if (id < 1 || static_cast<std::size_t>(id) > items.size()) return nullptr;
    return items[static_cast<std::size_t>(id) - 1].get();
}

std::vector<std::int32_t> DbusMenuLayout::ids() const {
    std::vector<std::int32_t> all{ROOT_ID};
    // The root comes first, then 1 up to the item count, in menu order.
    for (std::size_t i = 0; i < m_menu->items().size(); ++i) all.push_back(static_cast<std::int32_t>(i + 1));
    return all;
}

GVariant* DbusMenuLayout::properties(std::int32_t id, const std::set<std::string>& names) const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // Every value arrives floating; a wanted one is consumed by the builder.
    const auto add = [&](const char* name, GVariant* value) {
        if (names.empty() || names.contains(name)) {
            g_variant_builder_add(&builder, "{sv}", name, value);
        } else {
            // Unwanted: the floating value is taken and released here.
            const GVariantPtr dropped(g_variant_ref_sink(value));
        }
    };
    if (id == ROOT_ID) {
        add("children-display", g_variant_new_string("submenu"));
    } else if (const TrayMenuItem* entry = item(id)) {
        const auto& config = entry->config();
        add("type", g_variant_new_string("standard"));
        add("label", g_variant_new_string(dbusmenu_label(config.text).c_str()));
        add("enabled", g_variant_new_boolean(config.enabled));
        add("visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&builder);
}

std::optional<GVariant*> DbusMenuLayout::layout(std::int32_t parent, std::int32_t depth,
                                               const std::set<std::string>& names) const {
    if (!has(parent)) return std::nullopt;
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Only the root has children, each with an empty child array, so a depth of 0 or any other
    // parent yields an empty av. With two items, (0, -1) gives (0, {children-display}, [<(1,
    // {...}, [])>, <(2, {...}, [])>]).
    if (parent == ROOT_ID && depth != 0) {
        for (std::size_t i = 0; i < m_menu->items().size(); ++i) {
            const auto id = static_cast<std::int32_t>(i + 1);
            GVariant* child = g_variant_new("(i@a{sv}@av)", id, properties(id, names),
                                            g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
            g_variant_builder_add(&children, "v", child);
        }
    }
    return g_variant_new("(i@a{sv}av)", parent, properties(parent, names), &children);
}

}  // namespace lanternwell::platform::gtk
