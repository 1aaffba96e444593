/*
 * Tests setup_app against the fake platform. It builds the main window, four tray menu items, the
 * menu and the tray icon, in that order, and stores the tray icon as managed state. The journal of
 * platform calls is the main evidence: failure cases inject a fault at one step and check that the
 * journal stops there and no tray icon is stored. The later tests drive the main window's close
 * handler, which hides the window while a tray host exists and quits the app while none does.
 */
#include "shell/setup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/fatal.hpp"
#include "fake_platform.hpp"
#include "lanternwell/build_settings.hpp"
#include "shell/desktop_script.hpp"
#include "shell/sign_in_bridge.hpp"
#include "shell/tray_handlers.hpp"
#include "web/url.hpp"

namespace lanternwell::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }

    // Builds a fresh app whose context carries the given icon kind and runs the set-up. The error
    // message is streamed only when the result is a failure.
    std::shared_ptr<fake::FakeApp> set_up(fake::IconKind icon = fake::IconKind::referenced) {
        auto app = fake::make_app(fake::test_context(icon));
        auto result = setup_app(*app);
        EXPECT_TRUE(result) << result.error().message;
        return app;
    }
};

TEST_F(SetupTest, BuildsTheWindowThenTheMenuItemsThenTheMenuThenTheTray) {
    set_up();
    // Each journal line is an attempted platform call, so this is the order set-up must keep: the
    // menu needs its items, and the tray needs its menu.
    EXPECT_THAT(fake::platform().journal(),
                ElementsAre("window main build", "menu item open", "menu item remind", "menu item study",
                            "menu item quit", "menu", "tray main-tray build"));
}

TEST_F(SetupTest, ConfiguresTheMainWindow) {
    auto app = set_up();
    auto window = app->window("main");
    ASSERT_TRUE(window);
    const platform::WindowConfig& config = window->config();

    EXPECT_EQ(config.label, "main");
    // Compared through Url::parse, so the expectation follows whatever normalisation the parser
    // applies to APP_URL.
    EXPECT_EQ(config.url.href(), web::Url::parse(build::APP_URL)->href());
    EXPECT_EQ(config.title, "Lanternwell");
    ASSERT_TRUE(config.inner_size && config.min_inner_size);
    EXPECT_EQ(config.inner_size->width, 1400);
    EXPECT_EQ(config.inner_size->height, 900);
    EXPECT_EQ(config.min_inner_size->width, 1024);
    EXPECT_EQ(config.min_inner_size->height, 700);
    EXPECT_TRUE(config.resizable);
    EXPECT_FALSE(config.decorations);
    EXPECT_TRUE(config.center);
    // The hook is compared by address, so it must be that very function and not a wrapper around
    // it.
    EXPECT_EQ(config.on_page_load, &inject_desktop_script);

    // The sign-in bridge is the only document-start script, and it stays out of frames.
    ASSERT_EQ(config.init_scripts.size(), 1u);
    // The script must be the template filled with the build's client id and its trimmed secret.
    EXPECT_EQ(config.init_scripts[0].script, fill_sign_in_script(build::CLIENT_ID, trim_secret(build::CLIENT_SECRET)));
    EXPECT_TRUE(config.init_scripts[0].top_frame_only);
    EXPECT_EQ(config.init_scripts[0].only_where_admitted_to, "plugin:google-auth|sign_in");

    // One close-to-hide handler is registered once the window exists; the shell itself never shows it.
    EXPECT_EQ(window->handler_count(), 1u);
    EXPECT_THAT(fake::platform().journal("window main show"), IsEmpty());
}

