#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/audio.hpp"
#include "platform/error.hpp"
#include "platform/plugins.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"

namespace lanternwell::config {
struct BuiltInContext;
}

namespace lanternwell::platform {

// The running application: windows by label, managed state, the resource directory, exit. Everything here is
// used on the main thread only.
class App {
public:
    virtual ~App() = default;

    virtual const config::BuiltInContext& context() const = 0;

    // Window look-up by label; nothing when there is no such window.
    virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;

    // The relative path joined to the resource directory (the folder of the executable). Does not check that
    // the file exists.
    virtual Result<std::filesystem::path> resolve_resource(std::string_view relative) = 0;

    // Asks the event loop to end; the process then exits with `code`. If the loop cannot be reached, the
    // runtime cleans up and ends the process at once with the same code.
    virtual void exit(int code) = 0;

    virtual std::shared_ptr<AudioBackend> audio() = 0;

    virtual Result<std::shared_ptr<Window>> create_window(WindowConfig config) = 0;
    virtual Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemConfig config) = 0;
    virtual Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items) = 0;
    virtual Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconConfig config) = 0;

    // Managed state by type. The first value stored for a type stays; a later one is refused (false).
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return m_state.try_emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value)))
            .second;
    }
    template <class T>
    std::shared_ptr<T> try_state() const {
        const auto found = m_state.find(std::type_index(typeid(T)));
        if (found == m_state.end()) return nullptr;
        return std::static_pointer_cast<T>(found->second);
    }

protected:
    // For the runtime's clean-up before exit: releases every stored value.
    void clear_state() { m_state.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_state;
};

using SetupFn = std::function<Result<void>(App& app)>;

// Assembles the application. Made with the runtime's defaults: no services, a set-up step that does nothing.
class AppBuilder {
public:
    AppBuilder();

    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    // Replaces the set-up step; the previous one is released without being called.
    AppBuilder& setup(SetupFn step);

    // Builds the application around the record (moved in; it lives as long as the application), initializes
    // the services in the order added, runs the event loop on the calling thread and calls the set-up step
    // once when the loop is ready. On success it does not return: the process ends with the exit code of the
    // exit request. It returns only when building or starting the application fails.
    //
    // A set-up step that returns an error becomes the fatal error "Failed to setup app: error encountered
    // during setup hook: " + its text; a fatal error in the set-up step or a handler ends the loop and is
    // raised again from here.
    Error run(config::BuiltInContext&& context);

    std::vector<std::unique_ptr<Plugin>>& plugins() { return m_plugins; }
    SetupFn& setup_step() { return m_setup; }

private:
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    SetupFn m_setup;
};

inline constexpr std::string_view SETUP_FAILURE_PREFIX = "Failed to setup app: error encountered during setup hook: ";

}  // namespace lanternwell::platform
