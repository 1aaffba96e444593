#pragma once

// A recording fake of the platform interfaces. Tests link it in place of the Linux implementation: it defines
// AppBuilder::run, spawn_thread and the three service factories, keeps a journal of every platform call the
// shell makes, and lets a test make any of those calls fail.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/built_in_context.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/notification.hpp"
#include "platform/plugins.hpp"
#include "platform/thread.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"

namespace lanternwell::fake {

// Which platform calls fail. Every field is off after reset().
struct Failures {
    std::optional<std::string> plugin_initialize;  // the service (by name) whose initialization fails
    bool app_run = false;                          // building the application fails before any service starts
    bool window_build = false;
    std::optional<std::string> menu_item;  // the menu item (by identifier) that cannot be created
    bool menu = false;
    bool tray = false;  // the tray service refuses the icon or cannot build the tray icon
    bool show = false;
    bool hide = false;
    bool unminimize = false;
    bool focus = false;
    bool eval = false;
    bool notification_show = false;
    bool thread_spawn = false;
    bool thread_job_fatal = false;  // the spawned job ends by a fatal error in place of running
    bool resolve_resource = false;
    bool audio_output = false;
    bool audio_queue = false;
    bool audio_decode = false;
};

// What AppBuilder::run throws when the fake event loop ends: the real runtime ends the process with the exit
// request's code there instead of returning. It is no std::exception, so the process entry's guard lets it
// pass to the test. `code` is -1 when the loop ended without an exit request.
struct ProcessExit {
    int code;
};

class FakeApp;
class FakeWindow;
class FakeTrayIcon;

struct SpawnedThread {
    std::string name;
    std::size_t stack_size;
};

// The process-wide recorder. Tests call reset() first; everything else reads or changes it.
class Platform {
public:
    Failures fail;

    // Runs inside AppBuilder::run after the set-up step, in place of the event loop.
    std::function<void(FakeApp&)> event_loop;
    // The folder that resolve_resource() joins relative paths to.
    std::filesystem::path resource_dir = "/fake/resources";

    // The application that AppBuilder::run built, once it has.
    std::shared_ptr<FakeApp> app;
    platform::SecondInstanceCallback second_instance_callback = nullptr;

    void reset();

