#pragma once

#include <gtk/gtk.h>

namespace lanternwell::platform::gtk {

// A window without native decorations has no resize borders of its own: thin invisible boxes over its edges
// and corners start the window service's resize drag, with or without a window manager.
void add_resize_borders(GtkOverlay* overlay, GtkWindow* window);

}  // namespace lanternwell::platform::gtk
