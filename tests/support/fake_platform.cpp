/*
 * Stands in for the platform layer in tests. Each fake window, service, tray icon, plugin and
 * thread appends a line to one process-wide journal. It fails on demand when its flag in `fail` is
 * set, and otherwise changes only its own visible state. Tests drive the fakes directly, then read
 * the journal or block on it from other threads; one mutex and condition variable guard the shared
 * lists. AppBuilder::run keeps the runtime's order: plugins, then set-up, then the test's event
 * loop, then a thrown ProcessExit. The recorder outlives every test, so reset() must run between
 * them.
 */
#include "fake_platform.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <thread>

#include "base/fatal.hpp"

namespace lanternwell::fake {

using platform::fail;
using platform::Result;

// One recorder for the whole process, built on first use; its state carries over from test to test
// until reset().
Platform& platform() {
    static Platform instance;
    return instance;
}

// Only the journal and the other shared lists are guarded. The final notify wakes every waiter to
// re-check; clearing m_playback_held also frees a queue blocked in sleep_until_end.
void Platform::reset() {
    fail = Failures{};
    event_loop = nullptr;
    resource_dir = "/fake/resources";
    app.reset();
    second_instance_callback = nullptr;
    std::lock_guard guard(m_lock);
    m_journal.clear();
    m_notifications.clear();
    m_threads.clear();
    m_reader_capacities.clear();
    m_playback_held = false;
    m_changed.notify_all();
}

// The notify comes after the lock is released, so woken waiters do not at once block on the mutex.
void Platform::record(std::string entry) {
    {
        std::lock_guard guard(m_lock);
        m_journal.push_back(std::move(entry));
    }
    m_changed.notify_all();
}

// A copy, so the caller can inspect it while other threads keep recording.
std::vector<std::string> Platform::journal() const {
    std::lock_guard guard(m_lock);
    return m_journal;
}

std::vector<std::string> Platform::journal(std::string_view prefix) const {
    std::lock_guard guard(m_lock);
    std::vector<std::string> lines;
    std::ranges::copy_if(m_journal, std::back_inserter(lines),
                         [prefix](const std::string& line) { return line.starts_with(prefix); });
    return lines;
}

// Entries must match whole. One already present returns true at once; false means the timeout
// passed first.
bool Platform::wait_for(std::string_view entry, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return std::ranges::find(m_journal, entry) != m_journal.end(); });
}

// With count 2, this waits for the second occurrence of the same entry.
bool Platform::wait_for_count(std::string_view entry, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(
        guard, timeout, [&] { return static_cast<std::size_t>(std::ranges::count(m_journal, entry)) >= count; });
}

// While held, every FakeQueue::sleep_until_end blocks. A test can thus watch a player mid-playback
// and then release it.
void Platform::hold_playback(bool held) {
    {
        std::lock_guard guard(m_lock);
        m_playback_held = held;
    }
    m_changed.notify_all();
}

void Platform::wait_while_playback_held() const {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return !m_playback_held; });
}

std::vector<platform::Notification> Platform::notifications() const {
    std::lock_guard guard(m_lock);
    return m_notifications;
}

std::vector<SpawnedThread> Platform::threads() const {
    std::lock_guard guard(m_lock);
    return m_threads;
}

std::vector<std::size_t> Platform::decoder_reader_capacities() const {
    std::lock_guard guard(m_lock);
    return m_reader_capacities;
}

// These lists are not waited on directly; waiters wake only through record(), which each fake
// calls before adding here.
void Platform::add_notification(platform::Notification n) {
    std::lock_guard guard(m_lock);
    m_notifications.push_back(std::move(n));
}

void Platform::add_thread(SpawnedThread t) {
    std::lock_guard guard(m_lock);
    m_threads.push_back(std::move(t));
}

void Platform::add_reader_capacity(std::size_t capacity) {
    std::lock_guard guard(m_lock);
    m_reader_capacities.push_back(capacity);
}

// ---- notifications and audio ----

Result<void> FakeNotificationService::show(const platform::Notification& notification) {
    // The attempt is journalled even when it fails, and a failed notification is not stored.
    platform().record("notification show");
    if (platform().fail.notification_show) return fail("the notification server is not answering");
    platform().add_notification(notification);
    return {};
}

