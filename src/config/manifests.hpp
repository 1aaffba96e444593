#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace lanternwell::config {

using base::fail;
using base::Result;

enum class TargetPlatform { linux_desktop, macos, windows, android, ios };

struct PermissionRule {
    std::optional<std::uint64_t> version;  // non-zero when present
    std::string identifier;
    std::optional<std::string> description;
    struct Commands {
        std::vector<std::string> allow;
        std::vector<std::string> deny;
        bool operator==(const Commands&) const = default;
    } commands;
    struct Scopes {
        std::optional<std::vector<nlohmann::json>> allow;
        std::optional<std::vector<nlohmann::json>> deny;
        bool operator==(const Scopes&) const = default;
    } scopes;
    std::optional<std::vector<TargetPlatform>> platforms;
    bool operator==(const PermissionRule&) const = default;
};

struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // references, in order
    bool operator==(const PermissionGroup&) const = default;
};

struct AccessManifest {
    std::optional<PermissionGroup> default_group;
    std::map<std::string, PermissionRule, std::less<>> rules;
    std::map<std::string, PermissionGroup, std::less<>> named_groups;
    std::optional<nlohmann::json> scope_schema;
    bool operator==(const AccessManifest&) const = default;
};

// Plugin key → manifest, ordered by the bytes of the key.
using ManifestMap = std::map<std::string, AccessManifest, std::less<>>;

// The catalogue the program carries: thirteen manifests, one allow- and one deny- rule for each command.
// The catalogue is built-in data, so a fault in it is fatal.
ManifestMap build_manifests();

// Reads a catalogue in the program's data form: {"manifests": {key: {"commands": [...],
// "default_commands": [...], "default_references": [...]}}}. A default command stands for its allow- rule.
Result<ManifestMap> parse_manifest_catalogue(std::string_view json_text);

// "allow-" / "deny-" + the command with every "_" turned into "-": rule_identifier("allow-", "set_icon").
std::string rule_identifier(std::string_view prefix, std::string_view command);

// The grant-table key of a command of manifest `manifest_key`: "plugin:" + key without a leading "core:" + "|"
// + command, e.g. "plugin:window|close".
std::string command_key(std::string_view manifest_key, std::string_view command);

// Commands reached by a permission reference, as grant-table keys, in the order the expansion meets them.
struct ExpandedCommands {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
};

// Expands "<manifest key>:<identifier>" (or a bare identifier, which belongs to `owner_key`'s manifest): a group
// stands for its members in order, a rule for its commands. Unknown manifests, rules and groups and groups that
// contain themselves are errors.
Result<ExpandedCommands> expand_reference(const ManifestMap& manifests,
                                                              std::string_view reference,
                                                              std::string_view owner_key = {});

}  // namespace lanternwell::config
