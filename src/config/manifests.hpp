#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lanternwell::config {

enum class TargetPlatform { linux_desktop, macos, windows, android, ios };

struct PermissionRule {
    std::optional<std::uint64_t> version;  // non-zero when present
    std::string identifier;
    std::optional<std::string> description;
    struct Commands {
        std::vector<std::string> allow;
        std::vector<std::string> deny;
    } commands;
    struct Scopes {
        std::optional<std::vector<nlohmann::json>> allow;
        std::optional<std::vector<nlohmann::json>> deny;
    } scopes;
    std::optional<std::vector<TargetPlatform>> platforms;
};

struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // references, in order
};

struct AccessManifest {
    std::optional<PermissionGroup> default_group;
    std::map<std::string, PermissionRule> rules;
    std::map<std::string, PermissionGroup> named_groups;
    std::optional<nlohmann::json> scope_schema;
};

// Plugin key → manifest, ordered by the bytes of the key.
using ManifestMap = std::map<std::string, AccessManifest>;

}  // namespace lanternwell::config
