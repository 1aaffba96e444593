/*
 * Converts an image's RGBA bytes into the tray pixmap's ARGB order by moving each pixel's alpha
 * byte to the front.
 */
#include "platform/linux/tray/sni_icon.hpp"

namespace lanternwell::platform::gtk {

std::vector<std::uint8_t> to_argb32_network_order(const RgbaImage& image) {
    const auto rgba = image.pixels();
    // Bytes that do not make a whole pixel are dropped, so 10 input bytes give 8, which is two
    // pixels.
    std::vector<std::uint8_t> argb(rgba.size() - rgba.size() % 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        argb[i] = rgba[i + 3];
        argb[i + 1] = rgba[i];
        argb[i + 2] = rgba[i + 1];
        argb[i + 3] = rgba[i + 2];
    }
    return argb;
}

}  // namespace lanternwell::platform::gtk
