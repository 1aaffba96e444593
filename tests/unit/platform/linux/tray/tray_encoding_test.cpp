/*
 * Checks two encoders of the Linux tray: icon pixels converted from RGBA to ARGB bytes in network
 * order, and the dbusmenu layout tree printed as GVariant text. The layout test builds a real menu
 * through the host factories, wraps it in DbusMenuLayout and compares the printed result of
 * layout() for several parent ids, depths and property filters. It then looks items up by numeric
 * id.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "host/tray_menu.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/dbusmenu_layout.hpp"
#include "platform/linux/tray/sni_icon.hpp"
#include "platform/linux/tray/tray.hpp"

namespace lanternwell::platform::gtk {
namespace {

using host::make_menu;
using host::make_menu_item;

TEST(TrayIconPixmap, IsArgbInNetworkByteOrder) {
    // Two pixels: opaque pure red, and a half-transparent mix whose every channel differs.
    const std::vector<std::uint8_t> rgba = {0xFF, 0x00, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x80};
    const auto image = RgbaImage::owning(rgba, 2, 1);
    // Each pixel's alpha moves to the front: FF 00 00 FF becomes FF FF 00 00, and 12 34 56 80
    // becomes 80 12 34 56. The colour bytes are not scaled by alpha.
    EXPECT_EQ(to_argb32_network_order(image),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x12, 0x34, 0x56}));
}

std::string print(GVariant* value) {
    // ref_sink takes ownership of a floating result, so the variant is released with owned.
    // GCharPtr frees the printed text once it is copied into the returned string.
    const GVariantPtr owned(g_variant_ref_sink(value));
    return GCharPtr(g_variant_print(owned.get(), FALSE)).get();
}

std::shared_ptr<TrayMenu> tray_menu(std::vector<MenuItemConfig> configs) {
    std::vector<std::shared_ptr<MenuItem>> items;
    for (auto& config : configs) items.push_back(*make_menu_item(std::move(config)));
    // DbusMenuLayout takes a TrayMenu, so the menu built by the host factory is downcast to it.
    return std::dynamic_pointer_cast<TrayMenu>(*make_menu(std::move(items)));
}

TEST(DbusMenuLayout, EncodesTheItemsInOrderUnderTheRoot) {
    // Items get ids 1 and 2 in config order under root 0, and an underscore in a label is written
    // doubled.
    const DbusMenuLayout layout(tray_menu({{"open", "Open Lanternwell", true, {}}, {"off", "snake_case", false, {}}}));

    EXPECT_EQ(print(*layout.layout(0, -1, {})),
              "(0, {'children-display': <'submenu'>}, "
              "[<(1, {'type': <'standard'>, 'label': <'Open Lanternwell'>, 'enabled': <true>, 'visible': <true>}, "
              "@av [])>, "
              "<(2, {'type': <'standard'>, 'label': <'snake__case'>, 'enabled': <false>, 'visible': <true>}, "
              "@av [])>])");
    // Depth 0 is the parent alone; a wanted-property list narrows every item; an item has no children.
    EXPECT_EQ(print(*layout.layout(0, 0, {})), "(0, {'children-display': <'submenu'>}, [])");
    // With a filter, the root shows an empty property map because it holds none of the wanted
    // properties.
    EXPECT_EQ(print(*layout.layout(0, 1, {"label"})),
              "(0, {}, [<(1, {'label': <'Open Lanternwell'>}, @av [])>, "
              "<(2, {'label': <'snake__case'>}, @av [])>])");
    EXPECT_EQ(print(*layout.layout(2, -1, {"enabled"})), "(2, {'enabled': <false>}, [])");
    // An id with no item yields no layout at all.
    EXPECT_FALSE(layout.layout(3, -1, {}).has_value());
    EXPECT_EQ(layout.item(1)->id(), "open");
    // Id 0 is the root, which has no MenuItem behind it.
    EXPECT_EQ(layout.item(0), nullptr);
}

}  // namespace
}  // namespace lanternwell::platform::gtk
