#pragma once

#include <memory>
#include <string>

#include <glib-object.h>

namespace lanternwell::platform::gtk {

// Owning handles for the GLib types this layer keeps, so that every early return releases what it took.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
    void operator()(GVariant* value) const {
        if (value) g_variant_unref(value);
    }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// An owning handle for any other GLib-style type, released by the given function: GlibHandle<GBytes,
// g_bytes_unref>. The rooms name the handles of their own libraries' types with it.
template <auto Release>
struct GlibRelease {
    template <class T>
    void operator()(T* object) const {
        if (object) Release(object);
    }
};
template <class T, auto Release>
using GlibHandle = std::unique_ptr<T, GlibRelease<Release>>;

using GBytesPtr = GlibHandle<GBytes, g_bytes_unref>;
using GVariantIterPtr = GlibHandle<GVariantIter, g_variant_iter_free>;
using GMainLoopPtr = GlibHandle<GMainLoop, g_main_loop_unref>;
using GMainContextPtr = GlibHandle<GMainContext, g_main_context_unref>;
using GSourcePtr = GlibHandle<GSource, g_source_unref>;

// Takes the message out of a GError that a call filled in, for an Error text.
inline std::string take_error_message(GError*& error, const char* fallback) {
    GErrorPtr owned(error);
    error = nullptr;
    return owned ? std::string(owned->message) : std::string(fallback);
}

}  // namespace lanternwell::platform::gtk
