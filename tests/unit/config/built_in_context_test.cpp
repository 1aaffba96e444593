/*
 * Checks the program's built-in configuration record: its fixed settings, its package facts with
 * the version parsed into a SemVer, and its icons. It also checks that build_app_context keeps the
 * page assets and page interface scripts it is handed. Most tests read the shared record from
 * built_in_record(). The last one builds its own contexts to show that a version the parser
 * refuses makes construction throw FatalError.
 */
#include "config/built_in_context.hpp"
#include "built_in_record.hpp"

#include <gtest/gtest.h>

#include "base/fatal.hpp"
#include "config/default_icon.hpp"

namespace lanternwell::config {
namespace {

TEST(BuiltInContext, SettingsHoldTheBuiltInValues) {
    const auto& config = built_in_record().config;
    EXPECT_EQ(config.product_name, "Lanternwell");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "com.lanternwell.desktop");

    EXPECT_TRUE(config.app.windows.empty());
    EXPECT_FALSE(config.app.tray);
    EXPECT_TRUE(config.app.with_global_page_api);

    const auto& security = config.app.security;
    EXPECT_FALSE(security.csp);
    EXPECT_FALSE(security.dev_csp);
    EXPECT_FALSE(security.freeze_prototype);
    EXPECT_TRUE(security.headers.empty());
    EXPECT_TRUE(security.capabilities.empty());
    EXPECT_FALSE(security.isolate_bridge);
    EXPECT_TRUE(security.file_access_scope.empty());

    EXPECT_EQ(config.build.local_page_folder, std::filesystem::path("../ui"));
    EXPECT_EQ(config.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png", "icons/icon.icns",
                                                             "icons/icon.ico"}));
    EXPECT_TRUE(config.plugins.empty());
}

TEST(BuiltInContext, PackageFactsCarryTheParsedVersion) {
    const auto& package = built_in_record().package;
    EXPECT_EQ(package.name, "Lanternwell");
    // The package name must be its own string, not a view into the config's product name.
    EXPECT_NE(package.name.data(), built_in_record().config.product_name->data());
    EXPECT_EQ(package.version, (SemVer{1, 0, 0, "", ""}));
    EXPECT_EQ(package.version.to_string(), "1.0.0");
    EXPECT_EQ(package.authors, "Lanternwell");
    EXPECT_EQ(package.description, "Lanternwell \xE2\x80\x94 learn Chinese & prepare for the LWL exam");
    EXPECT_EQ(package.internal_package_name, "app");
}

TEST(BuiltInContext, OnlyTheDefaultWindowIconIsPresentAndItReferencesTheProgramsPixels) {
    EXPECT_FALSE(built_in_record().app_icon);
    EXPECT_FALSE(built_in_record().tray_icon);
    ASSERT_TRUE(built_in_record().default_window_icon);
    const auto& icon = *built_in_record().default_window_icon;
    EXPECT_EQ(icon.width(), 32u);
    EXPECT_EQ(icon.height(), 32u);
    // 32 by 32 pixels at four bytes each gives 4096 bytes.
    EXPECT_EQ(icon.pixels().size(), 4096u);
    EXPECT_TRUE(icon.is_referenced());
    // The icon points at the program's constant pixel array instead of holding a copy.
    EXPECT_EQ(icon.pixels().data(), DEFAULT_WINDOW_ICON_RGBA.data());
}

TEST(BuiltInContext, CarriesTheEmbeddedPagesAndTheHostsPageInterfaceScripts) {
    static const EmbeddedPage pages[] = {{"/index.html", {}}};
    // Static, so the texts outlive the context that refers to them and their addresses can be
    // compared below.
    static constexpr std::string_view CORE = "core", LOG = "log", NOTIFICATION = "notification";
    const auto context = build_app_context(EmbeddedPageAssets(pages, {}, {}), {CORE, LOG, NOTIFICATION});
    ASSERT_TRUE(context.assets);
    ASSERT_EQ(context.assets->iterate().size(), 1u);
    EXPECT_EQ(context.assets->iterate()[0].path, "/index.html");

    ASSERT_TRUE(context.page_api_scripts);
    const auto& scripts = *context.page_api_scripts;
    ASSERT_EQ(scripts.size(), 3u);
    // The record keeps the host's constant texts in their order, not copies made per record.
    EXPECT_EQ(scripts[0].data(), CORE.data());
    EXPECT_EQ(scripts[1].data(), LOG.data());
    EXPECT_EQ(scripts[2].data(), NOTIFICATION.data());
}

TEST(BuiltInContext, AVersionTheParserRejectsStopsTheConstruction) {
    for (const char* version : {"1.0", "1.0.0.0", "01.0.0", ""}) {
        // Too few parts, too many parts, a leading zero and an empty text are each refused by
        // SemVer::parse, so building must throw.
        EXPECT_THROW(build_app_context_with_version(EmbeddedPageAssets({}, {}, {}), {}, version), FatalError) << version;
    }
    EXPECT_NO_THROW(build_app_context_with_version(EmbeddedPageAssets({}, {}, {}), {}, "1.0.0"));
}

}  // namespace
}  // namespace lanternwell::config
