/*
 * Checks how capability documents become the command grant table that the built-in authority
 * carries. A document is parsed with the course host filled in, then resolved against the plugin
 * manifests into a grant plan. The plan is compiled into grants that hold parsed URL patterns and
 * label globs. The tests compare the carried table with a hand-written list of 115 keys and with a
 * fresh resolution. They also cover the preparation of pattern texts, compile failures, duplicate
 * permissions, malformed documents and course hosts that carry a port.
 */
#include "config/capabilities.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "config/built_in_context.hpp"
#include "built_in_record.hpp"
#include "lanternwell/build_settings.hpp"
#include "web/url_pattern.hpp"

namespace lanternwell::config {

// Gives access to the web pages' capability document, so the port test can parse it with other
// course hosts.
extern const std::string_view WEB_PAGES_CAPABILITY_JSON;

namespace {

// The granted commands as the table is meant to hold them, written out plugin by plugin; the second list of
// each entry is granted to the web pages' capability only.
struct PluginCommands {
    const char* plugin;
    // Granted by both capabilities, so each key gets two local grants and three remote grants,
    // five in all.
    std::vector<const char*> both;
    // Granted only by the web pages' capability, so each key gets one local grant and three remote
    // grants, four in all.
    std::vector<const char*> web_only;
};

const std::vector<PluginCommands>& expected_commands() {
    static const std::vector<PluginCommands> commands = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
          "host_version", "version"},
         {}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}, {}},
        {"google-auth", {"refresh_token", "sign_in", "sign_out"}, {}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
        {"menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
          "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
          "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
          "set_text", "text"},
         {}},
        {"notification",
         {},
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
          "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
          "register_listener", "remove_active", "request_permission", "show"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
         {}},
        {"resources", {"close"}, {}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
         {}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}, {}},
        {"window",
         {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
          "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
          "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
          "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
          "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
         {"close", "minimize", "start_dragging", "toggle_maximize"}},
    };
    return commands;
}

// The web pages' capability remote patterns, in order: the dev server, the course host itself and
// any subdomain of it.
const std::vector<std::string> REMOTE_PATTERNS = {
    "http://localhost:5173/*",
    "https://" + std::string(build::COURSE_HOST) + "/*",
    "https://*." + std::string(build::COURSE_HOST) + "/*",
};

// What one grant of the table is, in comparable form: its origin (empty for local) and label pattern sources.
struct GrantShape {
    std::string origin;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    // Records only whether a scope id is present.
    bool scoped;
    bool operator==(const GrantShape&) const = default;
};

// Turns compiled grants into comparable shapes, and checks along the way that every remote grant
// holds a compiled pattern.
std::vector<GrantShape> shapes(const std::vector<CommandGrant>& grants) {
    std::vector<GrantShape> out;
    for (const auto& grant : grants) {
        GrantShape shape;
        if (const auto* remote = std::get_if<RemoteOrigin>(&grant.origin)) {
            shape.origin = remote->pattern_text;
            EXPECT_TRUE(remote->pattern);
        }
        for (const auto& glob : grant.window_labels) shape.windows.push_back(glob.source());
        for (const auto& glob : grant.webview_labels) shape.webviews.push_back(glob.source());
        shape.scoped = grant.scope_id.has_value();
        out.push_back(std::move(shape));
    }
    return out;
}

// Local grants come first, one or two of them, then one grant per remote pattern. Every grant is
// limited to window "main", with no webview labels and no scope.
std::vector<GrantShape> expected_shapes(bool both) {
    std::vector<GrantShape> out;
    const GrantShape local{"", {"main"}, {}, false};
    out.push_back(local);
    if (both) out.push_back(local);
    for (const auto& pattern : REMOTE_PATTERNS) out.push_back({pattern, {"main"}, {}, false});
    return out;
}

