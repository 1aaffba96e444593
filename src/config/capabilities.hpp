#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "config/access_authority.hpp"
#include "config/manifests.hpp"

namespace lanternwell::config {

using base::fail;
using base::Result;

// A capability as the program carries it in config/capabilities/: the windows and web views it is for, whether
// local pages are admitted, the remote URL patterns, and the permission references it grants.
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    bool local = false;
    std::vector<std::string> remote;  // pattern texts, with "$COURSE_HOST" replaced
    std::vector<std::string> permissions;
};

// Reads one capability file; every "$COURSE_HOST" in a remote pattern becomes `course_host`.
Result<Capability> parse_capability(std::string_view json_text, std::string_view course_host);

// The two built-in capabilities in resolution order: local-pages, then web-pages.
std::vector<Capability> built_in_capabilities();

// Makes a remote pattern text admit any path, query and fragment where it leaves them out or empty, before it
// is parsed: an empty "?" or "#" part is dropped (a part left out of a constructor string is "*"), and so is a
// path of "/" or nothing that ends the text.
Result<std::string> prepare_remote_pattern_text(std::string_view text);

// One grant before its patterns are compiled: local when `remote_pattern` is empty.
struct GrantSpec {
    std::optional<std::string> remote_pattern;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    bool operator==(const GrantSpec&) const = default;
};
using GrantPlan = std::map<std::string, std::vector<GrantSpec>, std::less<>>;

struct ResolvedPlan {
    GrantPlan allowed;
    GrantPlan denied;
};

// Expands each capability's permissions through the manifests and appends, for every command reached, first a
// local grant (if the capability admits local pages), then one grant per remote pattern in order. A command that
// one capability reaches more than once gets that capability's grants once.
Result<ResolvedPlan> resolve_capabilities(const ManifestMap& manifests,
                                                              std::span<const Capability> capabilities);

// Compiles every grant of the plan on its own: each window and web-view label pattern, each remote pattern
// text (after `prepare_remote_pattern_text`). The first failure is returned; nothing partial is.
Result<CommandGrantTable> build_command_grants(const GrantPlan& plan);

}  // namespace lanternwell::config
