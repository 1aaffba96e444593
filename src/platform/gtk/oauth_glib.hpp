/*
 * Gives GLib resources a unique_ptr owner, so objects, errors and allocated strings are released
 * when they leave scope. It also provides two helpers: one turns a GError into text, and one
 * percent-escapes a value through a temporary GLib string.
 */
#pragma once

#include <memory>
#include <string>

#include <glib-object.h>

namespace lanternwell::platform::oauth {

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

struct GFree {
    void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// A null error yields "unknown error" instead of reading through the null pointer.
inline std::string error_text(const GError* error) { return error ? error->message : "unknown error"; }

// Escapes everything but the unreserved characters, which suits query strings and form bodies alike.
inline std::string uri_escape(const std::string& value) {
    // The escaped text is copied into a std::string before the temporary owner frees the GLib
    // buffer at the end of the statement. For example, "a b&c" becomes "a%20b%26c".
    return GCharPtr(g_uri_escape_string(value.c_str(), nullptr, FALSE)).get();
}

}  // namespace lanternwell::platform::oauth