namespace {

class FakeSound final : public platform::Sound {};

class FakeQueue final : public platform::PlaybackQueue {
public:
    ~FakeQueue() override { platform().record("audio queue released"); }
    // The sound is discarded; only the call is recorded.
    void append(std::unique_ptr<platform::Sound> sound) override {
        (void)sound;
        platform().record("audio append");
    }
    // The end of playback is recorded only after the hold is lifted.
    void sleep_until_end() override {
        platform().wait_while_playback_held();
        platform().record("audio played");
    }
};

class FakeOutput final : public platform::AudioOutput {
public:
    ~FakeOutput() override { platform().record("audio output released"); }
    Result<std::unique_ptr<platform::PlaybackQueue>> make_queue() override {
        platform().record("audio queue");
        if (platform().fail.audio_queue) return fail("no playback queue");
        return std::make_unique<FakeQueue>();
    }
};

}  // namespace

Result<std::unique_ptr<platform::AudioOutput>> FakeAudioBackend::open_default_output() {
    platform().record("audio open");
    if (platform().fail.audio_output) return fail("no audio output device");
    return std::make_unique<FakeOutput>();
}

// The reader's capacity is stored before the failure check, so it is seen even when decoding
// fails. The format is judged from up to four leading bytes. A stream shorter than a signature
// cannot match it: "ID3" needs three bytes, the others four.
Result<std::unique_ptr<platform::Sound>> FakeAudioBackend::decode(std::unique_ptr<BufferedReader> reader) {
    platform().record("audio decode");
    platform().add_reader_capacity(reader->capacity());
    if (platform().fail.audio_decode) return fail("the decoder failed");
    std::array<std::byte, 4> head{};
    const std::size_t n = reader->read(head);
    const auto starts = [&](std::string_view magic) {
        return n >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
    };
    if (!(starts("RIFF") || starts("fLaC") || starts("OggS") || starts("ID3"))) {
        return fail("unrecognized audio format");
    }
    return std::make_unique<FakeSound>();
}

// ---- windows ----

FakeWindow::FakeWindow(FakeApp& app, platform::WindowConfig config) : m_app(app), m_config(std::move(config)) {}

platform::App& FakeWindow::app() { return m_app; }

// Every window command passes through here, recording "window <label> <name>" before the failure
// flag is checked.
Result<void> FakeWindow::command(std::string_view name, bool failing) {
    platform().record("window " + m_config.label + " " + std::string(name));
    if (failing) return fail(std::string(name) + " could not be delivered");
    return {};
}

// The window's state changes only when the command succeeds.
Result<void> FakeWindow::show() {
    auto result = command("show", platform().fail.show);
    if (result) visible = true;
    return result;
}

// Hiding also takes focus away.
Result<void> FakeWindow::hide() {
    auto result = command("hide", platform().fail.hide);
    if (result) {
        visible = false;
        focused = false;
    }
    return result;
}

Result<void> FakeWindow::unminimize() {
    auto result = command("unminimize", platform().fail.unminimize);
    if (result) minimized = false;
    return result;
}

Result<void> FakeWindow::set_focus() {
    auto result = command("focus", platform().fail.focus);
    if (result) focused = true;
    return result;
}

// No failure flag applies: the state is set and the result is always success.
Result<void> FakeWindow::minimize() {
    auto result = command("minimize", false);
    minimized = true;
    focused = false;
    return result;
}

Result<void> FakeWindow::toggle_maximize() { return command("toggle_maximize", false); }

// The close is recorded, then handlers may still prevent it; the result is success either way.
Result<void> FakeWindow::close() {
    auto result = command("close", false);
    request_close();
    return result;
}

// Scripts are kept only when delivered, so the list holds what a page would have run.
Result<void> FakeWindow::eval(std::string script) {
    auto result = command("eval", platform().fail.eval);
    if (result) m_evaluated.push_back(std::move(script));
    return result;
}

// The id is the handler count after adding, so the first handler gets 1.
std::uint32_t FakeWindow::on_window_event(platform::WindowEventHandler handler) {
    m_handlers.push_back(std::move(handler));
    return static_cast<std::uint32_t>(m_handlers.size());
}

