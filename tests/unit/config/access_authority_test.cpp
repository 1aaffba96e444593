/*
 * Exercises AccessAuthority::check against the program's built-in access table and against a table
 * built by hand. Each call passes a command key, a window label, a webview label and a page
 * origin. The returned CallDecision carries a verdict, the grants that admitted the call and, when
 * refused, the exact refusal text. The tests pin which origins and labels are admitted, how many
 * grants admit a key, which commands skip the check, and that a denied grant overrides an allowed
 * one.
 */
#include "config/access_authority.hpp"

#include <gtest/gtest.h>

#include "config/built_in_context.hpp"
#include "lanternwell/build_settings.hpp"

namespace lanternwell::config {
namespace {

using Verdict = CallDecision::Verdict;

// Built once from empty page assets and no page scripts, and shared by every test here; only its
// authority is read.
const AccessAuthority& authority() {
    static const BuiltInContext context = build_app_context(EmbeddedPageAssets({}, {}, {}), {});
    return context.authority;
}

// Taken from the build settings, so the cases follow whatever course host the build carries.
const std::string HOST(build::COURSE_HOST);

PageOrigin local() { return PageOrigin::local(); }
PageOrigin remote(const std::string& url) { return PageOrigin::remote(url); }

// Pages that the grants admit, and how many grants of a key that both capabilities reach admit each.
struct Admitted {
    PageOrigin origin;
    // Local pages reach two grants for keys both capabilities grant, one local grant from each.
    // Each remote page matches only one of the remote patterns: the bare host, a subdomain or the
    // dev server.
    std::size_t grants;
};

TEST(AccessCheck, AdmitsTheMainWindowsLocalPagesCourseHostSubdomainsAndDevServer) {
    const Admitted pages[] = {
        {local(), 2},
        {remote("https://" + HOST + "/"), 1},
        {remote("https://" + HOST + "/course/lesson/3?tab=notes#top"), 1},
        {remote("https://www." + HOST + "/"), 1},
        {remote("https://a.b." + HOST + "/x"), 1},
        {remote("http://localhost:5173/"), 1},
        {remote("http://localhost:5173/src/main.ts?v=1"), 1},
    };
    for (const auto& page : pages) {
        // All three keys are granted by both capabilities, so a local page counts two grants for
        // each of them.
        for (const char* command : {"plugin:google-auth|sign_in", "plugin:app|version", "plugin:event|listen"}) {
            auto decision = authority().check(command, "main", "main", page.origin);
            EXPECT_EQ(decision.verdict, Verdict::allowed) << command << " from " << page.origin.url;
            EXPECT_EQ(decision.grants.size(), page.grants) << command << " from " << page.origin.url;
            EXPECT_TRUE(decision.refusal.empty());
        }
    }
}

TEST(AccessCheck, RefusesEveryOtherPageAndEveryOtherWindow) {
    struct Case {
        PageOrigin origin;
        const char* window;
    };
    // Covers the wrong scheme, the wrong port or a missing port for the dev server, and hosts that
    // only contain the course host as a prefix, suffix, userinfo, encoded bytes or query text.
    // Also covers a text that is not a URL, and window labels that differ from "main" by case or
    // by a suffix, because the label match is exact.
    const Case cases[] = {
        {remote("http://" + HOST + "/"), "main"},
        {remote("https://" + HOST + ":8443/"), "main"},
        {remote("http://localhost:5174/"), "main"},
        {remote("http://localhost/"), "main"},
        {remote("https://localhost:5173/"), "main"},
        {remote("http://127.0.0.1:5173/"), "main"},
        {remote("https://evil.example/"), "main"},
        {remote("https://evil" + HOST + "/"), "main"},
        {remote("https://" + HOST + ".evil.example/"), "main"},
        {remote("https://" + HOST + "@evil.example/"), "main"},
        {remote("https://" + HOST + "%00.%C3%A9vil.test/x"), "main"},
        {remote("https://www." + HOST + "%00.%C3%A9vil.test/x"), "main"},
        {remote("https://evil.example/?u=https://" + HOST + "/"), "main"},
        {remote("not a url"), "main"},
        {local(), "other"},
        {local(), "Main"},
        {local(), "main2"},
        {remote("https://" + HOST + "/"), "settings"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"plugin:google-auth|sign_in", "plugin:window|close", "plugin:app|name"}) {
            // The same label is passed as window and webview, so neither label can admit the call
            // on its own.
            auto decision = authority().check(command, c.window, c.window, c.origin);
            EXPECT_EQ(decision.verdict, Verdict::refused) << command << " from " << c.origin.url << " in " << c.window;
            // Every refusal carries this one text, whatever made the check fail.
            EXPECT_EQ(decision.refusal, "Command " + std::string(command) + " not allowed by ACL");
            EXPECT_TRUE(decision.grants.empty());
        }
    }
}

TEST(AccessCheck, WindowAndNotificationCommandsComeOnlyFromTheWebPagesCapability) {
    for (const char* command : {"plugin:window|close", "plugin:window|minimize", "plugin:window|start_dragging",
                                "plugin:window|toggle_maximize", "plugin:notification|notify",
                                "plugin:notification|request_permission"}) {
        // These keys appear only in the web pages' capability, so each admitting page gets exactly
        // one grant instead of two.
        auto from_local = authority().check(command, "main", "main", local());
        EXPECT_EQ(from_local.verdict, Verdict::allowed) << command;
        ASSERT_EQ(from_local.grants.size(), 1u) << command;  // the web pages' local grant only
        auto from_subdomain = authority().check(command, "main", "main", remote("https://learn." + HOST + "/"));
        EXPECT_EQ(from_subdomain.verdict, Verdict::allowed) << command;
        ASSERT_EQ(from_subdomain.grants.size(), 1u);
        // A subdomain is admitted by the wildcard-subdomain pattern and not by the exact-host
        // pattern.
        EXPECT_EQ(std::get<RemoteOrigin>(from_subdomain.grants[0].origin).pattern_text, "https://*." + HOST + "/*");
    }
}

TEST(AccessCheck, UngrantedCommandsAreRefusedWithTheExactText) {
    // Includes malformed keys: an empty command name, a bare prefix and a trailing space. None is
    // trimmed, so each is refused with its text quoted exactly as given.
    for (const char* command : {"plugin:window|set_title", "plugin:log|log", "plugin:app|app_hide",
                                "plugin:webview|print", "plugin:window|", "plugin:", "plugin:window|close "}) {
        for (const auto& origin : {local(), remote("https://" + HOST + "/")}) {
            auto decision = authority().check(command, "main", "main", origin);
            EXPECT_EQ(decision.verdict, Verdict::refused) << command;
            EXPECT_EQ(decision.refusal, "Command " + std::string(command) + " not allowed by ACL");
        }
    }
    EXPECT_EQ(not_allowed_message("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(AccessCheck, ApplicationCommandsSkipTheCheckOnlyFromLocalPages) {
    auto from_local = authority().check("desktop_google_sign_in", "main", "main", local());
    // An application command, one without the plugin prefix, comes back unchecked from a local
    // page rather than allowed. The same command from a remote page is refused with the ACL text.
    EXPECT_EQ(from_local.verdict, Verdict::unchecked);
    EXPECT_EQ(not_found_message("desktop_google_sign_in"), "Command desktop_google_sign_in not found");

    auto from_remote = authority().check("desktop_google_sign_in", "main", "main", remote("https://" + HOST + "/"));
    EXPECT_EQ(from_remote.verdict, Verdict::refused);
    EXPECT_EQ(from_remote.refusal, "Command desktop_google_sign_in not allowed by ACL");

    // For a plugin key, the not-found text keeps only the part after the bar.
    EXPECT_EQ(not_found_message("plugin:app|host_version"), "Command host_version not found");
}

TEST(AccessCheck, TheChannelFetchPassesWithoutAnyGrant) {
    for (const auto& origin : {local(), remote("https://evil.example/")}) {
        // Passes any window label and any origin, even a foreign remote page, with no grants
        // attached.
        auto decision = authority().check(CHANNEL_FETCH_COMMAND, "other", "other", origin);
        EXPECT_EQ(decision.verdict, Verdict::unchecked);
        EXPECT_TRUE(decision.grants.empty());
    }
}

TEST(AccessCheck, DeniedGrantsWinOverAllowedOnesAndWebViewLabelsAdmitToo) {
    // Dereferences the compile result directly, so every glob used here must be valid.
    auto glob = [](const char* text) { return *web::Glob::compile(text); };
    ResolvedAccess resolved;
    // Each grant lists an origin, window label globs, webview label globs and no scope id, in that
    // order.
    resolved.allowed["plugin:x|a"].push_back({LocalOrigin{}, {glob("main")}, {}, std::nullopt});
    resolved.allowed["plugin:x|b"].push_back({LocalOrigin{}, {glob("main")}, {}, std::nullopt});
    // Grant c names no window label; it admits only through a webview label that matches the
    // wildcard glob.
    resolved.allowed["plugin:x|c"].push_back({LocalOrigin{}, {}, {glob("panel-*")}, std::nullopt});
    // Key b is both allowed and denied for the same window and origin; the denial must win.
    resolved.denied["plugin:x|b"].push_back({LocalOrigin{}, {glob("main")}, {}, std::nullopt});
    const AccessAuthority custom({}, std::move(resolved));

    EXPECT_EQ(custom.check("plugin:x|a", "main", "main", local()).verdict, Verdict::allowed);
    auto denied = custom.check("plugin:x|b", "main", "main", local());
    EXPECT_EQ(denied.verdict, Verdict::refused);
    EXPECT_EQ(denied.refusal, "Command plugin:x|b not allowed by ACL");
    // Window "other" with webview "panel-1" is admitted by the webview glob alone.
    EXPECT_EQ(custom.check("plugin:x|c", "other", "panel-1", local()).verdict, Verdict::allowed);
    // With the labels swapped, "panel-1" is the window label, and a grant that names only webview
    // labels does not match it.
    EXPECT_EQ(custom.check("plugin:x|c", "panel-1", "main", local()).verdict, Verdict::refused);
}

}  // namespace
}  // namespace lanternwell::config
