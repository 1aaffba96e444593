#include "shell/setup.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "config/built_in_context.hpp"
#include "lanternwell/build_settings.hpp"
#include "platform/tray.hpp"
#include "shell/desktop_script.hpp"
#include "shell/sign_in_bridge.hpp"
#include "shell/tray_handlers.hpp"
#include "web/url.hpp"

namespace lanternwell::shell {

namespace {

constexpr double INNER_WIDTH = 1400;
constexpr double INNER_HEIGHT = 900;
constexpr double MIN_INNER_WIDTH = 1024;
constexpr double MIN_INNER_HEIGHT = 700;

platform::Result<std::vector<std::shared_ptr<platform::MenuItem>>> make_menu_items(platform::App& app) {
    std::vector<std::shared_ptr<platform::MenuItem>> items;
    for (const TrayMenuEntry& entry : TRAY_MENU) {
        auto item = app.create_menu_item(platform::MenuItemConfig{
            .id = std::string(entry.id),
            .text = std::string(entry.text),
            .enabled = true,
            .accelerator = std::nullopt,
        });
        if (!item) return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
    }
    return items;
}

}  // namespace

platform::Result<void> setup_app(platform::App& app) {
    auto url = web::Url::parse(build::APP_URL);
    if (!url) raise_fatal("invalid APP_URL: " + std::string(web::url_error_name(url.error())));

    platform::WindowBuilder window_builder(app, std::string(MAIN_WINDOW_LABEL), std::move(*url));
    window_builder.title(std::string(WINDOW_TITLE));

    const std::optional<RgbaImage>& icon = app.context().default_window_icon;
    if (!icon) raise_fatal("bundled window icon missing");
    // Copying the image references pixels that are static data of the program and copies pixels that the
    // record owns.
    if (auto accepted = window_builder.icon(*icon); !accepted) return accepted;

    window_builder.inner_size(INNER_WIDTH, INNER_HEIGHT)
        .min_inner_size(MIN_INNER_WIDTH, MIN_INNER_HEIGHT)
        .resizable(true)
        .decorations(false)
        .center();
    // The builder keeps the filled script; frames inside a course page get no sign-in bridge, and neither does
    // any page that may not call the sign-in command: the script carries the client's settings.
    window_builder.initialization_script_where_admitted(
        fill_sign_in_script(build::CLIENT_ID, trim_secret(build::CLIENT_SECRET)), true,
        std::string(SIGN_IN_COMMAND));
    window_builder.on_page_load(&inject_desktop_script);

    auto built = window_builder.build();
    if (!built) return std::unexpected(std::move(built.error()));
    std::shared_ptr<platform::Window> main_window = std::move(*built);

    // The handler's handle on the window is a weak one: the window owns its handlers, and a strong handle here
    // would keep the two alive for each other past the application's teardown.
    main_window->on_window_event([held = std::weak_ptr<platform::Window>(main_window)](platform::WindowEvent& event) {
        if (const auto window = held.lock()) handle_main_window_event(*window, event);
    });

    auto items = make_menu_items(app);
    if (!items) return std::unexpected(std::move(items.error()));

    auto menu = app.create_menu(*items);
    if (!menu) return std::unexpected(std::move(menu.error()));

    auto tray = platform::TrayIconBuilder(std::string(MAIN_TRAY_ID))
                    .icon(*icon)
                    .tooltip(std::string(TRAY_TOOLTIP))
                    .menu(*menu)
                    .show_menu_on_left_click(false)
                    .on_menu_event(&handle_tray_menu_event)
                    .on_tray_icon_event(&handle_tray_icon_event)
                    .build(app);
    if (!tray) return std::unexpected(std::move(tray.error()));

    app.manage<platform::TrayIcon>(std::move(*tray));
    return {};
}

void handle_main_window_event(platform::Window& window, platform::WindowEvent& event) {
    if (event.kind() != platform::WindowEventKind::close_requested) return;
    event.prevent_close();
    // Closing only hides while a tray host shows the icon: the program stays in the tray until the learner
    // quits there. Without a host a hidden window could be reached by nothing, so closing quits as the tray's
    // Quit does.
    const auto tray = window.app().try_state<platform::TrayIcon>();
    if (!tray || !tray->host_present()) {
        window.app().exit(0);
        return;
    }
    (void)window.hide();
}

}  // namespace lanternwell::shell
