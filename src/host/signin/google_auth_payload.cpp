/*
 * Checks the arguments of the three sign-in service calls and turns them into typed requests.
 * Every parser first unwraps the "payload" object, then reads members through helpers that tell an
 * absent member from a malformed one. It returns the first error met in reading order, so a page
 * sees one message at a time. Only sign-in takes a redirect address, and from it keeps just the
 * port and path of an http address on 127.0.0.1.
 */
#include "host/signin/google_auth_payload.hpp"

#include "web/url.hpp"

namespace lanternwell::host::google_auth {
namespace {

// The page the browser shows when the page asked for none of its own.
constexpr std::string_view DEFAULT_SUCCESS_HTML =
    "<html><body style='font-family:sans-serif;text-align:center;padding-top:80px'><h2>Signed in</h2>"
    "<p>You can close this window and return to the app.</p></body></html>";

// The returned pointer refers into args, so args must outlive its use.
Result<const nlohmann::json*> payload_of(const nlohmann::json& args) {
    if (!args.is_object()) return fail("The sign-in arguments must be an object");
    const auto payload = args.find("payload");
    if (payload == args.end() || !payload->is_object()) return fail("The sign-in arguments need a payload object");
    return &*payload;
}

// A text member: absent or null gives nothing, any other kind is an error.
Result<std::optional<std::string>> optional_text(const nlohmann::json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return std::optional<std::string>();
    // Any other kind, such as a number or a list, fails with a message naming the member.
    if (!found->is_string()) return fail(std::string("The sign-in payload's ") + key + " must be a text");
    return std::optional<std::string>(found->get<std::string>());
}

// An empty text counts as missing: "clientId": "" fails with the caller's message, while a number
// there fails with the type message.
Result<std::string> required_text(const nlohmann::json& payload, const char* key, const std::string& missing) {
    auto value = optional_text(payload, key);
    if (!value) return std::unexpected(value.error());
    if (!*value || (*value)->empty()) return fail(missing);
    return **value;
}

// Absent or null scopes give an empty list. One bad entry fails the whole list, so ["openid", ""]
// is refused. With required set, an empty list is refused as well.
Result<std::vector<std::string>> scope_list(const nlohmann::json& payload, bool required) {
    const auto found = payload.find("scopes");
    std::vector<std::string> scopes;
    if (found != payload.end() && !found->is_null()) {
        if (!found->is_array()) return fail("The sign-in payload's scopes must be a list of texts");
        for (const auto& entry : *found) {
            if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) {
                return fail("The sign-in payload's scopes must be a list of texts");
            }
            scopes.push_back(entry.get<std::string>());
        }
    }
    if (required && scopes.empty()) return fail("At least one scope is required");
    return scopes;
}

// Only a loopback address of our own may take the browser's redirect: anything else would send the
// authorization code away from this machine.
Result<void> apply_redirect_uri(const std::string& text, oauth::SignInRequest& request) {
    const auto uri = web::Url::parse(text);
    if (!uri) return fail("The sign-in payload's redirectUri is not a valid address");
    const bool plain = !uri->query() && !uri->fragment() && uri->username().empty() && uri->password().empty();
    if (uri->scheme() != "http" || uri->hostname() != "127.0.0.1" || !plain) {
        return fail("The sign-in payload's redirectUri must be a plain http address on 127.0.0.1");
    }
    request.port = uri->port_number().value_or(0);
    request.redirect_path = uri->pathname().empty() ? "/" : uri->pathname();
    return {};
}

}  // namespace

Result<oauth::SignInRequest> parse_sign_in(const nlohmann::json& args) {
    auto payload = payload_of(args);
    if (!payload) return std::unexpected(payload.error());
    const nlohmann::json& p = **payload;
    oauth::SignInRequest request;

    // Required members are checked in a fixed order (client id, secret, scopes), so a payload
    // missing all three reports only the client id.
    auto client_id = required_text(p, "clientId", "Client ID is required");
    if (!client_id) return std::unexpected(client_id.error());
    request.client_id = std::move(*client_id);
    auto secret = required_text(p, "clientSecret", "Client secret is required for desktop authentication");
    if (!secret) return std::unexpected(secret.error());
    request.client_secret = std::move(*secret);
    auto scopes = scope_list(p, true);
    if (!scopes) return std::unexpected(scopes.error());
    request.scopes = std::move(*scopes);

    auto success = optional_text(p, "successHtmlResponse");
    if (!success) return std::unexpected(success.error());
    // An absent or null successHtmlResponse falls back to the built-in page.
    request.success_html = success->value_or(std::string(DEFAULT_SUCCESS_HTML));
    auto hosted_domain = optional_text(p, "hostedDomain");
    auto login_hint = optional_text(p, "loginHint");
    auto redirect = optional_text(p, "redirectUri");
    // There is one flow, the authorization code with PKCE, so flowType only has to be a text when given.
    auto flow_type = optional_text(p, "flowType");
    // All four optional members are read before any is checked; the first malformed one in this
    // order decides the error.
    for (const auto* checked : {&hosted_domain, &login_hint, &redirect, &flow_type}) {
        if (!*checked) return std::unexpected(checked->error());
    }
    request.hosted_domain = std::move(*hosted_domain);
    request.login_hint = std::move(*login_hint);
    // Without a redirect address the request's port and path keep SignInRequest's defaults.
    if (*redirect) {
        if (auto applied = apply_redirect_uri(**redirect, request); !applied) {
            return std::unexpected(applied.error());
        }
    }
    return request;
}

Result<RefreshRequest> parse_refresh(const nlohmann::json& args) {
    auto payload = payload_of(args);
    if (!payload) return std::unexpected(payload.error());
    const nlohmann::json& p = **payload;
    RefreshRequest request;
    auto client_id = required_text(p, "clientId", "Client ID is required");
    if (!client_id) return std::unexpected(client_id.error());
    auto secret = required_text(p, "clientSecret", "Client secret is required for desktop authentication");
    if (!secret) return std::unexpected(secret.error());
    auto token = required_text(p, "refreshToken", "A refresh token is required");
    if (!token) return std::unexpected(token.error());
    // Scopes are optional here, so an empty or absent list is accepted.
    auto scopes = scope_list(p, false);
    if (!scopes) return std::unexpected(scopes.error());
    return RefreshRequest{std::move(*client_id), std::move(*secret), std::move(*token), std::move(*scopes)};
}

Result<std::string> parse_sign_out(const nlohmann::json& args) {
    auto payload = payload_of(args);
    if (!payload) return std::unexpected(payload.error());
    // The result is the token text itself; an empty token is refused.
    return required_text(**payload, "token", "A token to revoke is required");
}

}  // namespace lanternwell::host::google_auth
