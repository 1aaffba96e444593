/*
 * Wraps one GTK toplevel holding a single WebKit view. create builds the window from its config,
 * loads the URL and connects the signal handlers, passing the raw object pointer as their data.
 * The handlers turn GTK events into WindowEvents for the registered handlers and into page-load
 * reports. Teardown takes two routes: destroy() disconnects the handlers before destroying the
 * widget, while on_destroy covers GTK ending the window on its own. The close path and on_destroy
 * both reach after_destroy, which announces the end and makes the app forget the label. Each
 * Result-returning action checks alive() first, so it fails once the window is gone.
 */
#include "platform/linux/window/web_window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "host/event_bus.hpp"
#include "platform/linux/common/dispatch.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/window/application.hpp"
#include "platform/linux/window/resize_borders.hpp"
#include "platform/linux/window/web_host.hpp"

namespace lanternwell::platform::gtk {

// The page-load handler is copied, not moved.
WebWindow::WebWindow(GtkApp& app, std::string label, PageLoadHandler on_page_load)
    : m_app(app), m_label(std::move(label)), m_on_page_load(on_page_load) {}

// destroy() does nothing if the window is already gone. No destroyed event is sent and no label is
// forgotten here.
WebWindow::~WebWindow() { destroy(); }

App& WebWindow::app() { return m_app; }

Result<std::shared_ptr<WebWindow>> WebWindow::create(GtkApp& app, WindowConfig config) {
    // The label names both the window and its web view in make_content and in the later forget
    // calls.
    if (config.label.empty()) return fail("a window needs a label");
    // The shared_ptr must exist before any handler runs, because the handlers rely on
    // shared_from_this and weak_from_this.
    std::shared_ptr<WebWindow> self(new WebWindow(app, config.label, config.on_page_load));

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    self->m_window = window;
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_resizable(window, config.resizable);
    if (config.inner_size) {
        gtk_window_set_default_size(window, static_cast<gint>(config.inner_size->width),
                                    static_cast<gint>(config.inner_size->height));
    }
    if (config.min_inner_size) {
        // The hints are zero-initialized, and only GDK_HINT_MIN_SIZE is passed, so the other
        // fields are ignored.
        GdkGeometry hints{};
        hints.min_width = static_cast<gint>(config.min_inner_size->width);
        hints.min_height = static_cast<gint>(config.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (config.icon) {
        if (!config.icon->is_well_formed()) {
            gtk_widget_destroy(GTK_WIDGET(window));
            // m_window is cleared so that the destructor's destroy() does not destroy this widget
            // a second time.
            self->m_window = nullptr;
            return fail("invalid icon: the pixel data does not match its width and height");
        }
        const auto pixels = config.icon->pixels();
        const GBytesPtr bytes(g_bytes_new(pixels.data(), pixels.size()));
        // The pixels are 8-bit RGBA with a row stride of width times 4; a 16x16 icon, for example,
        // needs 1024 bytes.
        const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
            bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(config.icon->width()),
            static_cast<int>(config.icon->height()), static_cast<int>(config.icon->width() * 4)));
        gtk_window_set_icon(window, pixbuf.get());
    }

    // One web view per window, so the window's label also serves as its web view's label.
    auto content = app.web_host().make_content(config.label, config.label, config.init_scripts);
    self->m_webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_host().context(),
                                                   "user-content-manager", content.get(), nullptr));
    auto* overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(self->m_webview));
    // Borders are added only when the window is both undecorated and resizable.
    if (!config.decorations && config.resizable) add_resize_borders(overlay, window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(overlay));

    // Every signal handler below gets this raw pointer. destroy(), which the destructor also
    // calls, disconnects them all by this data before the widget goes.
    WebWindow* raw = self.get();
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), raw);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), raw);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), raw);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), raw);
    // A press on the web view is recorded for start_dragging and then passes on to the page.
    g_signal_connect(self->m_webview, "button-press-event", G_CALLBACK(on_press), raw);
    g_signal_connect(self->m_webview, "load-changed", G_CALLBACK(on_load_changed), raw);
    g_signal_connect(self->m_webview, "notify::uri", G_CALLBACK(on_uri_changed), raw);

    const auto href = config.url.href();
    webkit_web_view_load_uri(self->m_webview, href.c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
    return self;
}

void WebWindow::destroy() {
    // Handlers are disconnected before gtk_widget_destroy, so on_destroy does not run here.
    // after_destroy is therefore reached only once, from destroy_requested.
    if (!m_window) return;
    auto* window = m_window;
    m_window = nullptr;
    g_signal_handlers_disconnect_by_data(window, this);
    if (m_webview) g_signal_handlers_disconnect_by_data(m_webview, this);
    m_webview = nullptr;
    gtk_widget_destroy(GTK_WIDGET(window));
}

