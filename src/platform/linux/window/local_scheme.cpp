/*
 * Serves the program's embedded pages over the local scheme. register_local_scheme installs serve
 * as the scheme's WebKit handler, with the assets as its user data, and marks the scheme secure
 * and CORS-enabled. For each request, serve answers only addresses of the local origin, resolves
 * the path through the resolver, and picks a content type. It then calls respond, which wraps the
 * bytes in a response carrying the status, the type and a matching Content-Type header. A foreign
 * host or an unresolvable path gets a plain-text 404. The assets are read on every request, so
 * they must outlive the context.
 */
#include "platform/linux/window/local_scheme.hpp"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "host/bridge_request.hpp"
#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

using host::is_local_address;
using host::LOCAL_SCHEME;

namespace {

// The extension counts only when the last dot lies in the last path segment. For example,
// "/app.mjs" gives ".mjs" and so text/javascript, while "/v1.2/page" has its dot before the slash
// and ends at HTML. Matching is case-sensitive, so ".PNG" also falls through to HTML.
std::string_view content_type_for(std::string_view path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    const std::string_view ext =
        (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) ? "" : path.substr(dot);
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".json") return "application/json";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    // A path without an extension ends at an HTML page through the resolver's fallbacks.
    return "text/html; charset=utf-8";
}

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view content_type,
             GBytes* body) {
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    // The declared length is taken from the same GBytes that feeds the stream, so the length and
    // the content agree.
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The page sees the type only when it is also among the headers. No content-security policy is sent.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& assets = *static_cast<const config::EmbeddedPageAssets*>(user_data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const bool our_host = uri && is_local_address(uri);
    // A path that exists in the assets is still refused under any other address. A null path is
    // resolved as the empty path.
    const auto page = our_host ? config::resolve_local_page(assets, path ? path : "") : std::nullopt;
    if (!page) {
        static constexpr std::string_view not_found = "Not Found";
        const GBytesPtr body(g_bytes_new_static(not_found.data(), not_found.size()));
        respond(request, 404, "Not Found", "text/plain; charset=utf-8", body.get());
        return;
    }
    // Every fallback of the resolver ends at an HTML page, so the extension speaks only for a page that the
    // path names directly.
    const std::string_view requested = path ? path : "";
    // Suppose "/missing.js" is not in the assets but the resolver falls back to an HTML page. That
    // page is then sent as HTML, not as JavaScript, while "/app.css" present in the assets goes
    // out as text/css.
    const bool named_directly = !requested.empty() && assets.get(requested).has_value();
    // The page's bytes are copied into a new GBytes. The 404 text above can be wrapped as static
    // because it is a compile-time constant.
    const GBytesPtr body(g_bytes_new(page->data(), page->size()));
    respond(request, 200, "OK", named_directly ? content_type_for(requested) : "text/html; charset=utf-8",
            body.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const config::EmbeddedPageAssets& assets) {
    const std::string scheme(LOCAL_SCHEME);
    // The assets pass as user data with no destroy notify, so the context never frees them. The
    // const_cast only fits the gpointer parameter; serve reads the assets as const.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve,
                                           const_cast<config::EmbeddedPageAssets*>(&assets), nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace lanternwell::platform::gtk
