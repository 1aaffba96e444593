#pragma once

#include <webkit2/webkit2.h>

#include "config/embedded_pages.hpp"

namespace lanternwell::platform::gtk {

// Serves the program's embedded pages under LOCAL_ORIGIN on the given context, as a secure, CORS-enabled
// scheme. The assets must outlive the context.
void register_local_scheme(WebKitWebContext* context, const config::EmbeddedPageAssets& assets);

}  // namespace lanternwell::platform::gtk
