#include "config/default_icon.hpp"

namespace lanternwell::config {

namespace generated {
// Written by lw_png_to_rgba from icons/32x32.png.
extern const std::uint8_t DEFAULT_WINDOW_ICON_PIXELS[DEFAULT_WINDOW_ICON_WIDTH * DEFAULT_WINDOW_ICON_HEIGHT * 4];
}  // namespace generated

// The span refers to the array by address only, so it is initialised before any code runs and can be read from
// other static initialisers.
constinit const std::span<const std::uint8_t> DEFAULT_WINDOW_ICON_RGBA{generated::DEFAULT_WINDOW_ICON_PIXELS};

}  // namespace lanternwell::config
