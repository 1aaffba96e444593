/*
 * Wraps the two directions of a bus connection's GIOStream in GObject stream types: an input
 * stream that passes every byte read from the socket through a BusFrameFilter, and an output
 * stream that forwards everything to the socket unchanged. Each GObject points to a C++ state
 * struct that its _new function creates and its finalize deletes, and that state holds a reference
 * on the raw GIOStream. Blocking and non-blocking reads both go through filtered_read, which
 * refills a pending buffer from the filter and serves reads from it, calling the drop handler from
 * within the read. Both types implement the pollable interfaces by delegating to the raw stream,
 * so a main loop can drive them.
 */
#include "platform/linux/tray/bus_streams.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

namespace {

// How much the input stream reads from the socket at once; dropped messages stream through this buffer.
constexpr std::size_t READ_CHUNK = std::size_t{64} * 1024;

// The C++ side of the input stream, made and destroyed with its GObject.
struct InputState {
    // Takes a reference on the owner so that `base`, which is borrowed from it, stays valid; the
    // read buffer is allocated once at READ_CHUNK.
    InputState(GIOStream* owner, BusFrameLimits limits, DroppedHandler handler)
        : raw(G_IO_STREAM(g_object_ref(owner))),
          base(g_io_stream_get_input_stream(owner)),
          filter(limits),
          on_dropped(std::move(handler)),
          chunk(READ_CHUNK) {}
    // Passed bytes not yet handed to the bus library; zero means the socket must be read again.
    std::size_t available() const { return pending.size() - taken; }

    GObjectPtr<GIOStream> raw;
    GInputStream* base;
    BusFrameFilter filter;
    DroppedHandler on_dropped;
    std::vector<std::uint8_t> chunk;
    // Bytes that the filter has passed and the bus library has not read yet.
    std::vector<std::uint8_t> pending;
    // How far reads have consumed pending; both are reset only once everything has been consumed.
    std::size_t taken = 0;
};

// The GObject instance must begin with its parent so GLib's casts work; state is null between
// g_object_new and the end of filtered_input_stream_new.
struct FilteredInputStream {
    GInputStream parent_instance;
    InputState* state;
};
struct FilteredInputStreamClass {
    GInputStreamClass parent_class;
};

// The C++ side of the output stream, made and destroyed with its GObject.
struct OutputState {
    explicit OutputState(GIOStream* owner)
        : raw(G_IO_STREAM(g_object_ref(owner))), base(g_io_stream_get_output_stream(owner)) {}

    GObjectPtr<GIOStream> raw;
    GOutputStream* base;
};

struct PassThroughOutputStream {
    GOutputStream parent_instance;
    OutputState* state;
};
struct PassThroughOutputStreamClass {
    GOutputStreamClass parent_class;
};

// Declared ahead because the type macros below refer to them.
void filtered_input_pollable_init(GPollableInputStreamInterface* iface);
void pass_through_pollable_init(GPollableOutputStreamInterface* iface);

// The GObject macros name the functions they define after the type; these are the names GLib's conventions give.
// NOLINTBEGIN
G_DEFINE_TYPE_WITH_CODE(FilteredInputStream, filtered_input_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, filtered_input_pollable_init))
G_DEFINE_TYPE_WITH_CODE(PassThroughOutputStream, pass_through_output_stream, G_TYPE_OUTPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_OUTPUT_STREAM, pass_through_pollable_init))
// NOLINTEND

InputState& state_of(gpointer stream) { return *reinterpret_cast<FilteredInputStream*>(stream)->state; }
// Valid only on instances of these two types once their _new function has set the state.
OutputState& output_of(gpointer stream) { return *reinterpret_cast<PassThroughOutputStream*>(stream)->state; }