void WebWindow::destroy_requested() {
    // after_destroy makes the app forget this window, which may drop the last owner, so a
    // reference is held until the call returns.
    auto keep_alive = shared_from_this();
    destroy();
    after_destroy();
}

void WebWindow::after_destroy() {
    auto keep_alive = shared_from_this();
    WindowEvent destroyed(WindowEventKind::destroyed);
    dispatch(destroyed);
    // The handlers may hold handles to this window; dropping them breaks that cycle.
    m_handlers.clear();
    m_app.events().forget_webview(m_label);
    m_app.forget_window(m_label);
}

// Ends the window quietly: it sends no destroyed event and tells neither the event bus nor the
// app.
void WebWindow::end() {
    destroy();
    m_handlers.clear();
}

Result<void> WebWindow::alive() const {
    if (!m_window) return fail("the window " + m_label + " has been destroyed");
    return {};
}

Result<void> WebWindow::show() {
    if (auto ok = alive(); !ok) return ok;
    gtk_widget_show(GTK_WIDGET(m_window));
    return {};
}

Result<void> WebWindow::hide() {
    if (auto ok = alive(); !ok) return ok;
    gtk_widget_hide(GTK_WIDGET(m_window));
    return {};
}

Result<void> WebWindow::unminimize() {
    if (auto ok = alive(); !ok) return ok;
    gtk_window_deiconify(m_window);
    return {};
}

Result<void> WebWindow::set_focus() {
    if (auto ok = alive(); !ok) return ok;
    // The current event's time, or GDK_CURRENT_TIME when there is no event, ties the focus request
    // to the input that caused it.
    gtk_window_present_with_time(m_window, gtk_get_current_event_time());
    return {};
}

Result<void> WebWindow::minimize() {
    if (auto ok = alive(); !ok) return ok;
    gtk_window_iconify(m_window);
    return {};
}

Result<void> WebWindow::toggle_maximize() {
    if (auto ok = alive(); !ok) return ok;
    if (gtk_window_is_maximized(m_window)) {
        gtk_window_unmaximize(m_window);
    } else {
        gtk_window_maximize(m_window);
    }
    return {};
}

Result<void> WebWindow::close() {
    if (auto ok = alive(); !ok) return ok;
    // The same path as a close request from the window manager: the delete event and its handlers.
    gtk_window_close(m_window);
    return {};
}

Result<void> WebWindow::eval(std::string script) {
    if (auto ok = alive(); !ok) return ok;
    // No callback is given, so neither the script's result nor its errors are reported back.
    webkit_web_view_evaluate_javascript(m_webview, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return {};
}

std::uint32_t WebWindow::on_window_event(WindowEventHandler handler) {
    // Each registration takes the next counter value as its id.
    const auto id = m_next_handler++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

Result<void> WebWindow::start_dragging() {
    if (auto ok = alive(); !ok) return ok;
    // on_press fills m_last_press from a web-view press. A button of 0 means no press has been
    // recorded to drag from.
    if (m_last_press.button == 0) return fail("no mouse button press to drag from");
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_last_press.button), m_last_press.x_root,
                               m_last_press.y_root, m_last_press.time);
    return {};
}

std::string WebWindow::title() const {
    if (!m_window) return {};
    const char* text = gtk_window_get_title(m_window);
    return text ? text : "";
}

bool WebWindow::is_visible() const { return m_window && gtk_widget_get_visible(GTK_WIDGET(m_window)); }
// Read from the state cached by on_state, so it reflects the last window-state event.
bool WebWindow::is_minimized() const { return m_window && (m_state & GDK_WINDOW_STATE_ICONIFIED); }
bool WebWindow::is_maximized() const { return m_window && gtk_window_is_maximized(m_window); }
bool WebWindow::is_focused() const { return m_window && gtk_window_is_active(m_window); }
// Falls back to 1 once the window is gone.
int WebWindow::scale_factor() const { return m_window ? gtk_widget_get_scale_factor(GTK_WIDGET(m_window)) : 1; }

PhysicalSize WebWindow::inner_size() const {
    if (!m_window) return {};
    gint width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    // GTK sizes are logical; at scale 2, for example, 800x600 becomes 1600x1200.
    return {width * scale_factor(), height * scale_factor()};
}

PhysicalSize WebWindow::outer_size() const {
    GdkWindow* native = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
    // Before realize there is no GDK window, so the outer size falls back to the inner size.
    if (!native) return inner_size();
    GdkRectangle frame{};
    // The frame extents include the window manager's decorations.
    gdk_window_get_frame_extents(native, &frame);
    return {frame.width * scale_factor(), frame.height * scale_factor()};
}

