#include "host/script_scope.hpp"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "host/bridge_request.hpp"

namespace lanternwell::host {
namespace {

// One admitted origin as a document's location reads it: "scheme:", the host or "*." and a suffix, the port
// ("" for the scheme's default).
struct OriginEntry {
    std::string protocol;
    std::string host;
    std::string port;
};

bool is_plain(std::string_view text, std::string_view extra) {
    return !text.empty() && std::ranges::all_of(text, [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos;
    });
}

// The origin that a grant admits, where it admits whole origins: a literal scheme, any user, a literal host or
// every subdomain of one, a literal or default port, and any path, query and fragment.
std::optional<OriginEntry> origin_entry(const config::CallerOrigin& origin) {
    if (std::holds_alternative<config::LocalOrigin>(origin)) {
        return OriginEntry{std::string(LOCAL_SCHEME) + ":", std::string(LOCAL_ORIGIN.substr(LOCAL_SCHEME.size() + 3)),
                           ""};
    }
    const auto& pattern = *std::get<config::RemoteOrigin>(origin).pattern;
    if (!is_plain(pattern.protocol(), "+-.") || pattern.username() != "*" || pattern.password() != "*" ||
        (pattern.pathname() != "/*" && pattern.pathname() != "*") || pattern.search() != "*" ||
        pattern.hash() != "*") {
        return std::nullopt;
    }
    const std::string& host = pattern.hostname();
    const std::string_view literal = host.starts_with("*.") ? std::string_view(host).substr(2) : host;
    if (!is_plain(literal, "-.") || (!pattern.port().empty() && !is_plain(pattern.port(), ""))) return std::nullopt;
    return OriginEntry{pattern.protocol() + ":", host, pattern.port()};
}

std::string match_pattern(const OriginEntry& entry) {
    return entry.protocol + "//" + entry.host + "/*";
}

}  // namespace

ScriptScope script_scope(const config::AccessAuthority& authority, std::string_view command,
                         std::string_view window_label, std::string_view webview_label) {
    const auto applies = [&](const config::CommandGrant& grant) {
        const auto matches = [](const std::vector<web::Glob>& globs, std::string_view label) {
            return std::ranges::any_of(globs, [&](const web::Glob& glob) { return glob.matches(label); });
        };
        return matches(grant.webview_labels, webview_label) || matches(grant.window_labels, window_label);
    };
    const auto collect = [&](const config::CommandGrantTable& table, bool& complete) {
        std::vector<OriginEntry> entries;
        complete = true;
        const auto found = table.find(command);
        if (found == table.end()) return entries;
        for (const auto& grant : found->second) {
            if (!applies(grant)) continue;
            if (auto entry = origin_entry(grant.origin)) {
                entries.push_back(std::move(*entry));
            } else {
                complete = false;
            }
        }
        return entries;
    };

    bool all_allowed = true;
    bool all_denied = true;
    const auto allowed = collect(authority.allowed(), all_allowed);
    const auto denied = collect(authority.denied(), all_denied);
    ScriptScope scope;
    if (!all_denied || allowed.empty()) return scope;

    nlohmann::json allow_list = nlohmann::json::array();
    nlohmann::json block_list = nlohmann::json::array();
    for (const auto& entry : allowed) {
        const auto text = match_pattern(entry);
        if (std::ranges::find(scope.allow, text) == scope.allow.end()) scope.allow.push_back(text);
        allow_list.push_back({entry.protocol, entry.host, entry.port});
    }
    for (const auto& entry : denied) {
        // A refusal for one port of a host cannot be a block pattern without refusing the others too; the
        // guard alone keeps the script out there.
        if (entry.port.empty()) scope.block.push_back(match_pattern(entry));
        block_list.push_back({entry.protocol, entry.host, entry.port});
    }
    // The location is read before any page script runs, so the page cannot make it say anything else.
    scope.guard = "(function(){var l=window.location,p=l.protocol,h=l.hostname,o=l.port;"
                  "function m(e){if(p!==e[0]||o!==e[2])return false;var s=e[1];"
                  "if(s.slice(0,2)===\"*.\"){s=s.slice(1);return h.length>s.length&&h.slice(h.length-s.length)===s;}"
                  "return h===s;}"
                  "return " +
                  allow_list.dump(-1, ' ', true) + ".some(m)&&!" + block_list.dump(-1, ' ', true) +
                  ".some(m);})()";
    return scope;
}

std::string guarded_script(const ScriptScope& scope, std::string_view script) {
    std::string text = "if (" + scope.guard + ") {\n";
    text.append(script);
    text.append("\n}\n");
    return text;
}

}  // namespace lanternwell::host
