#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/access_authority.hpp"

namespace lanternwell::host {

// Where a document-start script may run, derived from the grants of one command: the pages that the access
// table admits to it for a window. Two forms, because WebKit's URL match patterns know no port and let
// "*.host" match the host itself: the patterns for the user script's allow and block lists, which keep the
// script out of every other site's documents, and a check that the script makes first, which narrows that to
// exactly the admitted origins.
struct ScriptScope {
    std::vector<std::string> allow;
    std::vector<std::string> block;
    // A script expression, true in exactly the documents the table admits.
    std::string guard;

    bool admits_nothing() const { return allow.empty(); }
};

// Grants whose origin cannot be put in these forms are left out (the script does not run there); a refusing
// grant that cannot be put in them keeps the script out of every page.
ScriptScope script_scope(const config::AccessAuthority& authority, std::string_view command,
                         std::string_view window_label, std::string_view webview_label);

// The script wrapped so that it runs only where its scope's guard holds.
std::string guarded_script(const ScriptScope& scope, std::string_view script);

}  // namespace lanternwell::host
