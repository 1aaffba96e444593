/*
 * Reads the permission catalogue and expands permission references into grant-table command keys.
 * A SAX reader keeps the three lists of each manifest in raw form. parse_manifest then checks
 * names and duplicates, and parse_manifest_catalogue collects the results into the map;
 * build_manifests does this for the built-in text. expand_reference walks references through
 * groups down to rules, and tracks the open groups to catch a group that reaches itself.
 */
#include "config/manifests.hpp"

#include <algorithm>

#include "base/fatal.hpp"

namespace lanternwell::config {

// The catalogue text that build_manifests reads.
extern const std::string_view PERMISSION_CATALOGUE_JSON;

namespace {

using nlohmann::json;

// One manifest of the catalogue as the reader met it, before its contents are checked.
struct RawList {
    // The reader never stops on a shape fault: not_list and non_text only record it, and
    // list_error reports it once the read is done.
    bool present = false;
    bool not_list = false;
    bool non_text = false;
    std::vector<std::string> items;
};

struct RawManifest {
    bool is_object = false;
    RawList commands;
    RawList default_commands;
    RawList default_references;
};

// Reads the catalogue as a stream of parse events, keeping only the three lists of each manifest: the catalogue
// is read at every start, and a whole document tree of it would be built only to be taken apart again. Later
// duplicates of a key replace earlier ones, as they would in a document.
class CatalogueReader final : public nlohmann::json_sax<json> {
public:
    bool null() override { return value(Kind::other); }
    bool boolean(bool) override { return value(Kind::other); }
    bool number_integer(number_integer_t) override { return value(Kind::other); }
    bool number_unsigned(number_unsigned_t) override { return value(Kind::other); }
    bool number_float(number_float_t, const string_t&) override { return value(Kind::other); }
    bool string(string_t& text) override { return value(Kind::text, &text); }
    bool binary(binary_t&) override { return value(Kind::other); }
    bool start_object(std::size_t) override { return value(Kind::object); }
    bool start_array(std::size_t) override { return value(Kind::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& text) override {
        m_key = std::move(text);
        return true;
    }
    // Returning false makes sax_parse stop and return false, which parse_manifest_catalogue
    // reports as invalid JSON.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool has_manifests() const { return m_has_manifests; }
    const std::map<std::string, RawManifest, std::less<>>& manifests() const { return m_manifests; }

private:
    enum class Kind { other, text, object, array };
    enum class Role { top, manifests, manifest, list, other };

    RawList* list_field(std::string_view name) {
        if (name == "commands") return &m_manifest->commands;
        if (name == "default_commands") return &m_manifest->default_commands;
        if (name == "default_references") return &m_manifest->default_references;
        return nullptr;
    }

    // Places each value by the role of the container around it, and pushes a role for each new
    // object or array so that close can pop it. Everything under Role::other is skipped, such as
    // an array nested inside a command list.
    bool value(Kind kind, string_t* text = nullptr) {
        Role child = Role::other;
        if (m_roles.empty()) {
            // Only an object at the top level is read; any other top value leaves has_manifests
            // false.
            if (kind == Kind::object) child = Role::top;
        } else {
            switch (m_roles.back()) {
                case Role::top:
                    if (m_key == "manifests") {
                        // A repeated "manifests" key throws away what the earlier one collected.
                        m_manifests.clear();
                        m_has_manifests = kind == Kind::object;
                        if (m_has_manifests) child = Role::manifests;
                    }
                    break;
                case Role::manifests:
                    // Each manifest value replaces any earlier one with the same key, whether it
                    // is an object or not.
                    m_manifest = &(m_manifests[m_key] = RawManifest{});
                    m_manifest->is_object = kind == Kind::object;
                    if (m_manifest->is_object) child = Role::manifest;
                    break;
                case Role::manifest:
                    if (RawList* list = list_field(m_key)) {
                        *list = RawList{};
                        list->present = true;
                        list->not_list = kind != Kind::array;
                        if (kind == Kind::array) {
                            m_list = list;
                            child = Role::list;
                        }
                    }
                    break;
                case Role::list:
                    // An entry that is not text is only flagged, so one bad entry later fails the
                    // whole manifest.
                    if (kind == Kind::text) m_list->items.push_back(std::move(*text));
                    else m_list->non_text = true;
                    break;
                case Role::other:
                    break;
            }
        }
        if (kind == Kind::object || kind == Kind::array) m_roles.push_back(child);
        return true;
    }

    bool close() {
        m_roles.pop_back();
        return true;
    }

    std::vector<Role> m_roles;
    std::string m_key;
    bool m_has_manifests = false;
    std::map<std::string, RawManifest, std::less<>> m_manifests;
    RawManifest* m_manifest = nullptr;
    RawList* m_list = nullptr;
};

// A shape fault is reported before a non-text entry, and a list that never appeared passes and
// reads as empty.
std::optional<std::string> list_error(const RawList& list, const char* field, const std::string& key) {
    if (list.not_list) return "manifest " + key + ": " + field + " is not a list";
    if (list.non_text) return "manifest " + key + ": " + field + " holds a non-text entry";
    return std::nullopt;
}

// Accepts lower-case letters, digits and single underscores between them, so "set_icon" and "v2"
// pass while "_x", "set__icon" and "Set" fail. Because the first character cannot be '_', name[i -
// 1] is only read for i of 1 or more.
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

// Any fault here fails the manifest with its key in the message.
Result<AccessManifest> parse_manifest(const std::string& key, const RawManifest& entry) {
    if (!entry.is_object) return fail("manifest " + key + " is not an object");
    for (auto [list, field] : {std::pair{&entry.commands, "commands"},
                               std::pair{&entry.default_commands, "default_commands"},
                               std::pair{&entry.default_references, "default_references"}}) {
        if (auto error = list_error(*list, field, key)) return fail(*error);
    }
    const auto& commands = entry.commands.items;
    const auto& default_commands = entry.default_commands.items;
    const auto& default_references = entry.default_references.items;

    AccessManifest manifest;
    for (const auto& command : commands) {
        if (!is_command_name(command)) return fail("manifest " + key + ": bad command name " + command);
        auto allow_id = rule_identifier("allow-", command);
        auto deny_id = rule_identifier("deny-", command);
        // Since '-' is not a legal command character, two names give the same identifier only when
        // they are the same name.
        if (manifest.rules.contains(allow_id)) {
            return fail("manifest " + key + ": command listed twice: " + command);
        }
        manifest.rules.emplace(allow_id, make_rule(allow_id, command, true));
        manifest.rules.emplace(deny_id, make_rule(deny_id, command, false));
    }

    // Every parsed manifest gets a default group, which is empty when both default lists are.
    PermissionGroup group{"default", "", {}};
    for (const auto& command : default_commands) {
        auto id = rule_identifier("allow-", command);
        if (!manifest.rules.contains(id)) {
            return fail("manifest " + key + ": default group names an unknown command " + command);
        }
        if (std::ranges::find(group.permissions, id) != group.permissions.end()) {
            return fail("manifest " + key + ": default group names a command twice: " + command);
        }
        group.permissions.push_back(std::move(id));
    }
    // References are copied without checks; a wrong one is only found when expand_reference
    // reaches it.
    for (const auto& reference : default_references) group.permissions.push_back(reference);
    manifest.default_group = std::move(group);
    return manifest;
}

// Holds the chain of groups being expanded, so that a group reached from itself is reported, not followed.
struct Expander {
    const ManifestMap& manifests;
    std::vector<std::pair<std::string_view, std::string_view>> open_groups;  // (manifest key, identifier)
    ExpandedCommands out;

