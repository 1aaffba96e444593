// The native end of the page-to-native bridge. The relay in the isolated world sends {url, body}: the address
// of the calling document as that world reads it, and the page's own call text. The answer is always a JSON
// text {ok, value}, so that the relay never depends on how the engine shapes a rejection.
#include "platform/linux/window/bridge.hpp"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_depth.hpp"
#include "host/bridge_request.hpp"
#include "platform/linux/common/dispatch.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/window/application.hpp"

namespace lanternwell::platform::gtk {
namespace {

using host::MAX_CALL_BYTES;

struct BridgeTarget {
    GtkApp* app;
    std::string window_label;
    std::string webview_label;
};

using ReplyPtr = GlibHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// The references of reply and context pass to whoever delivers the answer.
struct Answer {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string text;
};

gboolean deliver_answer(gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    const ReplyPtr reply(answer->reply);
    const GObjectPtr<JSCContext> context(answer->context);
    const GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), answer->text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
    return G_SOURCE_REMOVE;
}

// One pending reply. Whoever answers first hands it to the main thread; a reply that nobody answered is
// settled when its last holder goes, so that the page's promise never hangs.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(JSC_CONTEXT(g_object_ref(context))) {}
    ~PendingReply() { send(false, nlohmann::json("the command ended without an answer")); }

    void send(bool ok, const nlohmann::json& value) {
        auto* reply = m_reply.exchange(nullptr);
        if (!reply) return;
        const nlohmann::json message = {{"ok", ok}, {"value", value}};
        auto* answer =
            new Answer{reply, m_context, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
        // GTK and WebKit objects are touched on the main thread only; on it this runs at once.
        g_main_context_invoke(nullptr, &deliver_answer, answer);
    }

private:
    std::atomic<WebKitScriptMessageReply*> m_reply;
    JSCContext* m_context;  // handed on with the answer
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    const auto* target = static_cast<const BridgeTarget*>(data);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    Responder respond([pending](bool ok, nlohmann::json answer) { pending->send(ok, answer); });

    if (!jsc_value_is_string(value)) {
        respond.reject("invalid call: not a text");
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    // The relay's envelope adds the address and JSON escapes to the body; a text far beyond the body's limit is
    // refused before it is parsed at all.
    if (std::strlen(text.get()) > 2 * MAX_CALL_BYTES + 64 * 1024) {
        respond.reject("invalid call: larger than 1 MiB");
        return TRUE;
    }
    if (json_nesting_exceeds(text.get())) {
        respond.reject("invalid call: " + std::string(JSON_TOO_DEEP_MESSAGE));
        return TRUE;
    }
    const auto message = nlohmann::json::parse(text.get(), nullptr, false);
    if (!message.is_object() || !message.contains("url") || !message["url"].is_string() ||
        !message.contains("body") || !message["body"].is_string()) {
        respond.reject("invalid call: malformed relay message");
        return TRUE;
    }
    const auto url = message["url"].get<std::string>();
    const auto body = message["body"].get<std::string>();
    run_guarded([&] {
        target->app->router().route(*target->app, target->window_label, target->webview_label, url, body, respond);
    });
    return TRUE;
}

}  // namespace

void connect_bridge(WebKitUserContentManager* content, GtkApp& app, std::string window_label,
                    std::string webview_label) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, BRIDGE_HANDLER, BRIDGE_WORLD);
    const std::string signal = std::string("script-message-with-reply-received::") + BRIDGE_HANDLER;
    auto* target = new BridgeTarget{&app, std::move(window_label), std::move(webview_label)};
    g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), target,
                          [](gpointer d, GClosure*) { delete static_cast<BridgeTarget*>(d); }, GConnectFlags{});
}

}  // namespace lanternwell::platform::gtk
