/*
 * Runs the provider calls of a sign-in over libsoup: a session with a fixed timeout, HTML-form
 * POSTs whose JSON answers come back through a callback, and a detached worker thread with a main
 * context of its own on which these run. post_form heap-allocates a PendingPost that holds the
 * message and the reply and hands it to libsoup as user data. on_post_done takes that PendingPost
 * back and answers with a failure text for a transport failure, over-deep JSON, a status outside
 * 2xx or a body that does not parse, and otherwise with the parsed body.
 */
#include "platform/linux/signin/oauth_http.hpp"

#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "base/json_depth.hpp"
#include "platform/linux/signin/oauth_glib.hpp"

namespace lanternwell::platform::oauth {
namespace {

// Used both as the I/O timeout and as the idle timeout of the session.
constexpr guint PROVIDER_TIMEOUT_SECONDS = 30;

// Lives on the heap from post_form until on_post_done takes it back; the message reference lets
// the callback read the HTTP status.
struct PendingPost {
    GObjectPtr<SoupMessage> message;
    FormReply reply;
};

// Only string values are used. For example, status 400 with
// {"error":"invalid_grant","error_description":"expired"} gives "HTTP 400: invalid_grant
// (expired)", and a body that is not an object gives just "HTTP 400".
std::string provider_refusal(guint status, const nlohmann::json& body) {
    std::string text = "HTTP " + std::to_string(status);
    if (body.is_object()) {
        if (const auto error = body.find("error"); error != body.end() && error->is_string()) {
            text += ": " + error->get<std::string>();
        }
        const auto description = body.find("error_description");
        if (description != body.end() && description->is_string()) {
            text += " (" + description->get<std::string>() + ")";
        }
    }
    return text;
}

void on_post_done(GObject* source, GAsyncResult* result, gpointer data) {
    // Owning the PendingPost here frees it and its message reference on every return path, thrown
    // exceptions included.
    std::unique_ptr<PendingPost> pending(static_cast<PendingPost*>(data));
    try {
        GError* raw_error = nullptr;
        GBytes* raw_bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &raw_error);
        GErrorPtr error(raw_error);
        std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(raw_bytes, &g_bytes_unref);
        // No bytes means the transfer itself failed (unreachable host, timeout or cancellation),
        // and the error says why.
        if (!bytes) {
            pending->reply(fail("could not reach the provider: " + error_text(error.get())));
            return;
        }
        gsize size = 0;
        const auto* data_start = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        // An empty GBytes may yield a null data pointer, so an empty view is used instead.
        const std::string_view text(data_start ? data_start : "", size);
        // The answer ends up in the page's answer, which is copied and serialized recursively.
        if (json_nesting_exceeds(text)) {
            pending->reply(fail(std::string("the provider's answer is ") + std::string(JSON_TOO_DEEP_MESSAGE)));
            return;
        }
        // An empty body becomes JSON null. Parsing with exceptions off yields a discarded value
        // for bad JSON instead of throwing.
        nlohmann::json body = text.empty() ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
        const guint status = soup_message_get_status(pending->message.get());
        // The status is checked before the parse result, so an error page that is not JSON still
        // reports its HTTP status.
        if (status < 200 || status >= 300) {
            pending->reply(fail("the provider refused the request: " + provider_refusal(status, body)));
            return;
        }
        if (body.is_discarded()) {
            pending->reply(fail("the provider's answer is not JSON"));
            return;
        }
        pending->reply(std::move(body));
    } catch (const std::exception&) {
        // Nothing may unwind into libsoup. The shell keeps no log, and the sign-in this reply served still ends by
        // its own timeout.
    }
}

}  // namespace

SoupSession* new_provider_session() {
    return soup_session_new_with_options("timeout", PROVIDER_TIMEOUT_SECONDS, "idle-timeout",
                                         PROVIDER_TIMEOUT_SECONDS, "user-agent", "Lanternwell-Desktop", nullptr);
}

void post_form(SoupSession* session, GCancellable* cancellable, const std::string& url, const FormFields& fields,
               FormReply reply) {
    // Pairs are joined in order as key=value with '&', both sides escaped; ("code", "a b") gives
    // "code=a%20b".
    std::string form;
    for (const auto& [key, value] : fields) {
        if (!form.empty()) form += '&';
        form += uri_escape(key) + '=' + uri_escape(value);
    }
    // The encoded form is handed over to the message, hence the copy; a URL that cannot be parsed
    // yields no message.
    SoupMessage* message = soup_message_new_from_encoded_form("POST", url.c_str(), g_strdup(form.c_str()));
    if (!message) {
        reply(fail("the provider address is not a valid URL: " + url));
        return;
    }
    soup_message_headers_replace(soup_message_get_request_headers(message), "Accept", "application/json");
    // The GObjectPtr takes the reference from soup_message_new_from_encoded_form; on_post_done
    // releases it when it frees the PendingPost.
    auto* pending = new PendingPost{GObjectPtr<SoupMessage>(message), std::move(reply)};
    soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, cancellable, on_post_done, pending);
}

// Only the thread's construction can throw std::system_error here; that is turned into a failure
// text instead of escaping.
Result<void> run_on_worker(std::function<void(GMainContext* context)> body) {
    try {
        std::thread([body = std::move(body)] {
            // The context belongs to the thread and is released when the lambda ends, after it has
            // been popped.
            const GMainContextPtr owned(g_main_context_new());
            GMainContext* context = owned.get();
            // Making it the thread default is what ties the sessions, servers and async callbacks
            // that body creates to this thread's context.
            g_main_context_push_thread_default(context);
            try {
                body(context);
            } catch (const std::exception&) {
                // An exception must not end the process from a detached thread. The bodies answer their page
                // call on every path of their own; this only keeps an unforeseen failure contained.
            }
            // A non-blocking drain: it dispatches whatever is already due, such as completions of
            // cancelled requests, so that they can free what they hold before the context goes.
            while (g_main_context_iteration(context, FALSE)) {
            }
            g_main_context_pop_thread_default(context);
        }).detach();
    } catch (const std::system_error& e) {
        return fail(std::string("could not start a sign-in worker: ") + e.what());
    }
    return {};
}

}  // namespace lanternwell::platform::oauth
