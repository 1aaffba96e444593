#include "platform/linux/signin/oauth_flow.hpp"

#include <exception>
#include <memory>
#include <optional>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "base/slot_counter.hpp"
#include "host/signin/oauth_id_token.hpp"
#include "host/signin/oauth_pkce.hpp"
#include "host/signin/oauth_record.hpp"
#include "platform/linux/signin/oauth_glib.hpp"
#include "platform/linux/signin/oauth_http.hpp"

namespace lanternwell::platform::oauth {

// The portable pieces of the sign-in: PKCE, the identity-token checks, the result record.
using namespace host::oauth;

namespace {

// After the flow has ended, the browser's held request gets this long to receive its page.
constexpr guint LINGER_SECONDS = 10;

constexpr std::string_view HTML_TYPE = "text/html; charset=utf-8";

std::string plain_page(std::string_view heading, std::string_view text) {
    return "<html><body style='font-family:sans-serif;text-align:center;padding-top:80px'><h2>" +
           std::string(heading) + "</h2><p>" + std::string(text) + "</p></body></html>";
}

void answer_browser(SoupServerMessage* message, guint status, const std::string& html) {
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, HTML_TYPE.data(), SOUP_MEMORY_COPY, html.data(), html.size());
}

std::string query_value(GHashTable* query, const char* key) {
    if (!query) return {};
    const auto* value = static_cast<const char*>(g_hash_table_lookup(query, key));
    return value ? value : "";
}

bool has_query_value(GHashTable* query, const char* key) {
    return query && g_hash_table_contains(query, key);
}

SlotCounter& sign_ins_in_flight() {
    static SlotCounter counter(MAX_SIGN_INS_IN_FLIGHT);
    return counter;
}

// One sign-in, living on its worker thread. It is held by a shared pointer so that a provider reply arriving
// after the flow is gone finds it expired instead of touching freed memory.
class SignInFlow : public std::enable_shared_from_this<SignInFlow> {
public:
    SignInFlow(SignInRequest request, ProviderEndpoints endpoints, Responder respond, SlotCounter::Slot slot,
               GMainContext* context)
        : m_request(std::move(request)),
          m_endpoints(std::move(endpoints)),
          m_respond(std::move(respond)),
          m_slot(std::move(slot)),
          m_context(context),
          m_loop(g_main_loop_new(context, FALSE)),
          m_cancellable(g_cancellable_new()) {}

    SignInFlow(const SignInFlow&) = delete;
    SignInFlow& operator=(const SignInFlow&) = delete;

    ~SignInFlow() {
        answer_page();
        g_cancellable_cancel(m_cancellable.get());
        drop_source(m_timeout);
        drop_source(m_linger);
        if (m_held && m_finished_handler) g_signal_handler_disconnect(m_held.get(), m_finished_handler);
        if (m_server) soup_server_disconnect(m_server.get());
    }

    // Listens, opens the browser and arms the timeout; a failure answers the page call at once.
    bool start() {
        auto prepared = prepare();
        if (!prepared) {
            m_finished = true;
            m_slot.release();
            m_respond.reject(prepared.error().message);
            return false;
        }
        return true;
    }