// Reads from the socket until the filter has bytes to pass on, the bus has closed the connection or the framing
// is broken (a non-blocking read stops after one piece or when the socket has none for now); then hands out
// what it can of them.
gssize filtered_read(gpointer stream, void* buffer, gsize count, bool blocking, GCancellable* cancellable,
                     GError** error) {
    auto& s = state_of(stream);
    // The buffer is refilled only when fully consumed, so it never grows past what a single chunk
    // passes on.
    while (s.available() == 0) {
        s.pending.clear();
        s.taken = 0;
        const gssize got =
            blocking ? g_input_stream_read(s.base, s.chunk.data(), s.chunk.size(), cancellable, error)
                     : g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(s.base), s.chunk.data(),
                                                                s.chunk.size(), cancellable, error);
        // End of stream (0) and errors (negative) are passed on exactly as the raw stream reported
        // them.
        if (got <= 0) return got;
        std::vector<DroppedMessage> dropped;
        const auto fed = s.filter.feed(std::span(s.chunk.data(), static_cast<std::size_t>(got)), s.pending, dropped);
        // Drops are reported before the result is checked, so messages dropped before a framing
        // failure in the same chunk still reach the handler.
        if (!dropped.empty() && s.on_dropped) s.on_dropped(dropped);
        if (!fed) {
            // Broken framing is reported to the bus library as invalid data, and every later read
            // fails the same way because the filter stays failed.
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, fed.error().message.c_str());
            return -1;
        }
        // A non-blocking read that dropped everything yields after one piece: the connection's thread reads and
        // writes in turn, so the refusal of a huge call goes out while its body is still being skipped.
        if (!blocking && s.available() == 0) {
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "only dropped bytes so far");
            return -1;
        }
    }
    // Whatever the caller has no room for stays in pending and is served by later reads without
    // touching the socket.
    const std::size_t take = std::min<std::size_t>(count, s.available());
    std::memcpy(buffer, s.pending.data() + s.taken, take);
    s.taken += take;
    return static_cast<gssize>(take);
}

gssize filtered_input_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    return filtered_read(stream, buffer, count, true, cancellable, error);
}

// Closing the input does nothing itself; the whole raw stream is closed through the output
// stream's close.
gboolean filtered_input_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

// Deleting the state drops its reference on the raw GIOStream before the parent class finalizes.
void filtered_input_stream_finalize(GObject* object) {
    delete reinterpret_cast<FilteredInputStream*>(object)->state;
    G_OBJECT_CLASS(filtered_input_stream_parent_class)->finalize(object);
}

void filtered_input_stream_class_init(FilteredInputStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = filtered_input_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = filtered_input_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = filtered_input_close;
}

// The state is filled in by filtered_input_stream_new right after construction.
void filtered_input_stream_init(FilteredInputStream* self) { self->state = nullptr; }

// Polling is possible only when the raw input is itself pollable and says it can poll.
gboolean filtered_input_can_poll(GPollableInputStream* stream) {
    GInputStream* base = state_of(stream).base;
    return G_IS_POLLABLE_INPUT_STREAM(base) && g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(base));
}

// Readable when passed bytes are waiting, or when the socket is; a readable socket may turn out to
// hold only dropped bytes, which filtered_read then reports as would-block.
gboolean filtered_input_is_readable(GPollableInputStream* stream) {
    auto& s = state_of(stream);
    return s.available() > 0 || g_pollable_input_stream_is_readable(G_POLLABLE_INPUT_STREAM(s.base));
}

GSource* filtered_input_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
    auto& s = state_of(stream);
    // Bytes already passed are ready now; otherwise the stream is ready when the socket is.
    const GSourcePtr child(s.available() > 0
                               ? g_timeout_source_new(0)
                               : g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(s.base), cancellable));
    // The pollable source keeps the child it is given, so the local reference is released when
    // child goes out of scope; dispatch reports the filtered stream, not the raw one.
    return g_pollable_source_new_full(stream, child.get(), cancellable);
}

// No cancellable is available in this interface, so none is passed on.
gssize filtered_input_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
    return filtered_read(stream, buffer, count, false, nullptr, error);
}

void filtered_input_pollable_init(GPollableInputStreamInterface* iface) {
    iface->can_poll = filtered_input_can_poll;
    iface->is_readable = filtered_input_is_readable;
    iface->create_source = filtered_input_create_source;
    iface->read_nonblocking = filtered_input_read_nonblocking;
}

