#pragma once

#include <gio/gio.h>

#include "platform/error.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/tray/bus_frame_filter.hpp"

namespace lanternwell::platform::gtk {

// The largest message the tray takes from the bus. The largest calls a real tray host makes are the menu's group
// calls: an EventGroup of the 1,024 events the menu accepts is about 32 KB, and header fields are a few names
// and paths of at most a few hundred bytes each. 1 MiB of body and 64 KiB of header fields are far above both,
// and far below the 28 MB that a million events take, which the bus library would spend seconds and hundreds
// of megabytes decoding before any handler could refuse them.
constexpr BusFrameLimits TRAY_BUS_LIMITS{1024 * 1024, 64 * 1024};

// The tray's own connection to the session bus, with a filter in front of the bus library's decoder: a message
// beyond `limits` is dropped as it streams in, and a method call among them is answered at once with
// org.freedesktop.DBus.Error.LimitsExceeded. The program's other services keep the shared connection.
Result<GObjectPtr<GDBusConnection>> open_tray_bus(BusFrameLimits limits = TRAY_BUS_LIMITS);

}  // namespace lanternwell::platform::gtk
