/*
 * Checks that the tray refuses menu items with an empty id or with a shortcut, and a menu whose
 * items share an id.
 */
#include "host/tray_menu.hpp"

#include <gtest/gtest.h>

namespace lanternwell::host {
namespace {

TEST(TrayMenuItems, RefuseWhatAHostCannotShowOrReport) {
    EXPECT_FALSE(make_menu_item({"", "No id", true, {}}).has_value());
    EXPECT_FALSE(make_menu_item({"study", "Study", true, "Ctrl+Shift+F"}).has_value());
    auto first = *make_menu_item({"open", "Open", true, {}});
    auto second = *make_menu_item({"open", "Open again", true, {}});
    EXPECT_FALSE(make_menu({first, second}).has_value());
}

}  // namespace
}  // namespace lanternwell::host
