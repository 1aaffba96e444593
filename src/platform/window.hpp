#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/rgba_image.hpp"
#include "platform/error.hpp"
#include "web/url.hpp"

namespace lanternwell::platform {

class App;
class Window;

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct PhysicalSize {
    int width = 0;
    int height = 0;
};
struct PhysicalPosition {
    int x = 0;
    int y = 0;
};

enum class PageLoadEvent { started, finished };

// A page-load notice: the web view's current address and whether the load started or finished.
struct PageLoadPayload {
    std::string url;
    PageLoadEvent event = PageLoadEvent::started;
};

// Plain functions, so that a handler can hold no state of its own.
using PageLoadHandler = void (*)(Window& webview, const PageLoadPayload& payload);

struct InitScript {
    std::string script;
    bool top_frame_only = true;
    // When set, the script runs only in documents at addresses that the access table admits to this command
    // for the window: a script that carries what only those pages may have reaches no other page.
    std::string only_where_admitted_to;
};

enum class WindowEventKind {
    resized,
    moved,
    close_requested,
    destroyed,
    focused,
    scale_factor_changed,
    drag_drop,
    theme_changed,
};

class WindowEvent {
public:
    explicit WindowEvent(WindowEventKind kind) : m_kind(kind) {}
    WindowEventKind kind() const { return m_kind; }
    // Only a close request can be cancelled; for other events this does nothing.
    void prevent_close() {
        if (m_kind == WindowEventKind::close_requested) m_close_prevented = true;
    }
    bool close_prevented() const { return m_close_prevented; }
    bool focused = false;  // with `focused`

private:
    WindowEventKind m_kind;
    bool m_close_prevented = false;
};

using WindowEventHandler = std::function<void(WindowEvent& event)>;

// Every setting of a window with its web view, as the builder collects them.
struct WindowConfig {
    std::string label;
    web::Url url;  // an external page address
    std::string title;
    std::optional<RgbaImage> icon;
    std::optional<LogicalSize> inner_size;
    std::optional<LogicalSize> min_inner_size;
    bool resizable = true;
    bool decorations = true;
    bool center = false;
    std::vector<InitScript> init_scripts;
    PageLoadHandler on_page_load = nullptr;
};

// A window with its web view. Handles are shared: a second handle is a copy of the shared_ptr. Every command
// is delivered to the window service and returns at once; an error means it could not be delivered.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    virtual App& app() = 0;

    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> set_focus() = 0;
    virtual Result<void> minimize() = 0;
    virtual Result<void> toggle_maximize() = 0;
    // A close request, reported to the window-event handlers like any other.
    virtual Result<void> close() = 0;

    // Hands a script to the web view to run in its current top-level document; does not wait for it.
    virtual Result<void> eval(std::string script) = 0;

    // The handler is called on the main thread for every event of this window.
    virtual std::uint32_t on_window_event(WindowEventHandler handler) = 0;

    // Moves the window with the pointer, from the last button press in its web view.
    virtual Result<void> start_dragging() = 0;

    // The window's state as the windowing system last reported it.
    virtual std::string title() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_focused() const = 0;
    virtual int scale_factor() const = 0;
    virtual PhysicalSize inner_size() const = 0;
    virtual PhysicalSize outer_size() const = 0;
    virtual PhysicalPosition inner_position() const = 0;
    virtual PhysicalPosition outer_position() const = 0;
};

class WindowBuilder {
public:
    WindowBuilder(App& app, std::string label, web::Url external_url);

    WindowBuilder& title(std::string title);
    // Refuses pixel data that does not fit the width and height.
    Result<void> icon(RgbaImage icon);
    WindowBuilder& inner_size(double width, double height);
    WindowBuilder& min_inner_size(double width, double height);
    WindowBuilder& resizable(bool on);
    WindowBuilder& decorations(bool on);
    WindowBuilder& center();
    // The builder keeps its own copy of the text.
    WindowBuilder& initialization_script(std::string script, bool top_frame_only);
    // A document-start script that runs only where the access table admits the page to `command`.
    WindowBuilder& initialization_script_where_admitted(std::string script, bool top_frame_only, std::string command);
    WindowBuilder& on_page_load(PageLoadHandler handler);

    Result<std::shared_ptr<Window>> build();

private:
    App& m_app;
    WindowConfig m_config;
};

}  // namespace lanternwell::platform
