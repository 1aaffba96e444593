/*
 * Keeps a table of page listeners, each tied to the web view that registered it and to an event
 * name, and answers the listen, unlisten, emit and emit_to commands against that table. Listener
 * ids come from a counter starting at 1 and are not reused while the bus lives. An emit turns each
 * matching listener into a script and hands it to the delivery callback for its web view, without
 * waiting. A web view's listeners stay until it unlistens them or forget_webview drops them all at
 * once.
 */
#include "host/event_bus.hpp"

#include <vector>

namespace lanternwell::host {

// Only ASCII letters and digits count, so "app:ready" or "ui/close-2" passes while "a b" or "a.b"
// fails.
bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string EventBus::delivery_script(std::uint64_t listener_id, std::string_view event,
                                      const nlohmann::json& payload) {
    // The listener id tells the page which of its callbacks to run; invalid UTF-8 in the payload
    // is replaced rather than making the dump throw.
    const nlohmann::json message = {{"event", event}, {"id", listener_id}, {"payload", payload}};
    // ASCII-only JSON is also a valid script literal, whatever the payload holds.
    return "window.__LANTERNWELL__&&window.__LANTERNWELL__.event&&window.__LANTERNWELL__.event.__deliver(" +
           message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
}

void EventBus::forget_webview(std::string_view webview_label) {
    std::erase_if(m_listeners, [&](const auto& entry) { return entry.second.webview_label == webview_label; });
}

void EventBus::emit(std::string_view event, const nlohmann::json& payload, const std::string* only_label) {
    // The list is copied first: a delivery never runs page code synchronously, but a later change of this
    // design must not invalidate the walk.
    std::vector<std::pair<std::uint64_t, std::string>> targets;
    // With only_label null every listener of the event is a target; otherwise only those
    // registered from web views of that label.
    for (const auto& [id, listener] : m_listeners) {
        if (listener.event != event) continue;
        if (only_label && listener.webview_label != *only_label) continue;
        targets.emplace_back(id, listener.webview_label);
    }
    for (const auto& [id, label] : targets) m_deliver(label, delivery_script(id, event, payload));
}

bool EventBus::invoke(App& app, Invocation& call) {
    (void)app;
    const auto& args = call.args;
    const auto event_name = [&]() -> std::optional<std::string> {
        const auto found = args.find("event");
        if (found == args.end() || !found->is_string()) return std::nullopt;
        auto name = found->get<std::string>();
        if (!is_valid_event_name(name)) return std::nullopt;
        return name;
    };
    // A missing payload becomes JSON null for every command.
    const auto payload = args.value("payload", nlohmann::json());

    if (call.command == "listen") {
        const auto event = event_name();
        if (!event) {
            call.respond.reject("invalid event name");
            return true;
        }
        const auto id = m_next_id++;
        m_listeners.emplace(id, Listener{call.webview_label, *event});
        call.respond.resolve(id);
        return true;
    }
    if (call.command == "unlisten") {
        const auto found = args.find("eventId");
        if (found == args.end() || !found->is_number_unsigned()) {
            call.respond.reject("invalid listener id");
            return true;
        }
        // A page may remove only its own web view's listeners.
        const auto listener = m_listeners.find(found->get<std::uint64_t>());
        // An unknown id, or an id that belongs to another web view, is ignored, and the call still
        // resolves with null.
        if (listener != m_listeners.end() && listener->second.webview_label == call.webview_label) {
            m_listeners.erase(listener);
        }
        call.respond.resolve(nullptr);
        return true;
    }
    if (call.command == "emit") {
        const auto event = event_name();
        if (!event) {
            call.respond.reject("invalid event name");
            return true;
        }
        emit(*event, payload, nullptr);
        call.respond.resolve(nullptr);
        return true;
    }
    if (call.command == "emit_to") {
        const auto event = event_name();
        const auto target = args.find("target");
        std::optional<std::string> label;
        // The target may be a label text or an object carrying a text "label"; any other form
        // leaves no label and is refused.
        if (target != args.end() && target->is_string()) label = target->get<std::string>();
        if (target != args.end() && target->is_object() && target->contains("label") &&
            (*target)["label"].is_string()) {
            label = (*target)["label"].get<std::string>();
        }
        if (!event || !label) {
            // A bad event name is reported ahead of a bad target.
            call.respond.reject(!event ? "invalid event name" : "invalid target");
            return true;
        }
        emit(*event, payload, &*label);
        call.respond.resolve(nullptr);
        return true;
    }
    return false;
}

}  // namespace lanternwell::host
