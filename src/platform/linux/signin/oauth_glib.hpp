#pragma once

#include <string>

#include <glib.h>

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::oauth {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GMainContextPtr;
using gtk::GMainLoopPtr;
using gtk::GObjectPtr;
using gtk::GSourcePtr;

inline std::string error_text(const GError* error) { return error ? error->message : "unknown error"; }

// Escapes everything but the unreserved characters, which suits query strings and form bodies alike.
inline std::string uri_escape(const std::string& value) {
    return GCharPtr(g_uri_escape_string(value.c_str(), nullptr, FALSE)).get();
}

}  // namespace lanternwell::platform::oauth