    Result<void> expand(std::string_view reference, std::string_view owner_key) {
        std::string_view key = owner_key;
        std::string_view identifier = reference;
        // The last colon splits the reference: "core:window:allow-close" gives key "core:window"
        // and identifier "allow-close". A reference with no colon keeps owner_key.
        if (auto colon = reference.rfind(':'); colon != std::string_view::npos) {
            key = reference.substr(0, colon);
            identifier = reference.substr(colon + 1);
        }
        if (key.empty()) return fail("permission " + std::string(reference) + " names no manifest");
        auto manifest = manifests.find(key);
        if (manifest == manifests.end()) {
            return fail("permission " + std::string(reference) + " names an unknown manifest");
        }

        const PermissionGroup* group = nullptr;
        // "default" always means the default group and is never looked up among named groups or
        // rules; groups are tried before rules.
        if (identifier == "default") {
            if (!manifest->second.default_group) {
                return fail("manifest " + std::string(key) + " has no default group");
            }
            group = &*manifest->second.default_group;
        } else if (auto named = manifest->second.named_groups.find(identifier);
                   named != manifest->second.named_groups.end()) {
            group = &named->second;
        }

        if (group) {
            // The key is the map's own string, so this view stays valid through the recursion.
            std::pair<std::string_view, std::string_view> open{manifest->first, group->identifier};
            if (std::ranges::find(open_groups, open) != open_groups.end()) {
                return fail("permission group " + std::string(key) + ":" + std::string(identifier) +
                                       " contains itself");
            }
            open_groups.push_back(open);
            // Members are expanded with this manifest as owner, so a bare member names a rule or
            // group of the same manifest. A group reached twice by different paths is not a cycle,
            // and its commands are added again.
            for (const auto& member : group->permissions) {
                if (auto ok = expand(member, key); !ok) return ok;
            }
            open_groups.pop_back();
            return {};
        }

        auto rule = manifest->second.rules.find(identifier);
        if (rule == manifest->second.rules.end()) {
            return fail("permission " + std::string(reference) + " names no rule or group of " +
                                   std::string(key));
        }
        // Each command becomes its grant-table key: command close of "core:window" gives
        // "plugin:window|close".
        for (const auto& command : rule->second.commands.allow) out.allowed.push_back(command_key(key, command));
        for (const auto& command : rule->second.commands.deny) out.denied.push_back(command_key(key, command));
        return {};
    }
};

}  // namespace

std::string rule_identifier(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    id.reserve(prefix.size() + command.size());
    // For example, ("deny-", "set_icon") gives "deny-set-icon".
    for (char c : command) id.push_back(c == '_' ? '-' : c);
    return id;
}

std::string command_key(std::string_view manifest_key, std::string_view command) {
    constexpr std::string_view core_prefix = "core:";
    // Only one leading "core:" is removed and other keys keep their text, so ("dialog", "open")
    // gives "plugin:dialog|open".
    if (manifest_key.starts_with(core_prefix)) manifest_key.remove_prefix(core_prefix.size());
    std::string key = "plugin:";
    key.append(manifest_key).append("|").append(command);
    return key;
}

Result<ManifestMap> parse_manifest_catalogue(std::string_view json_text) {
    CatalogueReader reader;
    if (!json::sax_parse(json_text.begin(), json_text.end(), &reader)) {
        return fail("the permission catalogue is not valid JSON");
    }
    if (!reader.has_manifests()) return fail("the permission catalogue has no manifests object");
    ManifestMap manifests;
    // Manifests are checked in key order, and the first one that fails ends the whole read with
    // its message.
    for (const auto& [key, entry] : reader.manifests()) {
        auto manifest = parse_manifest(key, entry);
        if (!manifest) return std::unexpected(manifest.error());
        manifests.insert_or_assign(key, std::move(*manifest));
    }
    return manifests;
}

ManifestMap build_manifests() {
    auto manifests = parse_manifest_catalogue(PERMISSION_CATALOGUE_JSON);
    if (!manifests) raise_fatal("built-in permission catalogue: " + manifests.error().message);
    return std::move(*manifests);
}

Result<ExpandedCommands> expand_reference(const ManifestMap& manifests,
                                                              std::string_view reference,
                                                              std::string_view owner_key) {
    // A fresh expander for each call, so the result holds only this reference's commands and no
    // open-group state carries over.
    Expander expander{manifests, {}, {}};
    if (auto ok = expander.expand(reference, owner_key); !ok) return std::unexpected(ok.error());
    return std::move(expander.out);
}

}  // namespace lanternwell::config
