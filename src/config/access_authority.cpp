#include "config/access_authority.hpp"

#include <algorithm>
#include <optional>

#include "web/url.hpp"
#include "web/url_parser.hpp"

namespace lanternwell::config {
namespace {

constexpr std::string_view PLUGIN_PREFIX = "plugin:";

bool any_matches(const std::vector<web::Glob>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const web::Glob& glob) { return glob.matches(label); });
}

// The caller's address, parsed when the first remote grant needs it and then shared by the other remote grants
// of the same check. An address that does not parse admits no remote grant.
class CallerAddress {
public:
    explicit CallerAddress(const PageOrigin& caller) : m_caller(caller) {}

    const web::Url* url() {
        if (!m_parsed) {
            m_parsed = true;
            // Parsed straight into place: a URL record is several strings and a list, not worth moving.
            m_url.emplace();
            if (!web::UrlParser::run(m_caller.url, nullptr, *m_url, std::nullopt)) m_url.reset();
        }
        return m_url ? &*m_url : nullptr;
    }

private:
    const PageOrigin& m_caller;
    bool m_parsed = false;
    std::optional<web::Url> m_url;
};

bool origin_admits(const CallerOrigin& grant_origin, const PageOrigin& caller, CallerAddress& address) {
    if (std::holds_alternative<LocalOrigin>(grant_origin)) return caller.is_local;
    if (caller.is_local) return false;
    const web::Url* url = address.url();
    return url != nullptr && std::get<RemoteOrigin>(grant_origin).pattern->test(*url);
}

// The grants of `command` in `table` that admit the caller: origin first, since it rules out most grants, then
// the web view's label patterns, then the window's.
std::vector<CommandGrant> admitting_grants(const CommandGrantTable& table, std::string_view command,
                                           std::string_view window_label, std::string_view webview_label,
                                           const PageOrigin& origin, CallerAddress& address) {
    std::vector<CommandGrant> selected;
    auto entry = table.find(command);
    if (entry == table.end()) return selected;
    for (const auto& grant : entry->second) {
        if (!origin_admits(grant.origin, origin, address)) continue;
        if (any_matches(grant.webview_labels, webview_label) || any_matches(grant.window_labels, window_label)) {
            selected.push_back(grant);
        }
    }
    return selected;
}

}  // namespace

AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedAccess resolved)
    : m_manifests(std::move(manifests)), m_resolved(std::move(resolved)) {}

// Reads only data that is fixed once the authority is built, and the pattern tests are const, so any number of
// threads may check at once.
CallDecision AccessAuthority::check(std::string_view command, std::string_view window_label,
                                    std::string_view webview_label, const PageOrigin& origin) const {
    CallDecision decision;
    if (command == CHANNEL_FETCH_COMMAND) {
        decision.verdict = CallDecision::Verdict::unchecked;
        return decision;
    }
    if (!command.starts_with(PLUGIN_PREFIX) && origin.is_local && !m_resolved.app_command_check) {
        decision.verdict = CallDecision::Verdict::unchecked;
        return decision;
    }
    CallerAddress address(origin);
    if (!admitting_grants(m_resolved.denied, command, window_label, webview_label, origin, address).empty()) {
        decision.refusal = not_allowed_message(command);
        return decision;
    }
    decision.grants = admitting_grants(m_resolved.allowed, command, window_label, webview_label, origin, address);
    if (decision.grants.empty()) {
        decision.refusal = not_allowed_message(command);
    } else {
        decision.verdict = CallDecision::Verdict::allowed;
    }
    return decision;
}

std::string not_allowed_message(std::string_view command) {
    std::string text = "Command ";
    text.append(command).append(" not allowed by ACL");
    return text;
}

std::string not_found_message(std::string_view command) {
    std::string_view name = command;
    if (name.starts_with(PLUGIN_PREFIX)) {
        if (auto bar = name.find('|'); bar != std::string_view::npos) name = name.substr(bar + 1);
    }
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}

}  // namespace lanternwell::config
