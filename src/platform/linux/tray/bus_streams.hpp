#pragma once

#include <functional>
#include <vector>

#include <gio/gio.h>

#include "platform/linux/tray/bus_frame_filter.hpp"

namespace lanternwell::platform::gtk {

// Told of the messages that the input stream dropped, on the thread that reads the connection, before the
// bytes after them are passed on.
using DroppedHandler = std::function<void(const std::vector<DroppedMessage>&)>;

// The input side of a bus connection: the bytes of `raw`'s input stream through a BusFrameFilter. Pollable
// when `raw`'s input is, so that the bus library's reads wait in its main context rather than in a thread. A
// read that passes nothing on says so as GIO does: an error G_IO_ERROR_WOULD_BLOCK without blocking, the end
// of the stream only when the bus has closed it. Framing no message may have fails the read with
// G_IO_ERROR_INVALID_DATA. Closing it leaves `raw` open: the output side closes it.
GInputStream* filtered_input_stream_new(GIOStream* raw, BusFrameLimits limits, DroppedHandler on_dropped);

// The output side: every write goes to `raw`'s output stream as it is, and closing it closes `raw`. The bus
// library must not see the socket's own stream, whose writes it would make through a socket it does not have.
GOutputStream* pass_through_output_stream_new(GIOStream* raw);

}  // namespace lanternwell::platform::gtk