PhysicalPosition WebWindow::inner_position() const {
    GdkWindow* native = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
    if (!native) return {};
    gint x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    return {x * scale_factor(), y * scale_factor()};
}

PhysicalPosition WebWindow::outer_position() const {
    GdkWindow* native = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
    if (!native) return {};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    return {frame.x * scale_factor(), frame.y * scale_factor()};
}

void WebWindow::dispatch(WindowEvent& event) {
    // Handlers may register further handlers or drop this window; walk a copy.
    auto handlers = m_handlers;
    auto keep_alive = shared_from_this();
    // Each handler runs inside its own run_guarded call.
    for (auto& [id, handler] : handlers) run_guarded([&] { handler(event); });
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    WindowEvent event(WindowEventKind::close_requested);
    self->dispatch(event);
    // Returning TRUE always stops GTK's default destruction. The window then ends only through
    // destroy_requested, and only when no handler prevented the close.
    if (!event.close_prevented()) self->destroy_requested();
    return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Reached only when GTK ends the window by itself; our own destroy() disconnects first.
    self->m_window = nullptr;
    self->m_webview = nullptr;
    self->after_destroy();
}

gboolean WebWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<WebWindow*>(data)->m_state = event->new_window_state;
    return FALSE;
}

gboolean WebWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    WindowEvent focus(WindowEventKind::focused);
    // One handler serves both focus-in and focus-out, told apart by event->in.
    focus.focused = event->in != 0;
    static_cast<WebWindow*>(data)->dispatch(focus);
    return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Configure events also arrive without a change, so resized and moved are sent only when the
    // size or position really differs from the last one seen.
    if (event->width != self->m_last_w || event->height != self->m_last_h) {
        self->m_last_w = event->width;
        self->m_last_h = event->height;
        WindowEvent resized(WindowEventKind::resized);
        self->dispatch(resized);
    }
    if (event->x != self->m_last_x || event->y != self->m_last_y) {
        self->m_last_x = event->x;
        self->m_last_y = event->y;
        WindowEvent moved(WindowEventKind::moved);
        self->dispatch(moved);
    }
    return FALSE;
}

gboolean WebWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->m_last_press = {event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                          event->time};
    return FALSE;  // the page gets the press as usual
}

void WebWindow::report_page_load(PageLoadEvent kind, std::optional<std::string> url) {
    // Nothing is reported when there is no page-load handler or the view is gone.
    if (!m_on_page_load || !m_webview) return;
    const char* uri = webkit_web_view_get_uri(m_webview);
    // An explicit url takes precedence, then the view's current URI, then an empty string.
    const PageLoadPayload payload{url ? std::move(*url) : std::string(uri ? uri : ""), kind};
    auto keep_alive = shared_from_this();
    run_guarded([&] { m_on_page_load(*this, payload); });
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        self->m_loading = true;
        // Both the start and the finish of a load bump the generation, so an address check queued
        // before either one no longer matches.
        ++self->m_load_generation;
        // A new document keeps no listeners of the old one.
        self->m_app.events().forget_webview(self->m_label);
        self->report_page_load(PageLoadEvent::started);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // Also reached after a failed load: WebKit finishes every load it started.
        self->m_loading = false;
        ++self->m_load_generation;
        self->report_page_load(PageLoadEvent::finished);
    }
}

namespace {
// A weak_ptr is used so that a check left pending after the window is freed finds nothing and does
// nothing.
struct UriCheck {
    std::weak_ptr<WebWindow> window;
    std::uint64_t generation;
    std::string url;
};
}  // namespace

void WebWindow::on_uri_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // While a load runs, any address change belongs to that load.
    if (self->m_loading) return;
    // A normal load also changes the address, and WebKit may tell that before the load's start; judging after
    // the events in hand have run separates it from a same-document navigation (history API, fragment),
    // which has no load of its own.
    const char* uri = webkit_web_view_get_uri(self->m_webview);
    // The generation is recorded now and compared again when the idle callback runs.
    auto* check = new UriCheck{self->weak_from_this(), self->m_load_generation, uri ? uri : ""};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer raw) -> gboolean {
            std::unique_ptr<UriCheck> pending(static_cast<UriCheck*>(raw));
            auto window = pending->window.lock();
            // An address change of a load that the host itself started (load_uri) comes before the load's start
            // notice, while the view already counts as loading.
            if (window && window->m_webview && !window->m_loading &&
                window->m_load_generation == pending->generation && !webkit_web_view_is_loading(window->m_webview)) {
                // A same-document navigation has no load events of its own, so it is reported as
                // finished with the address captured at the change.
                window->report_page_load(PageLoadEvent::finished, std::move(pending->url));
            }
            return G_SOURCE_REMOVE;
        },
        check, nullptr);
}

}  // namespace lanternwell::platform::gtk
