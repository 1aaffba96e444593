#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/window.hpp"

namespace lanternwell::platform::gtk {

class GtkApp;

// A GtkWindow holding one WebKitWebView; the window and its web view share one label.
class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
public:
    // Builds, shows and focuses the window and starts loading its page.
    static Result<std::shared_ptr<WebWindow>> create(GtkApp& app, WindowConfig config);
    ~WebWindow() override;

    std::string label() const override { return m_label; }
    App& app() override;

    Result<void> show() override;
    Result<void> hide() override;
    Result<void> unminimize() override;
    Result<void> set_focus() override;
    Result<void> minimize() override;
    Result<void> toggle_maximize() override;
    Result<void> close() override;
    Result<void> eval(std::string script) override;
    std::uint32_t on_window_event(WindowEventHandler handler) override;

    Result<void> start_dragging() override;

    std::string title() const override;
    bool is_visible() const override;
    bool is_minimized() const override;
    bool is_maximized() const override;
    bool is_focused() const override;
    int scale_factor() const override;
    PhysicalSize inner_size() const override;
    PhysicalSize outer_size() const override;
    PhysicalPosition inner_position() const override;
    PhysicalPosition outer_position() const override;

    // Ends the window without a close request.
    void destroy();
    // The runtime's clean-up: ends the window and drops its handlers, which may hold handles to it.
    void end();

private:
    WebWindow(GtkApp& app, std::string label, PageLoadHandler on_page_load);

    Result<void> alive() const;
    // A close request that no handler cancelled.
    void destroy_requested();
    // Reports the end of the window and lets the application forget it.
    void after_destroy();
    void dispatch(WindowEvent& event);
    // Reports with the view's current address, or with the address it had when the change was noticed.
    void report_page_load(PageLoadEvent kind, std::optional<std::string> url = std::nullopt);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_uri_changed(GObject*, GParamSpec*, gpointer self);

    GtkApp& m_app;
    std::string m_label;
    PageLoadHandler m_on_page_load;
    GtkWindow* m_window = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* m_webview = nullptr;
    std::map<std::uint32_t, WindowEventHandler> m_handlers;
    std::uint32_t m_next_handler = 1;
    bool m_loading = false;
    std::uint64_t m_load_generation = 0;
    GdkWindowState m_state{};
    int m_last_x = -1, m_last_y = -1, m_last_w = -1, m_last_h = -1;

    struct Press {
        guint button = 0;
        gint x_root = 0;
        gint y_root = 0;
        guint32 time = 0;
    } m_last_press;
};

}  // namespace lanternwell::platform::gtk
