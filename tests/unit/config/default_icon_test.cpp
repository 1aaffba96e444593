#include "config/default_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace lanternwell::config {
namespace {

TEST(DefaultWindowIcon, IsAStraightAlpha32By32Image) {
    const auto pixels = DEFAULT_WINDOW_ICON_RGBA;
    ASSERT_EQ(pixels.size(), 4096u);
    const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
        return pixels[(y * DEFAULT_WINDOW_ICON_WIDTH + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0) << "the lantern stands on a transparent background";
    EXPECT_EQ(alpha(16, 16), 255) << "the lantern's body is opaque";

    // Premultiplied pixels never have a colour channel above their alpha; the lantern's soft edges do.
    bool straight = false;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const auto a = pixels[i + 3];
        if (a > 0 && a < 255 && std::max({pixels[i], pixels[i + 1], pixels[i + 2]}) > a) straight = true;
    }
    EXPECT_TRUE(straight);
}

}  // namespace
}  // namespace lanternwell::config