TEST(CommandGrants, TheCarriedTableHoldsTheExpectedKeysInByteOrderWithTheirGrants) {
    std::map<std::string, bool> expected;  // key → reached by both capabilities
    for (const auto& plugin : expected_commands()) {
        for (const char* command : plugin.both) expected["plugin:" + std::string(plugin.plugin) + "|" + command] = true;
        for (const char* command : plugin.web_only) {
            expected["plugin:" + std::string(plugin.plugin) + "|" + command] = false;
        }
    }
    // The counts add up to 115: 8 app, 4 event, 3 sign-in, 5 image, 22 menu, 16 notification, 8
    // path, 1 resources, 12 tray, 4 webview and 32 window. A name repeated within a plugin would
    // collapse in the map and lower this count.
    ASSERT_EQ(expected.size(), 115u);

    const auto& table = built_in_record().authority.allowed();
    ASSERT_EQ(table.size(), expected.size());
    std::size_t five = 0, four = 0, grants = 0;
    // Both containers are ordered maps, so walking them side by side checks the key set and the
    // byte order of the keys in one pass.
    auto want = expected.begin();
    for (const auto& [key, list] : table) {
        ASSERT_EQ(key, want->first);
        EXPECT_EQ(shapes(list), expected_shapes(want->second)) << key;
        (list.size() == 5 ? five : four) += 1;
        grants += list.size();
        ++want;
    }
    // 95 shared keys with 5 grants each and 20 web-only keys with 4 grants each give 475 + 80 =
    // 555 grants. The 20 web-only keys are the 16 notification commands and 4 window commands.
    EXPECT_EQ(five, 95u);
    EXPECT_EQ(four, 20u);
    EXPECT_EQ(grants, 555u);
    EXPECT_TRUE(built_in_record().authority.denied().empty());
    // The built-in authority denies nothing, and its application command check is off.
    EXPECT_FALSE(built_in_record().authority.app_command_check());
}

TEST(CommandGrants, ResolvingTheCapabilitiesGivesExactlyTheCarriedTable) {
    const auto manifests = build_manifests();
    const auto capabilities = built_in_capabilities();
    ASSERT_EQ(capabilities.size(), 2u);
    EXPECT_EQ(capabilities[0].identifier, "local-pages");
    EXPECT_EQ(capabilities[1].identifier, "web-pages");
    // The web pages' capability must list exactly the three remote patterns, in this order.
    EXPECT_EQ(capabilities[1].remote, REMOTE_PATTERNS);

    auto plan = resolve_capabilities(manifests, capabilities);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_TRUE(plan->denied.empty());
    const auto& table = built_in_record().authority.allowed();
    ASSERT_EQ(plan->allowed.size(), table.size());
    for (const auto& [key, specs] : plan->allowed) {
        auto carried = table.find(key);
        ASSERT_NE(carried, table.end()) << key;
        std::vector<GrantShape> planned;
        // Planned specs carry no scope, so scoped is compared as false. A spec with no remote
        // pattern compares as the empty origin of a local grant.
        for (const auto& spec : specs) planned.push_back({spec.remote_pattern.value_or(""), spec.windows, spec.webviews, false});
        EXPECT_EQ(planned, shapes(carried->second)) << key;
    }
    // The authority keeps the same manifests that the plan was resolved from.
    EXPECT_EQ(built_in_record().authority.manifests(), manifests);
}

TEST(CommandGrants, EveryGrantOwnsItsCompiledPatternsAndSharesThemOnlyWithItsCopies) {
    // Index 2 is the first remote grant; it follows the two local grants of a key that both
    // capabilities reach.
    const auto& list = built_in_record().authority.allowed().at("plugin:window|title");
    const auto& first = std::get<RemoteOrigin>(list[2].origin);
    const auto& other_key = std::get<RemoteOrigin>(built_in_record().authority.allowed().at("plugin:window|theme")[2].origin);
    // Grants of different keys each hold their own compiled pattern, even when the pattern text is
    // the same.
    EXPECT_NE(first.pattern.get(), other_key.pattern.get());
    CommandGrant copy = list[2];
    // A copied grant points at the same compiled pattern as the grant it was copied from.
    EXPECT_EQ(std::get<RemoteOrigin>(copy.origin).pattern.get(), first.pattern.get());
}

