/*
 * Tests the built-in manifest catalogue from build_manifests and the helpers that derive rule
 * identifiers, grant keys and reference expansions from it. Every test reads one shared catalogue
 * through catalogue(). The looped case copies that catalogue before changing it, so the shared one
 * is never altered. The first test walks the map in key order against a fixed table. Later tests
 * check each rule's shape, the default groups, how references expand to allowed and denied command
 * keys, and how the parser rejects malformed or duplicated catalogue text.
 */
#include "config/manifests.hpp"

#include <set>

#include <gtest/gtest.h>

namespace lanternwell::config {
namespace {

// Built on first use as a function-local static, which the language initialises once even across
// threads. It is handed out by const reference so no test can alter it.
const ManifestMap& catalogue() {
    static const ManifestMap manifests = build_manifests();
    return manifests;
}

// The command of a rule identifier, read back the other way: "allow-set-icon" → "set_icon".
std::string command_of(const std::string& identifier) {
    // Keeps everything after the first hyphen, dropping the "allow" or "deny" prefix; with no
    // hyphen, npos + 1 wraps to 0 and the whole string is kept. The loop then turns hyphens into
    // underscores, so "deny-set-title" becomes "set_title".
    std::string rest = identifier.substr(identifier.find('-') + 1);
    for (char& c : rest) c = c == '-' ? '_' : c;
    return rest;
}

TEST(Manifests, HoldThirteenManifestsWithTheirCommandAndDefaultGroupSizes) {
    struct Expected {
        const char* key;
        std::size_t commands;
        std::size_t defaults;
    };
    // Listed in the map's sorted key order ("core" before "core:app", "core:webview" before
    // "core:window"), because the loop below pairs each entry with the next map element.
    const Expected expected[] = {
        {"core", 0, 9},         {"core:app", 15, 8},     {"core:event", 4, 4},    {"core:image", 5, 5},
        {"core:menu", 22, 22},  {"core:path", 8, 8},     {"core:resources", 1, 1}, {"core:tray", 12, 12},
        {"core:webview", 18, 4}, {"core:window", 78, 28}, {"google-auth", 3, 3},   {"log", 1, 1},
        {"notification", 16, 16},
    };
    const auto& manifests = catalogue();
    ASSERT_EQ(manifests.size(), std::size(expected));
    auto it = manifests.begin();
    std::size_t rules = 0;
    std::size_t commands = 0;
    std::set<std::string> distinct;
    for (const auto& e : expected) {
        ASSERT_EQ(it->first, e.key);
        // Each command yields exactly two rules, an allow rule and a deny rule.
        EXPECT_EQ(it->second.rules.size(), 2 * e.commands) << e.key;
        ASSERT_TRUE(it->second.default_group) << e.key;
        EXPECT_EQ(it->second.default_group->permissions.size(), e.defaults) << e.key;
        rules += it->second.rules.size();
        for (const auto& [id, rule] : it->second.rules) {
            // Only allow rules are counted, one per command, and their command names are collected
            // across all manifests.
            if (id.starts_with("allow-")) {
                ++commands;
                distinct.insert(rule.commands.allow.at(0));
            }
        }
        ++it;
    }
    // 0+15+4+5+22+8+1+12+18+78+3+1+16 = 183 commands. Only 173 names are distinct, so ten names
    // such as "close" occur in more than one manifest. The rule total is 2 × 183 = 366.
    EXPECT_EQ(commands, 183u);
    EXPECT_EQ(distinct.size(), 173u);
    EXPECT_EQ(rules, 366u);
}

TEST(Manifests, EveryRuleAllowsOrDeniesExactlyTheCommandItsIdentifierNames) {
    for (const auto& [key, manifest] : catalogue()) {
        // Manifests carry no named groups and no scope schema, and each default group is called
        // "default" with an empty description.
        EXPECT_TRUE(manifest.named_groups.empty()) << key;
        EXPECT_FALSE(manifest.scope_schema) << key;
        ASSERT_TRUE(manifest.default_group);
        EXPECT_EQ(manifest.default_group->identifier, "default");
        EXPECT_EQ(manifest.default_group->description, "");
        for (const auto& [id, rule] : manifest.rules) {
            EXPECT_EQ(rule.identifier, id);
            // Every optional field of a rule stays unset, so a rule is only an identifier and one
            // command.
            EXPECT_FALSE(rule.version || rule.description || rule.scopes.allow || rule.scopes.deny || rule.platforms)
                << key << " " << id;
            const std::string command = command_of(id);
            const bool allow = id.starts_with("allow-");
            ASSERT_TRUE(allow || id.starts_with("deny-")) << id;
            // The chosen list holds exactly the one command read back from the identifier, and the
            // opposite list stays empty.
            EXPECT_EQ(allow ? rule.commands.allow : rule.commands.deny, std::vector<std::string>{command}) << id;
            EXPECT_TRUE((allow ? rule.commands.deny : rule.commands.allow).empty()) << id;
            // Each command has its partner rule.
            EXPECT_TRUE(manifest.rules.contains(rule_identifier(allow ? "deny-" : "allow-", command))) << id;
        }
    }
}

TEST(Manifests, DefaultGroupsNameOnlyAllowRulesOfTheirOwnManifestOnce) {
    for (const auto& [key, manifest] : catalogue()) {
        const auto& members = manifest.default_group->permissions;
        // Copying the members into a set removes duplicates, so equal sizes mean no member is
        // named twice.
        std::set<std::string> seen(members.begin(), members.end());
        EXPECT_EQ(seen.size(), members.size()) << key;
        if (key == "core") continue;
        for (const auto& member : members) {
            EXPECT_TRUE(member.starts_with("allow-")) << key << " " << member;
            EXPECT_TRUE(manifest.rules.contains(member)) << key << " " << member;
        }
    }
    EXPECT_EQ(catalogue().at("core").default_group->permissions,
              (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_TRUE(catalogue().at("core").rules.empty());
    // The webview default grants only 4 of the module's 18 commands.
    EXPECT_EQ(catalogue().at("core:webview").default_group->permissions,
              (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                        "allow-internal-toggle-devtools"}));
    EXPECT_EQ(catalogue().at("core:app").default_group->permissions.at(2), "allow-host-version");
}

// Rule identifiers turn underscores into hyphens after the prefix. Grant keys drop a leading
// "core:" from the manifest key, prefix "plugin:", and keep the command's underscores after a "|".
TEST(Manifests, RuleIdentifiersAndGrantKeysAreDerivedFromCommandNames) {
    EXPECT_EQ(rule_identifier("allow-", "set_icon_with_as_template"), "allow-set-icon-with-as-template");
    EXPECT_EQ(rule_identifier("deny-", "set_as_windows_menu_for_nsapp"), "deny-set-as-windows-menu-for-nsapp");
    EXPECT_EQ(command_key("core:window", "close"), "plugin:window|close");
    EXPECT_EQ(command_key("core:resources", "close"), "plugin:resources|close");
    EXPECT_EQ(command_key("google-auth", "sign_in"), "plugin:google-auth|sign_in");
    EXPECT_TRUE(catalogue().at("core:tray").rules.contains("allow-set-icon-with-as-template"));
}

// The nine core references expand to the module defaults 8+4+5+22+8+1+12+4+28 = 92 keys, with
// nothing denied.
TEST(Manifests, CoreDefaultExpandsToTheNinetyTwoModuleDefaultsOnly) {
    auto expanded = expand_reference(catalogue(), "core:default");
    ASSERT_TRUE(expanded) << expanded.error().message;
    EXPECT_TRUE(expanded->denied.empty());
    std::set<std::string> keys(expanded->allowed.begin(), expanded->allowed.end());
    EXPECT_EQ(expanded->allowed.size(), 92u);
    // The list and its set have the same size, so the expansion produces no duplicate key.
    EXPECT_EQ(keys.size(), 92u);
    // These commands lie outside every module default, and the log manifest is not among core's
    // references, so none of them may appear.
    for (const char* absent : {"plugin:app|app_hide", "plugin:webview|print", "plugin:window|set_title",
                               "plugin:window|close", "plugin:log|log"}) {
        EXPECT_FALSE(keys.contains(absent)) << absent;
    }
    // The first module default named is core:path's, in its stored order.
    EXPECT_EQ(expanded->allowed.front(), "plugin:path|resolve_directory");
    EXPECT_TRUE(keys.contains("plugin:app|host_version"));
    EXPECT_TRUE(keys.contains("plugin:resources|close"));
}

TEST(Manifests, ExpandingADenyRuleGivesADeniedCommand) {
    // A deny rule expands into the denied list, still keyed by the module's grant key.
    auto expanded = expand_reference(catalogue(), "core:window:deny-set-title");
    ASSERT_TRUE(expanded) << expanded.error().message;
    EXPECT_TRUE(expanded->allowed.empty());
    EXPECT_EQ(expanded->denied, std::vector<std::string>{"plugin:window|set_title"});
}

TEST(Manifests, BrokenReferencesAreErrors) {
    // The test works on a copy, so adding "log:default" to log's own default group makes that
    // group refer to itself without touching the shared catalogue.
    ManifestMap looped = catalogue();
    looped.at("log").default_group->permissions.push_back("log:default");
    struct Case {
        const ManifestMap* manifests;
        const char* reference;
    };
    const Case cases[] = {
        {&catalogue(), "allow-close"},            // a bare identifier outside any manifest
        {&catalogue(), "nope:default"},           // unknown manifest
        {&catalogue(), "core:window:allow-fly"},  // unknown rule
        {&catalogue(), "core:window:"},           // empty identifier
        {&looped, "log:default"},                 // a group that contains itself
    };
    // Each case must come back as an error value rather than a partial expansion.
    for (const auto& c : cases) EXPECT_FALSE(expand_reference(*c.manifests, c.reference)) << c.reference;
}

TEST(Manifests, MalformedCataloguesAreRejected) {
    // The cases cover invalid JSON, a missing "manifests" key, duplicate commands, a default
    // naming an unknown command, a duplicate default, a name with capitals and a hyphen, and wrong
    // types at each level. They also include a later duplicate "manifests" that is not an object,
    // which wins as the last duplicate, and unbalanced braces.
    const char* cases[] = {
        "not json",
        R"({"other": {}})",
        R"({"manifests": {"x": {"commands": ["a", "a"]}}})",
        R"({"manifests": {"x": {"commands": ["a"], "default_commands": ["b"]}}})",
        R"({"manifests": {"x": {"commands": ["a"], "default_commands": ["a", "a"]}}})",
        R"({"manifests": {"x": {"commands": ["Set-Title"]}}})",
        R"({"manifests": {"x": {"commands": "a"}}})",
        R"([{"manifests": {}}])",
        R"({"manifests": []})",
        R"({"manifests": {"x": ["commands"]}})",
        R"({"manifests": {"x": {"commands": [["a"]]}}})",
        R"({"manifests": {"x": {"default_references": [1]}}})",
        R"({"manifests": {"x": {"commands": ["a"]}}, "manifests": 1})",
        R"({"manifests": {"x": {"commands": ["a"]}})",
    };
    for (const char* text : cases) EXPECT_FALSE(parse_manifest_catalogue(text)) << text;
}

// Only the three lists of a manifest count, wherever else the same names occur, and a later duplicate key
// replaces an earlier one.
TEST(Manifests, CatalogueReadsOnlyTheListsAndTheLastOfADuplicate) {
    // Traced through: "description" is ignored even though it holds a manifests object. The first
    // "manifests" is replaced, and so is the first "x" inside the second. In the surviving "x",
    // "notes" is ignored and the later commands ["b"] replaces ["a","b"], so the default "b" is
    // valid. "z" has only a reference and no rules.
    auto manifests = parse_manifest_catalogue(R"({
        "description": {"manifests": {"y": {}}},
        "manifests": {"x": {"commands": ["gone"]}},
        "manifests": {
            "x": {"commands": ["first"]},
            "x": {"notes": {"commands": [5]}, "commands": ["a", "b"], "default_commands": ["b"], "commands": ["b"]},
            "z": {"default_references": ["x:default"]}
        }
    })");
    ASSERT_TRUE(manifests) << manifests.error().message;
    ASSERT_EQ(manifests->size(), 2u);
    const AccessManifest& x = manifests->at("x");
    EXPECT_EQ(x.rules.size(), 2u);
    EXPECT_TRUE(x.rules.contains("allow-b") && x.rules.contains("deny-b"));
    ASSERT_TRUE(x.default_group);
    // Default commands are stored as allow-rule identifiers, while default references are kept
    // verbatim.
    EXPECT_EQ(x.default_group->permissions, std::vector<std::string>{"allow-b"});
    ASSERT_TRUE(manifests->at("z").default_group);
    EXPECT_EQ(manifests->at("z").default_group->permissions, std::vector<std::string>{"x:default"});
}

}  // namespace
}  // namespace lanternwell::config