TEST_F(SetupTest, CreatesTheTrayMenuAndTheTrayIconAndKeepsTheIconInManagedState) {
    auto app = set_up();

    ASSERT_EQ(app->menu_items().size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"open", "Open Lanternwell"},
        {"remind", "Send a study reminder"},
        {"study", "Toggle study mode (Ctrl+Shift+F)"},
        {"quit", "Quit"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const platform::MenuItemConfig& item = app->menu_items()[i]->config();
        EXPECT_EQ(item.id, expected[i].first);
        EXPECT_EQ(item.text, expected[i].second);
        EXPECT_TRUE(item.enabled);
        // No item carries an accelerator, even the one whose text names a key combination.
        EXPECT_FALSE(item.accelerator.has_value()) << item.id;
    }
    ASSERT_EQ(app->menus().size(), 1u);
    const auto& menu_items = app->menus()[0]->items();
    ASSERT_EQ(menu_items.size(), 4u);
    // The menu holds the very same item objects, compared by pointer, in the same order.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(menu_items[i], app->menu_items()[i]);

    ASSERT_EQ(app->tray_icons().size(), 1u);
    const auto& tray = app->tray_icons()[0];
    const platform::TrayIconConfig& config = tray->config();
    EXPECT_EQ(config.id, "main-tray");
    EXPECT_EQ(config.tooltip, "Lanternwell");
    EXPECT_EQ(config.menu, app->menus()[0]);
    EXPECT_FALSE(config.show_menu_on_left_click);
    EXPECT_EQ(config.on_menu_event, &handle_tray_menu_event);
    EXPECT_EQ(config.on_tray_icon_event, &handle_tray_icon_event);
    // The stored state is the same object the app created, so handlers can reach the icon through
    // try_state.
    EXPECT_EQ(app->try_state<platform::TrayIcon>(), tray);
}

TEST_F(SetupTest, IconPixelsAreReferencedWhenStaticAndCopiedWhenOwned) {
    // Each kind runs on a fresh fake. Referenced icons share the record's pixel storage, while
    // owned ones hold an equal copy in storage of their own.
    for (const auto kind : {fake::IconKind::referenced, fake::IconKind::owned}) {
        fake::reset();
        auto app = set_up(kind);
        const RgbaImage& record = *app->context().default_window_icon;
        const RgbaImage& window_icon = *app->window("main")->config().icon;
        const RgbaImage& tray_icon = *app->tray_icons().at(0)->config().icon;
        for (const RgbaImage* icon : {&window_icon, &tray_icon}) {
            EXPECT_EQ(icon->width(), 32u);
            EXPECT_EQ(icon->height(), 32u);
            EXPECT_TRUE(std::ranges::equal(icon->pixels(), record.pixels()));
            const bool shares_storage = icon->pixels().data() == record.pixels().data();
            EXPECT_EQ(shares_storage, kind == fake::IconKind::referenced);
            EXPECT_EQ(icon->is_referenced(), kind == fake::IconKind::referenced);
        }
    }
}

TEST_F(SetupTest, MissingIconIsFatalBeforeAnyWindow) {
    // A missing icon throws FatalError, and its text also goes to stderr with a newline, before
    // any platform call is made.
    auto app = fake::make_app(fake::test_context(fake::IconKind::missing));
    ::testing::internal::CaptureStderr();
    try {
        (void)setup_app(*app);
        ADD_FAILURE() << "set-up went on without an icon";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "bundled window icon missing");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bundled window icon missing\n");
    EXPECT_THAT(fake::platform().journal(), IsEmpty());
}

// Each case names a fault and an icon kind, plus the journal up to and including the step that
// failed.
struct SetupFailure {
    const char* name;
    fake::IconKind icon;
    void (*inject)(fake::Failures&);
    std::vector<std::string> journal;  // everything the set-up did before it stopped
};

class SetupFailureTest : public SetupTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(SetupFailureTest, ReturnsThePlatformErrorAndGoesNoFurther) {
    const SetupFailure& failure = GetParam();
    failure.inject(fake::platform().fail);
    auto app = fake::make_app(fake::test_context(failure.icon));

    const auto result = setup_app(*app);

    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_EQ(fake::platform().journal(), failure.journal);
    // Whatever step fails, no tray icon is left in managed state.
    EXPECT_EQ(app->try_state<platform::TrayIcon>(), nullptr);
}