TEST(CommandGrants, RemotePatternTextsAreMadeToAdmitAnyPathQueryAndFragment) {
    struct Case {
        const char* text;
        const char* prepared;  // nullptr: refused
    };
    // Preparation drops a trailing slash, an empty query mark and an empty fragment mark. It keeps
    // a question mark that is a pattern modifier or an escaped path character. It refuses a text
    // with a real query, a text without a scheme and a text with an unclosed group.
    const Case cases[] = {
        {"https://a.example/*", "https://a.example/*"},
        {"http://localhost:5173/*", "http://localhost:5173/*"},
        {"https://*.a.example/*", "https://*.a.example/*"},
        {"https://a.example", "https://a.example"},
        {"https://a.example/", "https://a.example"},
        {"https://a.example/p?", "https://a.example/p"},
        {"https://a.example/*#", "https://a.example/*"},
        {"https://a.example/p?#", "https://a.example/p"},
        {"https://a.example/*?", "https://a.example/*?"},       // an optional wildcard, not an empty query
        {"https://a.example/p?q=1#", "https://a.example/p?q=1"},
        {"https://a.example/:id?", "https://a.example/:id?"},   // a modifier, not an empty query
        {"https://a.example/(a|b)?", "https://a.example/(a|b)?"},
        {"https://a.example/p\\?", "https://a.example/p\\?"},    // an escaped character of the path
        {"https://a.example/?q=1", nullptr},
        {"a.example/*", nullptr},
        {"https://a.example/(x", nullptr},
    };
    for (const auto& c : cases) {
        auto prepared = prepare_remote_pattern_text(c.text);
        if (c.prepared) {
            ASSERT_TRUE(prepared) << c.text << ": " << prepared.error().message;
            EXPECT_EQ(*prepared, c.prepared) << c.text;
        } else {
            EXPECT_FALSE(prepared) << c.text << " became " << *prepared;
        }
    }
    // Once parsed, a pattern without a path admits any path, and every prepared pattern has
    // wildcard search and hash parts, so any query and fragment pass.
    for (auto [text, path] : {std::pair{"https://a.example/", "*"}, std::pair{"https://a.example/p?#", "/p"}}) {
        auto pattern = web::UrlPattern::parse(*prepare_remote_pattern_text(text));
        ASSERT_TRUE(pattern) << text;
        EXPECT_EQ(pattern->pathname(), path) << text;
        EXPECT_EQ(pattern->search(), "*") << text;
        EXPECT_EQ(pattern->hash(), "*") << text;
    }
}

TEST(CommandGrants, APatternThatDoesNotCompileFailsTheWholeTable) {
    GrantPlan plan;
    // One valid local entry sits beside one with a broken pattern; the build fails as a whole, so
    // the valid key is not kept.
    plan["plugin:a|b"].push_back({std::nullopt, {"main"}, {}});
    plan["plugin:a|c"].push_back({"https://a.example/(?x)", {"main"}, {}});
    auto table = build_command_grants(plan);
    ASSERT_FALSE(table);
    // The message names the pattern text and passes on the parser's own error for the pathname
    // part.
    EXPECT_EQ(table.error().message,
              "URL pattern https://a.example/(?x): invalid pattern syntax at position 1 of '/('");

    GrantPlan bad_label;
    // Window label globs are compiled too; an unclosed bracket fails the build with the glob's
    // message.
    bad_label["plugin:a|b"].push_back({std::nullopt, {"[main"}, {}});
    auto refused = build_command_grants(bad_label);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "label pattern [main: glob pattern '[main' has an unclosed '['");
}

