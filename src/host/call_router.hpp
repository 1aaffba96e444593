#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/access_authority.hpp"
#include "platform/invoke.hpp"
#include "platform/plugins.hpp"

namespace lanternwell::host {

using platform::App;
using platform::Invocation;
using platform::Plugin;
using platform::Responder;


// Takes every page call through the access check and on to the service that handles it. Used on the main
// thread; the check itself is guarded by a lock of the router's own, as the authority may be read elsewhere.
class CallRouter {
public:
    using Check = std::function<config::CallDecision(std::string_view command, std::string_view window_label,
                                                     std::string_view webview_label, const config::PageOrigin&)>;

    explicit CallRouter(Check check) : m_check(std::move(check)) {}

    // The services that take admitted "plugin:<name>|<command>" calls, looked up by name in the order added.
    void add_handler(Plugin* handler) { m_handlers.push_back(handler); }

    // Decodes the page's body, checks it and hands it on; every outcome ends in exactly one answer on
    // `respond`. An exception other than a bad argument (a fatal error) is left to the caller.
    void route(App& app, std::string_view window_label, std::string_view webview_label, std::string_view page_url,
               std::string_view body, Responder respond);

private:
    Plugin* find_handler(std::string_view name) const;

    Check m_check;
    std::mutex m_lock;
    std::vector<Plugin*> m_handlers;
};

}  // namespace lanternwell::host
