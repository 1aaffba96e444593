#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/rgba_image.hpp"
#include "base/semver.hpp"
#include "config/access_authority.hpp"
#include "config/embedded_pages.hpp"

namespace lanternwell::config {

struct SecuritySettings {
    std::optional<std::string> csp;
    std::optional<std::string> dev_csp;
    bool freeze_prototype = false;
    // Every other security setting is empty or off.
    std::map<std::string, std::string> headers;  // extra response headers of the local origin
    std::vector<std::string> capabilities;       // capabilities of the settings' own; every grant is built in
    bool isolate_bridge = false;                 // pages reach the page-to-native bridge directly
    std::vector<std::string> file_access_scope;  // no local files are served to pages
};

struct AppSettings {
    std::vector<nlohmann::json> windows;  // windows the runtime would create by itself: none
    SecuritySettings security;
    std::optional<nlohmann::json> tray;  // a tray icon the runtime would create by itself: none
    bool with_global_page_api = false;
};

struct BuildSettings {
    std::filesystem::path local_page_folder;
};

// Read only when the program is packaged; every setting not listed keeps the packaging tool's default.
struct BundleSettings {
    std::vector<std::string> icons;
};

struct BuiltInConfig {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    AppSettings app;
    BuildSettings build;
    BundleSettings bundle;
    std::map<std::string, nlohmann::json> plugins;
};

struct PackageIdentity {
    std::string name;
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view internal_package_name;
};

// The web-view host's static page-interface scripts, in the order it injects them: the global page interface,
// the log interface, the notification interface.
using PageApiScripts = std::vector<std::string_view>;

// The program's whole configuration, built once at start-up and moved into the application.
struct BuiltInContext {
    BuiltInConfig config;
    PackageIdentity package;
    std::optional<std::vector<std::uint8_t>> app_icon;
    std::optional<RgbaImage> default_window_icon;
    std::optional<RgbaImage> tray_icon;
    AccessAuthority authority;
    std::unique_ptr<const EmbeddedPageAssets> assets;
    std::optional<PageApiScripts> page_api_scripts;
};

// Builds the record from the program's constants and the web-view host's page interfaces, which it carries when
// the global page interface is on; a failing step is a fatal error (no partial record).
BuiltInContext build_app_context(EmbeddedPageAssets assets, PageApiScripts page_api);

// The construction of `build_app_context` with the version text given, so that the fatal path of a version the
// parser rejects can be exercised; the program itself always passes "1.0.0".
BuiltInContext build_app_context_with_version(EmbeddedPageAssets assets, PageApiScripts page_api,
                                             std::string_view version_text);

}  // namespace lanternwell::config