// Every handler runs, even after one has prevented the close, and true means the close was
// prevented. Otherwise the window is marked and recorded before forget_window, which comes last.
// Erasing the app's entry may release the last handle on this window.
bool FakeWindow::request_close() {
    platform::WindowEvent event(platform::WindowEventKind::close_requested);
    for (auto& handler : m_handlers) handler(event);
    if (event.close_prevented()) return true;
    destroyed = true;
    visible = false;
    platform().record("window " + m_config.label + " destroyed");
    m_app.forget_window(m_config.label);
    return false;
}

// Fires any event at the handlers for tests. Nothing checks prevention, so nothing is destroyed.
void FakeWindow::emit(platform::WindowEventKind kind) {
    platform::WindowEvent event(kind);
    for (auto& handler : m_handlers) handler(event);
}

void FakeWindow::page_load(std::string url, platform::PageLoadEvent event) {
    if (m_config.on_page_load) m_config.on_page_load(*this, platform::PageLoadPayload{std::move(url), event});
}

// ---- tray ----

platform::App& FakeTrayIcon::app() { return m_app; }

// The handler sees every event. A menu opens only on the release of a click, with the right button
// or with the left when show_menu_on_left_click is set. The opening is recorded only if a menu is
// configured.
void FakeTrayIcon::mouse(platform::TrayIconEvent event) {
    const bool release = event.kind == platform::TrayIconEventKind::click &&
                         event.button_state == platform::MouseButtonState::up;
    const bool opens_menu = release && (event.button == platform::MouseButton::right ||
                                        (event.button == platform::MouseButton::left && m_config.show_menu_on_left_click));
    if (m_config.on_tray_icon_event) m_config.on_tray_icon_event(*this, event);
    if (opens_menu && m_config.menu) platform().record("tray menu opened");
}

void FakeTrayIcon::choose(std::string id) {
    if (m_config.on_menu_event) m_config.on_menu_event(m_app, platform::MenuEvent{std::move(id)});
}

// ---- the application ----

FakeApp::FakeApp(config::BuiltInContext context) : m_context(std::move(context)) {}

// Like the runtime, the teardown leaves each window's handlers to the window: a handler that holds a strong
// handle on its own window keeps it alive past the application, which the tests can see.
FakeApp::~FakeApp() = default;

std::shared_ptr<platform::Window> FakeApp::get_window(std::string_view label) { return window(label); }

// A missing label yields a null handle, not an error.
std::shared_ptr<FakeWindow> FakeApp::window(std::string_view label) const {
    const auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second;
}

// A missing label is a no-op. Otherwise the handlers are dropped before the entry is erased,
// unlike at application teardown.
void FakeApp::forget_window(std::string_view label) {
    const auto found = m_windows.find(label);
    if (found == m_windows.end()) return;
    found->second->drop_handlers();
    m_windows.erase(found);
}

// With the reset directory, "icons/a.png" resolves to "/fake/resources/icons/a.png".
Result<std::filesystem::path> FakeApp::resolve_resource(std::string_view relative) {
    platform().record("resolve " + std::string(relative));
    if (platform().fail.resolve_resource) return fail("the resource directory cannot be determined");
    return platform().resource_dir / relative;
}

// Nothing stops here. AppBuilder::run reads the stored code after the event loop, as the process's
// exit code.
void FakeApp::exit(int code) {
    platform().record("exit " + std::to_string(code));
    m_exit_code = code;
}

// The build failure is checked before the duplicate label, and both are journalled first.
Result<std::shared_ptr<platform::Window>> FakeApp::create_window(platform::WindowConfig config) {
    const std::string label = config.label;
    platform().record("window " + label + " build");
    if (platform().fail.window_build) return fail("the web view could not be created");
    if (m_windows.contains(label)) return fail("a window labelled " + label + " already exists");
    auto window = std::make_shared<FakeWindow>(*this, std::move(config));
    m_windows.emplace(label, window);
    return window;
}

