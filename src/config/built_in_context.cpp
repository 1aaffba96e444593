/*
 * Builds the program's configuration record from fixed constants. build_app_context passes the
 * fixed version text to build_app_context_with_version. That function fills the settings, parses
 * the version, and expands the built-in capabilities through the manifests into allowed and denied
 * grant tables, which it wraps in an AccessAuthority. Any failing step goes to raise_fatal, which
 * throws, so no record is returned half built.
 */
#include "config/built_in_context.hpp"

#include "base/fatal.hpp"
#include "config/capabilities.hpp"
#include "config/default_icon.hpp"

namespace lanternwell::config {

namespace {

constexpr std::string_view PRODUCT_NAME = "Lanternwell";
constexpr std::string_view VERSION_TEXT = "1.0.0";
constexpr std::string_view IDENTIFIER = "com.lanternwell.desktop";
constexpr std::string_view AUTHORS = "Lanternwell";
constexpr std::string_view DESCRIPTION = "Lanternwell \u2014 learn Chinese & prepare for the LWL exam";
constexpr std::string_view INTERNAL_PACKAGE_NAME = "app";
constexpr std::string_view LOCAL_PAGE_FOLDER = "../ui";
constexpr std::string_view ICON_FILES[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                           "icons/icon.icns", "icons/icon.ico"};

// Only the fields set here differ from the defaults of BuiltInConfig. The version is kept here as
// unparsed text, while the package identity receives the parsed SemVer.
BuiltInConfig make_config(std::string_view version_text) {
    BuiltInConfig config;
    config.product_name = std::string(PRODUCT_NAME);
    config.version = std::string(version_text);
    config.identifier = std::string(IDENTIFIER);
    config.app.with_global_page_api = true;
    config.build.local_page_folder = std::filesystem::path(LOCAL_PAGE_FOLDER);
    config.bundle.icons.assign(std::begin(ICON_FILES), std::end(ICON_FILES));
    return config;
}

}  // namespace

BuiltInContext build_app_context_with_version(EmbeddedPageAssets assets, PageApiScripts page_api,
                                             std::string_view version_text) {
    BuiltInConfig config = make_config(version_text);
    // The assets move to the heap once, so later moves of the record carry only the pointer.
    auto page_assets = std::make_unique<const EmbeddedPageAssets>(std::move(assets));

    std::string package_name(PRODUCT_NAME);
    auto version = SemVer::parse(std::string(version_text));
    // A rejected text, such as "1.0" with only two numbers, stops start-up here with the parser's
    // message.
    if (!version) raise_fatal("invalid package version \"" + std::string(version_text) + "\": " + version.error().message);

    ManifestMap manifests = build_manifests();
    auto capabilities = built_in_capabilities();
    // Each step needs the one before it. The manifests expand the capabilities' permission
    // references into a plan keyed by command, and build_command_grants compiles that plan's label
    // globs and URL patterns.
    auto plan = resolve_capabilities(manifests, capabilities);
    if (!plan) raise_fatal("built-in capabilities: " + plan.error().message);
    auto allowed = build_command_grants(plan->allowed);
    if (!allowed) raise_fatal("command grants: " + allowed.error().message);
    auto denied = build_command_grants(plan->denied);
    if (!denied) raise_fatal("command grants: " + denied.error().message);

    ResolvedAccess resolved;
    resolved.allowed = std::move(*allowed);
    resolved.denied = std::move(*denied);
    // With this flag off, check lets a non-plugin command from a local page through unchecked;
    // only plugin commands and calls from remote pages are matched against grants.
    resolved.app_command_check = false;
    AccessAuthority authority(std::move(manifests), std::move(resolved));

    std::optional<PageApiScripts> scripts;
    // make_config turns this flag on, so the scripts are carried in the record; with the flag off,
    // the record would hold none.
    if (config.app.with_global_page_api) {
        scripts = std::move(page_api);
    }

    // The authors, description and internal name are views of constants that live as long as the
    // program. The window icon references the constant pixel data and does not copy it.
    return BuiltInContext{
        .config = std::move(config),
        .package = PackageIdentity{std::move(package_name), std::move(*version), AUTHORS, DESCRIPTION,
                                   INTERNAL_PACKAGE_NAME},
        .app_icon = std::nullopt,
        .default_window_icon = RgbaImage::referencing(DEFAULT_WINDOW_ICON_RGBA, DEFAULT_WINDOW_ICON_WIDTH,
                                                      DEFAULT_WINDOW_ICON_HEIGHT),
        .tray_icon = std::nullopt,
        .authority = std::move(authority),
        .assets = std::move(page_assets),
        .page_api_scripts = std::move(scripts),
    };
}

BuiltInContext build_app_context(EmbeddedPageAssets assets, PageApiScripts page_api) {
    return build_app_context_with_version(std::move(assets), std::move(page_api), VERSION_TEXT);
}

}  // namespace lanternwell::config
