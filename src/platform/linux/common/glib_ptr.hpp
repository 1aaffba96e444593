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

// Takes the message out of a GError that a call filled in, for an Error text.
inline std::string take_error_message(GError*& error, const char* fallback) {
    GErrorPtr owned(error);
    error = nullptr;
    return owned ? std::string(owned->message) : std::string(fallback);
}

}  // namespace lanternwell::platform::gtk
