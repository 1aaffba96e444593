#include "host/call_router.hpp"

#include "host/bridge_request.hpp"

namespace lanternwell::host {

namespace {
constexpr std::string_view PLUGIN_PREFIX = "plugin:";
}

Plugin* CallRouter::find_handler(std::string_view name) const {
    for (auto* handler : m_handlers) {
        if (handler->name() == name) return handler;
    }
    return nullptr;
}

void CallRouter::route(App& app, std::string_view window_label, std::string_view webview_label,
                       std::string_view page_url, std::string_view body, Responder respond) {
    auto call = decode_bridge_call(body);
    if (!call) {
        respond.reject(call.error().message);
        return;
    }
    const auto origin = classify_origin(page_url);

    config::CallDecision decision;
    {
        std::lock_guard guard(m_lock);
        decision = m_check(call->cmd, window_label, webview_label, origin);
    }
    if (decision.verdict == config::CallDecision::Verdict::refused) {
        respond.reject(decision.refusal);
        return;
    }

    // Calls that pass without a grant (the channel fetch, application commands from a local page) have no
    // handler in this host; only admitted service commands go on.
    const std::string_view cmd = call->cmd;
    const auto bar = cmd.find('|');
    if (decision.verdict != config::CallDecision::Verdict::allowed || !cmd.starts_with(PLUGIN_PREFIX) ||
        bar == std::string_view::npos) {
        respond.reject(config::not_found_message(cmd));
        return;
    }
    auto* handler = find_handler(cmd.substr(PLUGIN_PREFIX.size(), bar - PLUGIN_PREFIX.size()));
    if (!handler) {
        respond.reject(config::not_found_message(cmd));
        return;
    }

    Invocation invocation{
        .command = std::string(cmd.substr(bar + 1)),
        .args = std::move(call->args),
        .window_label = std::string(window_label),
        .webview_label = std::string(webview_label),
        .page_url = std::string(page_url),
        .local = origin.is_local,
        .respond = respond,
    };
    bool taken = false;
    try {
        taken = handler->invoke(app, invocation);
    } catch (const nlohmann::json::exception& error) {
        // A handler that reads an argument of the wrong type learns it here; the page gets the reason.
        respond.reject(std::string("invalid arguments: ") + error.what());
        return;
    }
    if (!taken) respond.reject(config::not_found_message(cmd));
}

}  // namespace lanternwell::host
