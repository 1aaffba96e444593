#pragma once

#include <cstdint>
#include <span>

namespace lanternwell::config {

inline constexpr std::uint32_t DEFAULT_WINDOW_ICON_WIDTH = 32;
inline constexpr std::uint32_t DEFAULT_WINDOW_ICON_HEIGHT = 32;

// The 32 x 32 default window icon: straight RGBA, 4 bytes a pixel, rows one after another (4,096 bytes),
// made from icons/32x32.png when the program is built. Constant data of the program, never copied.
extern const std::span<const std::uint8_t> DEFAULT_WINDOW_ICON_RGBA;

}  // namespace lanternwell::config
