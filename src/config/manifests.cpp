#include "config/manifests.hpp"

#include <algorithm>

#include "base/fatal.hpp"

namespace lanternwell::config {

extern const std::string_view PERMISSION_CATALOGUE_JSON;

namespace {

using nlohmann::json;

std::expected<std::vector<std::string>, std::string> string_list(const json& manifest, const char* field,
                                                                 const std::string& key) {
    std::vector<std::string> out;
    auto it = manifest.find(field);
    if (it == manifest.end()) return out;
    if (!it->is_array()) return std::unexpected("manifest " + key + ": " + field + " is not a list");
    for (const auto& item : *it) {
        if (!item.is_string()) return std::unexpected("manifest " + key + ": " + field + " holds a non-text entry");
        out.push_back(item.get<std::string>());
    }
    return out;
}

bool is_command_name(std::string_view name) {
    if (name.empty() || name.front() == '_' || name.back() == '_') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool lower = c >= 'a' && c <= 'z';
        bool digit = c >= '0' && c <= '9';
        if (c == '_' && name[i - 1] == '_') return false;
        if (!lower && !digit && c != '_') return false;
    }
    return true;
}

PermissionRule make_rule(std::string identifier, std::string command, bool allow) {
    PermissionRule rule;
    rule.identifier = std::move(identifier);
    (allow ? rule.commands.allow : rule.commands.deny).push_back(std::move(command));
    return rule;
}

std::expected<AccessManifest, std::string> parse_manifest(const std::string& key, const json& entry) {
    if (!entry.is_object()) return std::unexpected("manifest " + key + " is not an object");
    auto commands = string_list(entry, "commands", key);
    if (!commands) return std::unexpected(commands.error());
    auto default_commands = string_list(entry, "default_commands", key);
    if (!default_commands) return std::unexpected(default_commands.error());
    auto default_references = string_list(entry, "default_references", key);
    if (!default_references) return std::unexpected(default_references.error());

    AccessManifest manifest;
    for (const auto& command : *commands) {
        if (!is_command_name(command)) return std::unexpected("manifest " + key + ": bad command name " + command);
        auto allow_id = rule_identifier("allow-", command);
        auto deny_id = rule_identifier("deny-", command);
        if (manifest.rules.contains(allow_id)) {
            return std::unexpected("manifest " + key + ": command listed twice: " + command);
        }
        manifest.rules.emplace(allow_id, make_rule(allow_id, command, true));
        manifest.rules.emplace(deny_id, make_rule(deny_id, command, false));
    }

    PermissionGroup group{"default", "", {}};
    for (const auto& command : *default_commands) {
        auto id = rule_identifier("allow-", command);
        if (!manifest.rules.contains(id)) {
            return std::unexpected("manifest " + key + ": default group names an unknown command " + command);
        }
        if (std::ranges::find(group.permissions, id) != group.permissions.end()) {
            return std::unexpected("manifest " + key + ": default group names a command twice: " + command);
        }
        group.permissions.push_back(std::move(id));
    }
    for (const auto& reference : *default_references) group.permissions.push_back(reference);
    manifest.default_group = std::move(group);
    return manifest;
}

// Holds the chain of groups being expanded, so that a group reached from itself is reported, not followed.
struct Expander {
    const ManifestMap& manifests;
    std::vector<std::pair<std::string_view, std::string_view>> open_groups;  // (manifest key, identifier)
    ExpandedCommands out;

    std::expected<void, std::string> expand(std::string_view reference, std::string_view owner_key) {
        std::string_view key = owner_key;
        std::string_view identifier = reference;
        if (auto colon = reference.rfind(':'); colon != std::string_view::npos) {
            key = reference.substr(0, colon);
            identifier = reference.substr(colon + 1);
        }
        if (key.empty()) return std::unexpected("permission " + std::string(reference) + " names no manifest");
        auto manifest = manifests.find(key);
        if (manifest == manifests.end()) {
            return std::unexpected("permission " + std::string(reference) + " names an unknown manifest");
        }

        const PermissionGroup* group = nullptr;
        if (identifier == "default") {
            if (!manifest->second.default_group) {
                return std::unexpected("manifest " + std::string(key) + " has no default group");
            }
            group = &*manifest->second.default_group;
        } else if (auto named = manifest->second.named_groups.find(identifier);
                   named != manifest->second.named_groups.end()) {
            group = &named->second;
        }

        if (group) {
            std::pair<std::string_view, std::string_view> open{manifest->first, group->identifier};
            if (std::ranges::find(open_groups, open) != open_groups.end()) {
                return std::unexpected("permission group " + std::string(key) + ":" + std::string(identifier) +
                                       " contains itself");
            }
            open_groups.push_back(open);
            for (const auto& member : group->permissions) {
                if (auto ok = expand(member, key); !ok) return ok;
            }
            open_groups.pop_back();
            return {};
        }

        auto rule = manifest->second.rules.find(identifier);
        if (rule == manifest->second.rules.end()) {
            return std::unexpected("permission " + std::string(reference) + " names no rule or group of " +
                                   std::string(key));
        }
        for (const auto& command : rule->second.commands.allow) out.allowed.push_back(command_key(key, command));
        for (const auto& command : rule->second.commands.deny) out.denied.push_back(command_key(key, command));
        return {};
    }
};

}  // namespace

std::string rule_identifier(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    id.reserve(prefix.size() + command.size());
    for (char c : command) id.push_back(c == '_' ? '-' : c);
    return id;
}

std::string command_key(std::string_view manifest_key, std::string_view command) {
    constexpr std::string_view core_prefix = "core:";
    if (manifest_key.starts_with(core_prefix)) manifest_key.remove_prefix(core_prefix.size());
    std::string key = "plugin:";
    key.append(manifest_key).append("|").append(command);
    return key;
}

std::expected<ManifestMap, std::string> parse_manifest_catalogue(std::string_view json_text) {
    json document = json::parse(json_text, nullptr, false);
    if (document.is_discarded()) return std::unexpected("the permission catalogue is not valid JSON");
    auto entries = document.find("manifests");
    if (!document.is_object() || entries == document.end() || !entries->is_object()) {
        return std::unexpected("the permission catalogue has no manifests object");
    }
    ManifestMap manifests;
    for (const auto& [key, entry] : entries->items()) {
        auto manifest = parse_manifest(key, entry);
        if (!manifest) return std::unexpected(manifest.error());
        manifests.insert_or_assign(key, std::move(*manifest));
    }
    return manifests;
}

ManifestMap build_manifests() {
    auto manifests = parse_manifest_catalogue(PERMISSION_CATALOGUE_JSON);
    if (!manifests) raise_fatal("built-in permission catalogue: " + manifests.error());
    return std::move(*manifests);
}

std::expected<ExpandedCommands, std::string> expand_reference(const ManifestMap& manifests,
                                                              std::string_view reference,
                                                              std::string_view owner_key) {
    Expander expander{manifests, {}, {}};
    if (auto ok = expander.expand(reference, owner_key); !ok) return std::unexpected(ok.error());
    return std::move(expander.out);
}

}  // namespace lanternwell::config
