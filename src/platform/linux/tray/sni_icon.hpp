#pragma once

#include <cstdint>
#include <vector>

#include "base/rgba_image.hpp"

namespace lanternwell::platform::gtk {

// The pixels of an RGBA image as a StatusNotifierItem pixmap wants them: 32-bit ARGB, each pixel's word in
// network byte order, so the bytes of a pixel are alpha, red, green, blue.
std::vector<std::uint8_t> to_argb32_network_order(const RgbaImage& image);

}  // namespace lanternwell::platform::gtk