TEST(CommandGrants, ACapabilityGrantsACommandItReachesTwiceOnlyOnce) {
    const auto manifests = build_manifests();
    // Both permissions reach plugin:log|log and nothing else, and the plan must hold one grant for
    // it, not two.
    Capability twice{"twice", {"main"}, {}, true, {}, {"log:default", "log:allow-log"}};
    auto plan = resolve_capabilities(manifests, std::span(&twice, 1));
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->allowed.size(), 1u);
    EXPECT_EQ(plan->allowed.at("plugin:log|log").size(), 1u);
}

TEST(CommandGrants, MalformedCapabilitiesAreRejected) {
    // Refused documents: not an object, no identifier, no windows, windows not an array, local not
    // a boolean, and a permission that is not a string.
    const char* cases[] = {
        "[]",
        R"({"windows": ["main"]})",
        R"({"identifier": "x"})",
        R"({"identifier": "x", "windows": "main"})",
        R"({"identifier": "x", "windows": ["main"], "local": "yes"})",
        R"({"identifier": "x", "windows": ["main"], "permissions": [1]})",
    };
    for (const char* text : cases) EXPECT_FALSE(parse_capability(text, "a.example")) << text;

    // $COURSE_HOST in a remote pattern is replaced by the host passed in. A document without a
    // local key does not grant local pages.
    auto parsed = parse_capability(R"({"identifier": "x", "windows": ["main"], "remote": ["https://*.$COURSE_HOST/*"]})",
                                   "a.example");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->remote, std::vector<std::string>{"https://*.a.example/*"});
    EXPECT_FALSE(parsed->local);

    const auto manifests = build_manifests();
    // A permission that no manifest defines makes the whole resolution fail.
    Capability unknown{"x", {"main"}, {}, true, {}, {"core:window:allow-fly"}};
    EXPECT_FALSE(resolve_capabilities(manifests, std::span(&unknown, 1)));
}

// A course host with a port, as the build settings carry it: the web pages' patterns admit the course's pages on
// that port only, and every pattern still compiles.
TEST(CommandGrants, TheCourseHostsPortIsCarriedIntoTheWebPagesPatterns) {
    struct Case {
        const char* course_host;
        std::vector<std::string> admitted;
        std::vector<std::string> refused;
    };
    // The port must match exactly, and the course host is admitted over https only. The host
    // without a port, another port and plain http are all refused.
    const Case cases[] = {
        {"lanternwell.example:8443",
         {"https://lanternwell.example:8443/", "https://www.lanternwell.example:8443/course?x=1"},
         {"https://lanternwell.example/", "https://lanternwell.example:9443/", "http://lanternwell.example:8443/"}},
        {"localhost:5174", {"https://localhost:5174/lesson", "https://a.localhost:5174/"},
         {"https://localhost/", "https://localhost:5173/"}},
    };
    for (const auto& c : cases) {
        // The document's patterns are prepared and compiled the same way the table build does it,
        // then tested directly against URLs.
        auto capability = parse_capability(WEB_PAGES_CAPABILITY_JSON, c.course_host);
        ASSERT_TRUE(capability) << capability.error().message;
        std::vector<web::UrlPattern> patterns;
        for (const auto& text : capability->remote) {
            auto prepared = prepare_remote_pattern_text(text);
            ASSERT_TRUE(prepared) << text;
            auto pattern = web::UrlPattern::parse(*prepared);
            ASSERT_TRUE(pattern) << text << ": " << pattern.error().message;
            patterns.push_back(std::move(*pattern));
        }
        const auto admits = [&](const std::string& url) {
            // A URL counts as admitted when any one of the patterns matches it.
            return std::ranges::any_of(patterns, [&](const web::UrlPattern& p) { return p.test(url); });
        };
        for (const auto& url : c.admitted) EXPECT_TRUE(admits(url)) << url << " with " << c.course_host;
        for (const auto& url : c.refused) EXPECT_FALSE(admits(url)) << url << " with " << c.course_host;
    }
}

}  // namespace
}  // namespace lanternwell::config