// Writes go to the socket unchanged; only incoming traffic is filtered.
gssize pass_through_write(GOutputStream* stream, const void* buffer, gsize count, GCancellable* cancellable,
                          GError** error) {
    return g_output_stream_write(output_of(stream).base, buffer, count, cancellable, error);
}

gboolean pass_through_flush(GOutputStream* stream, GCancellable* cancellable, GError** error) {
    return g_output_stream_flush(output_of(stream).base, cancellable, error);
}

gboolean pass_through_close(GOutputStream* stream, GCancellable* cancellable, GError** error) {
    // Closes the whole raw GIOStream, both directions, not just its output half.
    return g_io_stream_close(output_of(stream).raw.get(), cancellable, error);
}

// Deleting the state releases its reference on the raw GIOStream.
void pass_through_output_stream_finalize(GObject* object) {
    delete reinterpret_cast<PassThroughOutputStream*>(object)->state;
    G_OBJECT_CLASS(pass_through_output_stream_parent_class)->finalize(object);
}

void pass_through_output_stream_class_init(PassThroughOutputStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = pass_through_output_stream_finalize;
    G_OUTPUT_STREAM_CLASS(klass)->write_fn = pass_through_write;
    G_OUTPUT_STREAM_CLASS(klass)->flush = pass_through_flush;
    G_OUTPUT_STREAM_CLASS(klass)->close_fn = pass_through_close;
}

void pass_through_output_stream_init(PassThroughOutputStream* self) { self->state = nullptr; }

// As with the input, polling depends entirely on the raw output stream.
gboolean pass_through_can_poll(GPollableOutputStream* stream) {
    GOutputStream* base = output_of(stream).base;
    return G_IS_POLLABLE_OUTPUT_STREAM(base) && g_pollable_output_stream_can_poll(G_POLLABLE_OUTPUT_STREAM(base));
}

gboolean pass_through_is_writable(GPollableOutputStream* stream) {
    return g_pollable_output_stream_is_writable(G_POLLABLE_OUTPUT_STREAM(output_of(stream).base));
}

// Readiness is the raw output's readiness; the source dispatches with this stream.
GSource* pass_through_create_source(GPollableOutputStream* stream, GCancellable* cancellable) {
    const GSourcePtr child(
        g_pollable_output_stream_create_source(G_POLLABLE_OUTPUT_STREAM(output_of(stream).base), cancellable));
    return g_pollable_source_new_full(stream, child.get(), cancellable);
}

gssize pass_through_write_nonblocking(GPollableOutputStream* stream, const void* buffer, gsize count, GError** error) {
    return g_pollable_output_stream_write_nonblocking(G_POLLABLE_OUTPUT_STREAM(output_of(stream).base), buffer, count,
                                                      nullptr, error);
}

void pass_through_pollable_init(GPollableOutputStreamInterface* iface) {
    iface->can_poll = pass_through_can_poll;
    iface->is_writable = pass_through_is_writable;
    iface->create_source = pass_through_create_source;
    iface->write_nonblocking = pass_through_write_nonblocking;
}

}  // namespace

// The state is attached after g_object_new because GObject construction takes no C++ arguments;
// the caller owns the returned reference.
GInputStream* filtered_input_stream_new(GIOStream* raw, BusFrameLimits limits, DroppedHandler on_dropped) {
    auto* stream = static_cast<FilteredInputStream*>(g_object_new(filtered_input_stream_get_type(), nullptr));
    stream->state = new InputState(raw, limits, std::move(on_dropped));
    return G_INPUT_STREAM(stream);
}

// Same pattern as the input stream: the caller owns the returned reference, and finalize frees the
// state.
GOutputStream* pass_through_output_stream_new(GIOStream* raw) {
    auto* stream = static_cast<PassThroughOutputStream*>(g_object_new(pass_through_output_stream_get_type(), nullptr));
    stream->state = new OutputState(raw);
    return G_OUTPUT_STREAM(stream);
}

}  // namespace lanternwell::platform::gtk