// Only the item whose id equals fail.menu_item fails, so a test can break one entry of a menu.
Result<std::shared_ptr<platform::MenuItem>> FakeApp::create_menu_item(platform::MenuItemConfig config) {
    platform().record("menu item " + config.id);
    if (platform().fail.menu_item == config.id) return fail("menu item " + config.id + " could not be created");
    auto item = std::make_shared<FakeMenuItem>(std::move(config));
    m_menu_items.push_back(item);
    return item;
}

Result<std::shared_ptr<platform::Menu>> FakeApp::create_menu(std::vector<std::shared_ptr<platform::MenuItem>> items) {
    platform().record("menu");
    if (platform().fail.menu) return fail("the menu could not be created");
    auto menu = std::make_shared<FakeMenu>(std::move(items));
    m_menus.push_back(menu);
    return menu;
}

Result<std::shared_ptr<platform::TrayIcon>> FakeApp::create_tray_icon(platform::TrayIconConfig config) {
    platform().record("tray " + config.id + " build");
    if (platform().fail.tray) return fail("the tray icon could not be created");
    auto tray = std::make_shared<FakeTrayIcon>(*this, std::move(config));
    m_tray_icons.push_back(tray);
    return tray;
}

// ---- services ----

namespace {

class FakeSingleInstancePlugin final : public platform::Plugin {
public:
    explicit FakeSingleInstancePlugin(platform::SecondInstanceCallback callback) : m_callback(callback) {}
    std::string_view name() const override { return "single-instance"; }
    // Stores the callback in the recorder, where second_launch finds it.
    Result<void> initialize(platform::App& app) override {
        (void)app;
        platform().second_instance_callback = m_callback;
        return {};
    }

private:
    platform::SecondInstanceCallback m_callback;
};

class FakeGoogleAuthPlugin final : public platform::Plugin {
public:
    std::string_view name() const override { return "google-auth"; }
};

class FakeNotificationPlugin final : public platform::Plugin {
public:
    std::string_view name() const override { return "notification"; }
    Result<void> initialize(platform::App& app) override {
        app.manage<platform::NotificationService>(std::make_shared<FakeNotificationService>());
        return {};
    }
};

// Each plugin's initialize line is journalled. A plugin named in fail.plugin_initialize fails
// without its own initialize being called.
Result<void> initialize_plugin(platform::Plugin& plugin, platform::App& app) {
    const std::string name(plugin.name());
    platform().record("plugin " + name + " initialize");
    if (platform().fail.plugin_initialize == name) return fail(name + " failed to initialize");
    return plugin.initialize(app);
}

// Runs the job on a real thread. Any exception it throws is caught and reported as false by
// join().
class FakeThread final : public platform::JoinableThread {
public:
    explicit FakeThread(std::function<void()> job) {
        m_thread = std::thread([this, job = std::move(job)] {
            try {
                job();
                m_ok = true;
            } catch (...) {
                m_ok = false;
            }
        });
    }
    // Joins so that no joinable std::thread is destroyed, which would terminate the process.
    ~FakeThread() override {
        if (m_thread.joinable()) m_thread.join();
    }
    bool join() override {
        if (m_thread.joinable()) m_thread.join();
        // Reading m_ok is ordered after the thread's write by the join.
        return m_ok;
    }

private:
    std::thread m_thread;
    bool m_ok = false;
};

}  // namespace

// Installs the notification service directly, bypassing initialize_plugin, so no journal line or
// failure flag applies.
std::shared_ptr<FakeApp> make_app(config::BuiltInContext context) {
    auto app = std::make_shared<FakeApp>(std::move(context));
    FakeNotificationPlugin notifications;
    (void)notifications.initialize(*app);
    return app;
}

// Does nothing unless a single-instance plugin has been initialized since the last reset.
void second_launch(platform::App& app, std::vector<std::string> args, std::string cwd) {
    if (platform().second_instance_callback) platform().second_instance_callback(app, std::move(args), std::move(cwd));
}

// ---- test records ----

