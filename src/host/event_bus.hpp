#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/plugins.hpp"

namespace lanternwell::host {

using platform::App;
using platform::Invocation;
using platform::Plugin;


// The page-side event bus through native code: pages listen by name, and an emit reaches every listener of
// that name in every web view (emit) or in the web views of one label (emit_to). The service "event".
class EventBus final : public Plugin {
public:
    // Hands a script to the web view with that label; the bus does not wait for it.
    using Deliver = std::function<void(const std::string& webview_label, std::string script)>;

    explicit EventBus(Deliver deliver) : m_deliver(std::move(deliver)) {}

    std::string_view name() const override { return "event"; }
    bool invoke(App& app, Invocation& call) override;

    // A web view that starts a new document loses the listeners of the old one.
    void forget_webview(std::string_view webview_label);

    // The script that runs one listener's callback in the page.
    static std::string delivery_script(std::uint64_t listener_id, std::string_view event,
                                       const nlohmann::json& payload);

private:
    struct Listener {
        std::string webview_label;
        std::string event;
    };

    void emit(std::string_view event, const nlohmann::json& payload, const std::string* only_label);

    Deliver m_deliver;
    std::uint64_t m_next_id = 1;
    std::map<std::uint64_t, Listener> m_listeners;
};

// Event names are limited to letters, digits, "-", "/", ":" and "_", and may not be empty.
bool is_valid_event_name(std::string_view name);

}  // namespace lanternwell::host
