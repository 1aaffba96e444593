#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/manifests.hpp"
#include "web/glob.hpp"
#include "web/url_pattern.hpp"

namespace lanternwell::config {

// Which pages a grant admits: the program's own local pages, or the pages whose address passes a URL pattern.
struct LocalOrigin {};
struct RemoteOrigin {
    std::string pattern_text;                       // owned copy of the source text
    std::shared_ptr<const web::UrlPattern> pattern;  // shared by copies of the grant
};
using CallerOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
    CallerOrigin origin;
    std::vector<web::Glob> window_labels;
    std::vector<web::Glob> webview_labels;
    std::optional<std::uint64_t> scope_id;
};

// Key: "plugin:<plugin>|<command>", in ascending byte order.
using CommandGrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ResolvedAccess {
    CommandGrantTable allowed;
    CommandGrantTable denied;
    std::map<std::uint64_t, std::vector<std::string>> command_scopes;
    std::vector<std::string> global_scopes;
    bool app_command_check = false;
};

// The page a call comes from, as the web-view host learned it: one of the program's local pages, or a remote
// page with its full address.
struct PageOrigin {
    static PageOrigin local() { return PageOrigin{true, {}}; }
    static PageOrigin remote(std::string url) { return PageOrigin{false, std::move(url)}; }
    bool is_local;
    std::string url;
};

struct CallDecision {
    enum class Verdict {
        allowed,    // admitted by the grants in `grants`
        unchecked,  // passes without a grant: the host's channel fetch, or an application command from a local page
        refused,    // `refusal` holds the text the page's call fails with
    };
    Verdict verdict = Verdict::refused;
    std::vector<CommandGrant> grants;
    std::string refusal;
};

// The web-view host's own command for fetching channel data; it needs no grant.
inline constexpr std::string_view CHANNEL_FETCH_COMMAND = "plugin:__channel__|fetch";

class AccessAuthority {
public:
    AccessAuthority(ManifestMap manifests, ResolvedAccess resolved);

    // The check of one call: the command text exactly as the page sent it, the window's and the web view's
    // labels, and where the calling page is. It only reads what the constructor fixed (no caches), so any number
    // of threads may call it at once without a lock.
    CallDecision check(std::string_view command, std::string_view window_label, std::string_view webview_label,
                       const PageOrigin& origin) const;

    const ManifestMap& manifests() const { return m_manifests; }
    const CommandGrantTable& allowed() const { return m_resolved.allowed; }
    const CommandGrantTable& denied() const { return m_resolved.denied; }
    bool app_command_check() const { return m_resolved.app_command_check; }

private:
    ManifestMap m_manifests;
    ResolvedAccess m_resolved;
};

// "Command " + command + " not allowed by ACL"
std::string not_allowed_message(std::string_view command);
// "Command " + name + " not found"; the name is the part after "|" for a "plugin:" command, else the whole text.
std::string not_found_message(std::string_view command);

}  // namespace lanternwell::config