namespace {

constexpr std::uint32_t ICON_SIDE = 32;

// 32 × 32 RGBA gives 4096 bytes, each i*7 cut to a byte: index 37 holds 259 mod 256 = 3. The array
// is built once and lives for the whole program, so a referencing image may point at it.
const std::array<std::uint8_t, ICON_SIDE * ICON_SIDE * 4>& static_icon_pixels() {
    static const auto pixels = [] {
        std::array<std::uint8_t, ICON_SIDE * ICON_SIDE * 4> p{};
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7);
        return p;
    }();
    return pixels;
}

}  // namespace

config::BuiltInContext test_context(IconKind icon) {
    config::BuiltInContext context{
        .config = {},
        .package = {},
        .app_icon = std::nullopt,
        .default_window_icon = std::nullopt,
        .tray_icon = std::nullopt,
        .authority = config::AccessAuthority(config::ManifestMap{}, config::ResolvedAccess{}),
        .assets = nullptr,
        .page_api_scripts = std::nullopt,
    };
    context.config.identifier = "com.lanternwell.desktop";
    context.config.product_name = "Lanternwell";
    const auto& pixels = static_icon_pixels();
    // "referenced" points at the shared pixels and "owned" copies them. "malformed" copies 4092
    // bytes, one pixel short of 32 × 32.
    switch (icon) {
        case IconKind::referenced:
            context.default_window_icon = RgbaImage::referencing(pixels, ICON_SIDE, ICON_SIDE);
            break;
        case IconKind::owned:
            context.default_window_icon =
                RgbaImage::owning(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), ICON_SIDE, ICON_SIDE);
            break;
        case IconKind::missing:
            break;
        case IconKind::malformed:
            context.default_window_icon =
                RgbaImage::owning(std::vector<std::uint8_t>(pixels.begin(), pixels.end() - 4), ICON_SIDE, ICON_SIDE);
            break;
    }
    return context;
}

}  // namespace lanternwell::fake

// ---- the platform's free functions and the runtime's entry, as the tests' stand-ins ----

namespace lanternwell::platform {

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
    return std::make_unique<fake::FakeSingleInstancePlugin>(callback);
}

std::unique_ptr<Plugin> make_google_auth_plugin() { return std::make_unique<fake::FakeGoogleAuthPlugin>(); }

std::unique_ptr<Plugin> make_notification_plugin() { return std::make_unique<fake::FakeNotificationPlugin>(); }

// When spawning fails, nothing is stored. Otherwise the name and stack size are kept, and
// fail.thread_job_fatal swaps the job for one that raises a fatal error instead of doing the work.
Result<std::unique_ptr<JoinableThread>> spawn_thread(std::string name, std::size_t stack_size,
                                                     std::function<void()> job) {
    auto& recorder = fake::platform();
    recorder.record("thread " + name + " spawn");
    if (recorder.fail.thread_spawn) return fail("Resource temporarily unavailable (os error 11)");
    recorder.add_thread(fake::SpawnedThread{std::move(name), stack_size});
    if (recorder.fail.thread_job_fatal) {
        job = [] { raise_fatal("the record could not be built"); };
    }
    return std::make_unique<fake::FakeThread>(std::move(job));
}

// Behaves as the runtime does: services initialized in the order added, then the set-up step once, then the
// event loop (the test's), after which the process would end with the exit request's code.
Error AppBuilder::run(config::BuiltInContext&& context) {
    // fail.app_run fails before any app exists. The first plugin that fails stops the rest and the
    // set-up step. A failing set-up raises a fatal error carrying SETUP_FAILURE_PREFIX.
    auto& recorder = fake::platform();
    if (recorder.fail.app_run) return Error{"the event loop could not be created"};
    auto app = std::make_shared<fake::FakeApp>(std::move(context));
    recorder.app = app;
    for (auto& plugin : m_plugins) {
        if (auto initialized = fake::initialize_plugin(*plugin, *app); !initialized) return initialized.error();
    }
    recorder.record("setup");
    if (auto done = m_setup(*app); !done) raise_fatal(std::string(SETUP_FAILURE_PREFIX) + done.error().message);
    if (recorder.event_loop) recorder.event_loop(*app);
    // Never returns normally past the set-up: it throws ProcessExit with the requested code, or -1
    // if exit was never called.
    throw fake::ProcessExit{app->exit_code().value_or(-1)};
}

}  // namespace lanternwell::platform
