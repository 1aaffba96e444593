/*
 * Supplies two host services that answer page calls the router has already admitted: one acts on
 * or reads the caller's own window, and one reports facts about the program. Each service's invoke
 * returns false for a command it does not know, so the router answers with its not-found message.
 * It returns true once it has answered on the call's responder itself. The window service finds
 * the window by the call's window label, never by the arguments, and turns each platform result
 * into JSON or a rejection.
 */
#include "host/core_commands.hpp"

#include <functional>
#include <map>
#include <string>

#include "config/built_in_context.hpp"
#include "platform/app.hpp"

namespace lanternwell::host {
namespace {

using platform::App;
using platform::Invocation;
using platform::PhysicalPosition;
using platform::PhysicalSize;
using platform::Plugin;
using platform::Result;
using platform::Window;

// Sizes and positions go back to the page as plain objects; a 1280 by 720 size becomes
// {"width":1280,"height":720}.
nlohmann::json to_json(PhysicalSize size) { return {{"width", size.width}, {"height", size.height}}; }
nlohmann::json to_json(PhysicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }

// Commands that return nothing resolve with JSON null on success; a failure keeps its platform
// error so the caller can reject with its message.
Result<nlohmann::json> done(Result<void> result) {
    if (!result) return std::unexpected(result.error());
    return nlohmann::json(nullptr);
}

class WindowCommands final : public Plugin {
public:
    std::string_view name() const override { return "window"; }

    bool invoke(App& app, Invocation& call) override {
        using Action = std::function<Result<nlohmann::json>(Window&)>;
        // Built once on first use and shared by every later call; the transparent comparator lets
        // the lookup take the command text directly. Two names lead to the same toggle of the
        // maximized state.
        static const std::map<std::string, Action, std::less<>> actions = {
            {"close", [](Window& w) { return done(w.close()); }},
            {"minimize", [](Window& w) { return done(w.minimize()); }},
            {"toggle_maximize", [](Window& w) { return done(w.toggle_maximize()); }},
            {"internal_toggle_maximize", [](Window& w) { return done(w.toggle_maximize()); }},
            {"start_dragging", [](Window& w) { return done(w.start_dragging()); }},
            {"title", [](Window& w) -> Result<nlohmann::json> { return w.title(); }},
            {"is_visible", [](Window& w) -> Result<nlohmann::json> { return w.is_visible(); }},
            {"is_minimized", [](Window& w) -> Result<nlohmann::json> { return w.is_minimized(); }},
            {"is_maximized", [](Window& w) -> Result<nlohmann::json> { return w.is_maximized(); }},
            {"is_focused", [](Window& w) -> Result<nlohmann::json> { return w.is_focused(); }},
            {"scale_factor", [](Window& w) -> Result<nlohmann::json> { return w.scale_factor(); }},
            {"inner_size", [](Window& w) -> Result<nlohmann::json> { return to_json(w.inner_size()); }},
            {"outer_size", [](Window& w) -> Result<nlohmann::json> { return to_json(w.outer_size()); }},
            {"inner_position", [](Window& w) -> Result<nlohmann::json> { return to_json(w.inner_position()); }},
            {"outer_position", [](Window& w) -> Result<nlohmann::json> { return to_json(w.outer_position()); }},
        };
        const auto action = actions.find(call.command);
        // An unknown command is left unhandled so the router reports it as not found.
        if (action == actions.end()) return false;

        // A call may name its window, but only its own: the access check admitted the caller for the window
        // it is in and says nothing about any other.
        const std::string& label = call.window_label;
        if (const auto named = call.args.find("label"); named != call.args.end()) {
            // An absent label passes. A label that is not text, or that names another window, is
            // refused and the call counts as handled.
            if (!named->is_string() || named->get<std::string>() != label) {
                call.respond.reject("a page may act only on its own window (" + label + ")");
                return true;
            }
        }
        auto window = app.get_window(label);
        // When the app has no window of that label, the call is refused here and still counts as
        // handled.
        if (!window) {
            call.respond.reject("window not found: " + label);
            return true;
        }
        auto result = action->second(*window);
        if (result) {
            call.respond.resolve(std::move(*result));
        } else {
            call.respond.reject(result.error().message);
        }
        return true;
    }
};

class AppCommands final : public Plugin {
public:
    explicit AppCommands(std::string host_version) : m_host_version(std::move(host_version)) {}
    std::string_view name() const override { return "app"; }

    // Answers come from the app's configuration record and the version text given at construction;
    // any other command is left unhandled.
    bool invoke(App& app, Invocation& call) override {
        const auto& record = app.context();
        if (call.command == "name") {
            call.respond.resolve(record.package.name);
        } else if (call.command == "version") {
            call.respond.resolve(record.package.version.to_string());
        } else if (call.command == "identifier") {
            call.respond.resolve(record.config.identifier);
        } else if (call.command == "host_version") {
            call.respond.resolve(m_host_version);
        } else {
            return false;
        }
        return true;
    }

private:
    std::string m_host_version;
};

}  // namespace

// Each factory returns a fresh service owned by the caller.
std::unique_ptr<Plugin> make_window_commands() { return std::make_unique<WindowCommands>(); }
std::unique_ptr<Plugin> make_app_commands(std::string host_version) {
    return std::make_unique<AppCommands>(std::move(host_version));
}

}  // namespace lanternwell::host