// The cases are laid out as a table by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Failures, SetupFailureTest,
    ::testing::Values(
        SetupFailure{"icon_rejected", fake::IconKind::malformed, [](fake::Failures&) {}, {}},
        SetupFailure{"window", fake::IconKind::referenced, [](fake::Failures& f) { f.window_build = true; },
                     {"window main build"}},
        SetupFailure{"first_item", fake::IconKind::referenced, [](fake::Failures& f) { f.menu_item = "open"; },
                     {"window main build", "menu item open"}},
        SetupFailure{"last_item", fake::IconKind::referenced, [](fake::Failures& f) { f.menu_item = "quit"; },
                     {"window main build", "menu item open", "menu item remind", "menu item study", "menu item quit"}},
        SetupFailure{"menu", fake::IconKind::referenced, [](fake::Failures& f) { f.menu = true; },
                     {"window main build", "menu item open", "menu item remind", "menu item study", "menu item quit",
                      "menu"}},
        SetupFailure{"tray", fake::IconKind::referenced, [](fake::Failures& f) { f.tray = true; },
                     {"window main build", "menu item open", "menu item remind", "menu item study", "menu item quit",
                      "menu", "tray main-tray build"}}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

TEST_F(SetupTest, EveryCloseRequestIsCancelledAndHidesTheWindow) {
    auto app = set_up();
    auto window = app->window("main");

    // A true return means the close was cancelled. Two rounds show the handler stays in place
    // after firing.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(window->request_close());
        EXPECT_FALSE(window->visible);
    }
    // Also while minimised; the window is never destroyed.
    window->minimize();
    EXPECT_TRUE(window->request_close());
    EXPECT_THAT(fake::platform().journal("window main hide"), ElementsAre("window main hide", "window main hide",
                                                                          "window main hide"));
    // The same window object is still registered under "main".
    EXPECT_EQ(app->get_window("main"), window);
    EXPECT_FALSE(window->destroyed);
}

TEST_F(SetupTest, WithoutATrayHostACloseRequestQuitsUntilAHostAppears) {
    auto app = set_up();
    auto window = app->window("main");
    auto& tray = *app->tray_icons().front();
    // With host false, the fake tray reports that nothing can show the icon.
    tray.host = false;

    // Quits exactly as the tray menu's Quit does, and the window is not hidden on the way.
    EXPECT_TRUE(window->request_close());
    // The exit code is recorded as 0, while the close itself still reports cancelled.
    EXPECT_EQ(app->exit_code(), 0);
    EXPECT_TRUE(window->visible);
    EXPECT_THAT(fake::platform().journal("window main hide"), IsEmpty());

    tray.host = true;
    EXPECT_TRUE(window->request_close());
    EXPECT_FALSE(window->visible);
    // Only the one exit is journalled: once a host is back, the close hides the window again.
    EXPECT_THAT(fake::platform().journal("exit"), ElementsAre("exit 0"));
}

TEST_F(SetupTest, TheCloseHandlerDoesNotKeepTheWindowAlivePastTheApplication) {
    auto app = set_up();
    std::weak_ptr<platform::Window> window = app->window("main");
    // Dropping the app must free the window, so the registered close handler holds no owning
    // reference to it.
    app.reset();
    EXPECT_TRUE(window.expired());
}

TEST_F(SetupTest, FailedHideLeavesTheCloseCancelledAndTheWindowShown) {
    auto app = set_up();
    auto window = app->window("main");
    // A failed hide does not turn into a real close: the request stays cancelled and the window
    // stays up.
    fake::platform().fail.hide = true;

    EXPECT_TRUE(window->request_close());
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->destroyed);
}

TEST_F(SetupTest, OtherWindowEventsDoNothing) {
    auto app = set_up();
    auto window = app->window("main");
    // Snapshot taken so that any journal line added by these events, destroyed included, shows as
    // a difference.
    const auto before = fake::platform().journal();
    for (const auto kind : {platform::WindowEventKind::resized, platform::WindowEventKind::moved,
                            platform::WindowEventKind::focused, platform::WindowEventKind::scale_factor_changed,
                            platform::WindowEventKind::drag_drop, platform::WindowEventKind::theme_changed,
                            platform::WindowEventKind::destroyed}) {
        window->emit(kind);
    }
    EXPECT_EQ(fake::platform().journal(), before);
    EXPECT_TRUE(window->visible);
}

}  // namespace
}  // namespace lanternwell::shell
