// The sign-in service: the plugin "google-auth" with its commands sign_in, refresh_token and sign_out. Every
// command answers from a worker thread; the main thread only reads the payload.
#include <memory>
#include <string_view>

#include <libsoup/soup.h>

#include "host/signin/google_auth_payload.hpp"
#include "host/signin/oauth_record.hpp"
#include "lanternwell/build_settings.hpp"
#include "platform/linux/signin/oauth_flow.hpp"
#include "platform/linux/signin/oauth_glib.hpp"
#include "platform/linux/signin/oauth_http.hpp"
#include "platform/plugins.hpp"

namespace lanternwell::platform {
namespace {

// One POST to a provider endpoint on a worker thread of its own; `answer` turns the provider's JSON into the
// page's result (or its rejection text), and runs on that worker.
void post_on_worker(std::string url, oauth::FormFields fields, Responder respond,
                    std::function<void(const Responder&, Result<nlohmann::json>)> answer) {
    // The lambda is handed a GMainContext for its worker; a session and a loop on that context are
    // made per call and freed when the lambda returns.
    auto started = oauth::run_on_worker([url = std::move(url), fields = std::move(fields), respond,
                                         answer = std::move(answer)](GMainContext* context) {
        oauth::GObjectPtr<SoupSession> session(oauth::new_provider_session());
        const oauth::GMainLoopPtr owned_loop(g_main_loop_new(context, FALSE));
        GMainLoop* loop = owned_loop.get();
        // A bad address answers at once, before the loop would run; the flag keeps it from waiting then.
        bool answered = false;
        // The callback captures the locals by reference, which holds because the lambda does not
        // return before the callback has run, either at once or from the loop.
        oauth::post_form(session.get(), nullptr, url, fields, [&](Result<nlohmann::json> reply) {
            answer(respond, std::move(reply));
            answered = true;
            // Quitting ends g_main_loop_run, the lambda returns, and the worker's session and loop
            // are freed.
            g_main_loop_quit(loop);
        });
        if (!answered) g_main_loop_run(loop);
    });
    // If no worker could start, the page is rejected here on the calling thread, so the call still
    // gets an answer.
    if (!started) respond.reject(started.error().message);
}

void refresh(const host::google_auth::RefreshRequest& request, Responder respond) {
    // A standard OAuth refresh-token grant, posted as form fields to the token endpoint.
    oauth::FormFields fields{{"grant_type", "refresh_token"},
                             {"refresh_token", request.refresh_token},
                             {"client_id", request.client_id},
                             {"client_secret", request.client_secret}};
    post_on_worker(std::string(build::TOKEN_ENDPOINT), std::move(fields), std::move(respond),
                   [request](const Responder& responder, Result<nlohmann::json> reply) {
                       if (!reply) {
                           responder.reject("Token refresh failed at the provider: " + reply.error().message);
                           return;
                       }
                       // The record is built from the reply together with the request's scopes and
                       // the refresh token that was sent.
                       auto record = host::oauth::token_record(*reply, request.scopes, request.refresh_token);
                       if (!record) {
                           responder.reject("Token refresh failed: " + record.error().message);
                           return;
                       }
                       responder.resolve(std::move(*record));
                   });
}

void sign_out(const std::string& token, Responder respond) {
    // Any successful reply resolves with null; the reply body is not read.
    post_on_worker(std::string(build::REVOKE_ENDPOINT), {{"token", token}}, std::move(respond),
                   [](const Responder& responder, Result<nlohmann::json> reply) {
                       if (!reply) {
                           responder.reject("Sign-out failed at the provider: " + reply.error().message);
                           return;
                       }
                       responder.resolve(nullptr);
                   });
}

class GoogleAuthPlugin final : public Plugin {
public:
    std::string_view name() const override { return "google-auth"; }

    // Each known command is answered, at once on bad arguments or later from a worker, and returns
    // true; false leaves any other command unhandled.
    bool invoke(App& app, Invocation& call) override {
        (void)app;
        if (call.command == "sign_in") {
            auto request = host::google_auth::parse_sign_in(call.args);
            if (!request) {
                call.respond.reject(request.error().message);
            } else {
                // The endpoints come from the build settings; the sign-in flow answers
                // call.respond itself once it ends.
                oauth::start_sign_in(std::move(*request),
                                     {std::string(build::AUTH_ENDPOINT), std::string(build::TOKEN_ENDPOINT),
                                      std::string(build::ISSUER)},
                                     call.respond);
            }
            return true;
        }
        if (call.command == "refresh_token") {
            auto request = host::google_auth::parse_refresh(call.args);
            if (!request) {
                call.respond.reject(request.error().message);
            } else {
                refresh(*request, call.respond);
            }
            return true;
        }
        if (call.command == "sign_out") {
            auto token = host::google_auth::parse_sign_out(call.args);
            if (!token) {
                call.respond.reject(token.error().message);
            } else {
                sign_out(*token, call.respond);
            }
            return true;
        }
        return false;
    }
};

}  // namespace

// Each call makes a fresh plugin, which keeps no state between commands.
std::unique_ptr<Plugin> make_google_auth_plugin() { return std::make_unique<GoogleAuthPlugin>(); }

}  // namespace lanternwell::platform