    void run() { g_main_loop_run(m_loop.get()); }

private:
    Result<void> prepare() {
        auto verifier = random_token();
        auto state = random_token();
        auto nonce = random_token();
        // Report the first value the random source could not give; the others may well have succeeded.
        for (const auto* token : {&verifier, &state, &nonce}) {
            if (!*token) return fail("Sign-in failed: " + token->error().message);
        }
        m_verifier = std::move(*verifier);
        m_state = std::move(*state);
        m_nonce = std::move(*nonce);

        m_session.reset(new_provider_session());
        m_server.reset(soup_server_new(nullptr, nullptr));
        soup_server_add_handler(m_server.get(), nullptr, &SignInFlow::on_request, this, nullptr);
        GError* raw_error = nullptr;
        if (!soup_server_listen_local(m_server.get(), m_request.port, SOUP_SERVER_LISTEN_IPV4_ONLY, &raw_error)) {
            GErrorPtr error(raw_error);
            return fail("Sign-in failed: could not listen on the loopback address: " + error_text(error.get()));
        }
        GSList* uris = soup_server_get_uris(m_server.get());
        const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        if (port <= 0) return fail("Sign-in failed: the loopback listener has no port");
        m_redirect_uri = "http://127.0.0.1:" + std::to_string(port) + m_request.redirect_path;

        const std::string url = authorization_url();
        raw_error = nullptr;
        if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error)) {
            GErrorPtr error(raw_error);
            return fail("Sign-in failed: could not open the system browser: " + error_text(error.get()));
        }
        m_timeout.reset(g_timeout_source_new_seconds(static_cast<guint>(SIGN_IN_TIMEOUT.count())));
        g_source_set_callback(m_timeout.get(), &SignInFlow::on_timeout, this, nullptr);
        g_source_attach(m_timeout.get(), m_context);
        return {};
    }

    std::string authorization_url() const {
        std::string scope;
        for (const auto& entry : m_request.scopes) scope += (scope.empty() ? "" : " ") + entry;
        FormFields fields{{"response_type", "code"},
                          {"client_id", m_request.client_id},
                          {"redirect_uri", m_redirect_uri},
                          {"scope", scope},
                          {"state", m_state},
                          {"code_challenge", s256_challenge(m_verifier)},
                          {"code_challenge_method", "S256"},
                          {"nonce", m_nonce}};
        if (m_request.hosted_domain) fields.emplace_back("hd", *m_request.hosted_domain);
        if (m_request.login_hint) fields.emplace_back("login_hint", *m_request.login_hint);
        std::string url = m_endpoints.authorization;
        char separator = url.find('?') == std::string::npos ? '?' : '&';
        for (const auto& [key, value] : fields) {
            url += separator + uri_escape(key) + '=' + uri_escape(value);
            separator = '&';
        }
        return url;
    }

    static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                           gpointer self) {
        try {
            static_cast<SignInFlow*>(self)->handle(message, path ? path : "", query);
        } catch (const std::exception&) {
            // Nothing may unwind into libsoup; the browser gets an error page and the timeout still applies.
            answer_browser(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, "");
        }
    }

    void handle(SoupServerMessage* message, std::string_view path, GHashTable* query) {
        if (m_finished) {
            answer_browser(message, SOUP_STATUS_GONE,
                           plain_page("This sign-in has ended", "You can close this window and return to the app."));
            return;
        }
        if (path != m_request.redirect_path) {
            answer_browser(message, SOUP_STATUS_NOT_FOUND, plain_page("Not found", "There is nothing here."));
            return;
        }
        // Only a redirect that carries this sign-in's state can end it; anything else (another page, a forged
        // or stale redirect) is refused and the real one is still awaited.
        if (!has_query_value(query, "state") || query_value(query, "state") != m_state) {
            answer_browser(message, SOUP_STATUS_BAD_REQUEST,
                           plain_page("Sign-in request not recognised",
                                      "This address does not belong to the sign-in in progress."));
            return;
        }
        if (m_exchanging) {
            answer_browser(message, SOUP_STATUS_CONFLICT,
                           plain_page("Sign-in in progress", "Please return to the app."));
            return;
        }
        if (has_query_value(query, "error")) {
            std::string reason = query_value(query, "error");
            if (const auto description = query_value(query, "error_description"); !description.empty()) {
                reason += " (" + description + ")";
            }
            hold(message);
            finish(fail("Sign-in failed at the provider: " + reason));
            return;
        }
        const std::string code = query_value(query, "code");
        if (code.empty()) {
            hold(message);
            finish(fail("Sign-in failed: the provider's redirect carried no authorization code"));
            return;
        }
        m_exchanging = true;
        hold(message);
        exchange(code);
    }

    // Keeps the browser's request open until the outcome is known, so its page tells the truth.
    void hold(SoupServerMessage* message) {
        m_held.reset(SOUP_SERVER_MESSAGE(g_object_ref(message)));
        soup_server_message_pause(message);
    }

    void exchange(const std::string& code) {
        const FormFields fields{{"grant_type", "authorization_code"}, {"code", code},
                                {"redirect_uri", m_redirect_uri},    {"client_id", m_request.client_id},
                                {"client_secret", m_request.client_secret}, {"code_verifier", m_verifier}};
        std::weak_ptr<SignInFlow> weak = weak_from_this();
        post_form(m_session.get(), m_cancellable.get(), m_endpoints.token, fields,
                  [weak](Result<nlohmann::json> answer) {
                      if (const auto flow = weak.lock()) flow->on_token_answer(std::move(answer));
                  });
    }

    void on_token_answer(Result<nlohmann::json> answer) {
        if (!answer) {
            finish(fail("Sign-in failed at the provider's token endpoint: " + answer.error().message));
            return;
        }
        auto record = token_record(*answer, m_request.scopes, std::nullopt);
        if (!record) {
            finish(fail("Sign-in failed: " + record.error().message));
            return;
        }
        if (const auto& id_token = (*record)["idToken"]; id_token.is_string()) {
            const auto checked = check_id_token(id_token.get_ref<const std::string&>(),
                                                {m_nonce, m_request.client_id, m_endpoints.issuer});
            if (!checked) {
                finish(fail("Sign-in refused: " + checked.error().message));
                return;
            }
        }
        finish(std::move(*record));
    }

    // Ends the flow. The browser's held request gets its page first and the page call is answered once that
    // page has gone out, so the learner sees the outcome in the browser by the time the app acts on it.
    void finish(Result<nlohmann::json> outcome) {
        if (m_finished) return;
        m_finished = true;
        drop_source(m_timeout);
        const bool ok = outcome.has_value();
        m_outcome = std::move(outcome);
        if (!m_held) {
            answer_page();
            return;
        }
        answer_browser(m_held.get(), ok ? SOUP_STATUS_OK : SOUP_STATUS_BAD_REQUEST,
                       ok ? m_request.success_html
                          : plain_page("Sign-in failed", "Please return to the app and try again."));
        m_finished_handler = g_signal_connect(m_held.get(), "finished", G_CALLBACK(&SignInFlow::on_browser_done), this);
        soup_server_message_unpause(m_held.get());
        m_linger.reset(g_timeout_source_new_seconds(LINGER_SECONDS));
        g_source_set_callback(m_linger.get(), &SignInFlow::on_linger_over, this, nullptr);
        g_source_attach(m_linger.get(), m_context);
    }

    // Answers the page call with the outcome, once, and lets the worker end.
    void answer_page() {
        if (m_outcome) {
            // The page may start another sign-in as soon as it has this answer; what is left of this one is
            // gone moments later, when the worker's loop ends.
            m_slot.release();
            if (*m_outcome) {
                m_respond.resolve(std::move(**m_outcome));
            } else {
                m_respond.reject(m_outcome->error().message);
            }
            m_outcome.reset();
        }
        g_main_loop_quit(m_loop.get());
    }

    static gboolean on_timeout(gpointer self) {
        auto* flow = static_cast<SignInFlow*>(self);
        try {
            flow->finish(fail("Sign-in timed out: the browser did not come back within " +
                              std::to_string(SIGN_IN_TIMEOUT.count() / 60) + " minutes"));
        } catch (const std::exception&) {
            flow->answer_page();
        }
        return G_SOURCE_REMOVE;
    }

    static void on_browser_done(SoupServerMessage*, gpointer self) { static_cast<SignInFlow*>(self)->answer_page(); }

    static gboolean on_linger_over(gpointer self) {
        static_cast<SignInFlow*>(self)->answer_page();
        return G_SOURCE_CONTINUE;
    }

    static void drop_source(GSourcePtr& source) {
        if (!source) return;
        g_source_destroy(source.get());
        source.reset();
    }

    SignInRequest m_request;
    ProviderEndpoints m_endpoints;
    Responder m_respond;
    SlotCounter::Slot m_slot;
    GMainContext* m_context;
    GMainLoopPtr m_loop;
    GObjectPtr<GCancellable> m_cancellable;
    GObjectPtr<SoupSession> m_session;
    GObjectPtr<SoupServer> m_server;
    GObjectPtr<SoupServerMessage> m_held;
    gulong m_finished_handler = 0;
    std::optional<Result<nlohmann::json>> m_outcome;
    GSourcePtr m_timeout;
    GSourcePtr m_linger;
    std::string m_verifier;
    std::string m_state;
    std::string m_nonce;
    std::string m_redirect_uri;
    bool m_exchanging = false;
    bool m_finished = false;
};

}  // namespace

void start_sign_in(SignInRequest request, ProviderEndpoints endpoints, Responder respond) {
    auto slot = sign_ins_in_flight().take();
    if (!slot) {
        respond.reject("Sign-in refused: " + std::to_string(MAX_SIGN_INS_IN_FLIGHT) +
                       " sign-ins are already waiting for the browser; finish or close one of them first");
        return;
    }
    // The worker's body is copied into a std::function, so the place travels in a shared holder; the flow takes
    // it over, and it is given back also when the worker never starts.
    auto held = std::make_shared<SlotCounter::Slot>(std::move(*slot));
    auto started = run_on_worker([request = std::move(request), endpoints = std::move(endpoints), respond,
                                  held](GMainContext* context) mutable {
        auto flow = std::make_shared<SignInFlow>(std::move(request), std::move(endpoints), respond,
                                                 std::move(*held), context);
        if (flow->start()) flow->run();
    });
    if (!started) {
        held->release();
        respond.reject("Sign-in failed: " + started.error().message);
    }
}

}  // namespace lanternwell::platform::oauth