    // Appends one line to the journal; safe from any thread.
    void record(std::string entry);
    std::vector<std::string> journal() const;
    // The journal lines that start with `prefix`, in order.
    std::vector<std::string> journal(std::string_view prefix) const;
    // Waits until a journal line equals `entry` (threads the shell starts record from elsewhere).
    bool wait_for(std::string_view entry, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Waits until at least `count` journal lines equal `entry`.
    bool wait_for_count(std::string_view entry, std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // While held, every playback queue waits in sleep_until_end as a sound still playing does; reset() lets go.
    void hold_playback(bool held);

    std::vector<platform::Notification> notifications() const;
    std::vector<SpawnedThread> threads() const;
    // The buffer size of every reader handed to the audio decoder.
    std::vector<std::size_t> decoder_reader_capacities() const;

    // Internal to the fake.
    void add_notification(platform::Notification n);
    void add_thread(SpawnedThread t);
    void add_reader_capacity(std::size_t capacity);
    void wait_while_playback_held() const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_journal;
    std::vector<platform::Notification> m_notifications;
    std::vector<SpawnedThread> m_threads;
    std::vector<std::size_t> m_reader_capacities;
    bool m_playback_held = false;
};

Platform& platform();
inline void reset() { platform().reset(); }

class FakeNotificationService final : public platform::NotificationService {
public:
    platform::Result<void> show(const platform::Notification& notification) override;
};

class FakeAudioBackend final : public platform::AudioBackend {
public:
    platform::Result<std::unique_ptr<platform::AudioOutput>> open_default_output() override;
    // Recognises data that starts like WAV, FLAC, Ogg or MP3; anything else is refused.
    platform::Result<std::unique_ptr<platform::Sound>> decode(std::unique_ptr<BufferedReader> reader) override;
};

class FakeWindow final : public platform::Window {
public:
    FakeWindow(FakeApp& app, platform::WindowConfig config);

    std::string label() const override { return m_config.label; }
    platform::App& app() override;

    platform::Result<void> show() override;
    platform::Result<void> hide() override;
    platform::Result<void> unminimize() override;
    platform::Result<void> set_focus() override;
    platform::Result<void> minimize() override;
    platform::Result<void> toggle_maximize() override;
    platform::Result<void> close() override;
    platform::Result<void> eval(std::string script) override;
    std::uint32_t on_window_event(platform::WindowEventHandler handler) override;
    platform::Result<void> start_dragging() override { return command("start_dragging", false); }
    std::string title() const override { return m_config.title; }
    bool is_visible() const override { return visible; }
    bool is_minimized() const override { return minimized; }
    bool is_maximized() const override { return false; }
    bool is_focused() const override { return focused; }
    int scale_factor() const override { return 1; }
    platform::PhysicalSize inner_size() const override { return {800, 600}; }
    platform::PhysicalSize outer_size() const override { return {800, 600}; }
    platform::PhysicalPosition inner_position() const override { return {10, 20}; }
    platform::PhysicalPosition outer_position() const override { return {10, 20}; }

    // Test side.
    const platform::WindowConfig& config() const { return m_config; }
    // A close request as the window service makes it; true when a handler cancelled it. An uncancelled
    // request destroys the window.
    bool request_close();
    void emit(platform::WindowEventKind kind);
    // A page-load notice to the window's page-load handler.
    void page_load(std::string url, platform::PageLoadEvent event);
    const std::vector<std::string>& evaluated() const { return m_evaluated; }
    std::size_t handler_count() const { return m_handlers.size(); }
    void drop_handlers() { m_handlers.clear(); }

    // The window service's own states: a new window is visible and focused.
    bool visible = true;
    bool minimized = false;
    bool focused = true;
    bool destroyed = false;

private:
    platform::Result<void> command(std::string_view name, bool failing);

    FakeApp& m_app;
    platform::WindowConfig m_config;
    std::vector<platform::WindowEventHandler> m_handlers;
    std::vector<std::string> m_evaluated;
};

class FakeMenuItem final : public platform::MenuItem {
public:
    explicit FakeMenuItem(platform::MenuItemConfig config) : m_config(std::move(config)) {}
    std::string id() const override { return m_config.id; }
    const platform::MenuItemConfig& config() const { return m_config; }

private:
    platform::MenuItemConfig m_config;
};

class FakeMenu final : public platform::Menu {
public:
    explicit FakeMenu(std::vector<std::shared_ptr<platform::MenuItem>> items) : m_items(std::move(items)) {}
    const std::vector<std::shared_ptr<platform::MenuItem>>& items() const { return m_items; }

private:
    std::vector<std::shared_ptr<platform::MenuItem>> m_items;
};

class FakeTrayIcon final : public platform::TrayIcon {
public:
    FakeTrayIcon(FakeApp& app, platform::TrayIconConfig config) : m_app(app), m_config(std::move(config)) {}
    std::string id() const override { return m_config.id; }
    platform::App& app() override;
    bool host_present() const override { return host; }

    // Test side.
    bool host = true;  // a tray host shows the icon
    const platform::TrayIconConfig& config() const { return m_config; }
    // A mouse action on the icon: the icon-event handler first, then the menu where the settings open it
    // (journal "tray menu opened").
    void mouse(platform::TrayIconEvent event);
    // A click on the menu item with this identifier, as the menu-event handler receives it.
    void choose(std::string id);

private:
    FakeApp& m_app;
    platform::TrayIconConfig m_config;
};

class FakeApp final : public platform::App {
public:
    explicit FakeApp(config::BuiltInContext context);
    ~FakeApp() override;

    const config::BuiltInContext& context() const override { return m_context; }
    std::shared_ptr<platform::Window> get_window(std::string_view label) override;
    platform::Result<std::filesystem::path> resolve_resource(std::string_view relative) override;
    void exit(int code) override;
    std::shared_ptr<platform::AudioBackend> audio() override { return m_audio; }
    platform::Result<std::shared_ptr<platform::Window>> create_window(platform::WindowConfig config) override;
    platform::Result<std::shared_ptr<platform::MenuItem>> create_menu_item(platform::MenuItemConfig config) override;
    platform::Result<std::shared_ptr<platform::Menu>> create_menu(
        std::vector<std::shared_ptr<platform::MenuItem>> items) override;
    platform::Result<std::shared_ptr<platform::TrayIcon>> create_tray_icon(platform::TrayIconConfig config) override;

    // Test side.
    std::shared_ptr<FakeWindow> window(std::string_view label) const;
    const std::vector<std::shared_ptr<FakeMenuItem>>& menu_items() const { return m_menu_items; }
    const std::vector<std::shared_ptr<FakeMenu>>& menus() const { return m_menus; }
    const std::vector<std::shared_ptr<FakeTrayIcon>>& tray_icons() const { return m_tray_icons; }
    std::optional<int> exit_code() const { return m_exit_code; }
    void forget_window(std::string_view label);

private:
    config::BuiltInContext m_context;
    std::shared_ptr<FakeAudioBackend> m_audio = std::make_shared<FakeAudioBackend>();
    std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> m_windows;
    std::vector<std::shared_ptr<FakeMenuItem>> m_menu_items;
    std::vector<std::shared_ptr<FakeMenu>> m_menus;
    std::vector<std::shared_ptr<FakeTrayIcon>> m_tray_icons;
    std::optional<int> m_exit_code;
};

// Which default window icon a test record carries.
enum class IconKind { referenced, owned, missing, malformed };

// A small configuration record for tests: identifier and product name, and a 32 × 32 default icon of the
// given kind. Its pixels, when referenced, are static data of the fake.
config::BuiltInContext test_context(IconKind icon = IconKind::referenced);

// An application on the test record with its services initialized as the runtime would (the notification
// service in managed state), without the set-up step.
std::shared_ptr<FakeApp> make_app(config::BuiltInContext context = test_context());

// Delivers a second launch to the single-instance callback that the guard was made with.
void second_launch(platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace lanternwell::fake
