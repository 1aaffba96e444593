/*
 * Tests how the sign-in, refresh and sign-out arguments sent through the bridge are read into
 * typed requests. sign_in_args starts from a valid sign-in payload and applies per-test changes,
 * where null removes a key. Each parser either returns its request or an error whose message text
 * is checked exactly. The sign-in tests cover field defaults, each required field, scope typing,
 * and the strict loopback rule for redirect addresses.
 */
#include "host/signin/google_auth_payload.hpp"

#include <gtest/gtest.h>

namespace lanternwell::host::google_auth {
namespace {

// A null value in changes removes that key, and any other value replaces or adds it; the result is
// wrapped under "payload".
nlohmann::json sign_in_args(nlohmann::json changes) {
    nlohmann::json payload = {{"clientId", "client.apps"},
                              {"clientSecret", "s"},
                              {"scopes", {"openid", "email", "profile"}},
                              {"successHtmlResponse", "<p>ok</p>"}};
    for (auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            payload.erase(key);
        } else {
            payload[key] = value;
        }
    }
    return {{"payload", payload}};
}

TEST(SignInPayload, ReadsWhatTheBridgeSends) {
    const auto request = parse_sign_in(sign_in_args({}));
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request->client_id, "client.apps");
    EXPECT_EQ(request->client_secret, "s");
    EXPECT_EQ(request->scopes, (std::vector<std::string>{"openid", "email", "profile"}));
    EXPECT_EQ(request->success_html, "<p>ok</p>");
    // Without redirectUri the path defaults to "/" and the port to 0.
    EXPECT_EQ(request->redirect_path, "/");
    EXPECT_EQ(request->port, 0u);
    // A missing success page falls back to a non-empty default.
    EXPECT_FALSE(parse_sign_in(sign_in_args({{"successHtmlResponse", nullptr}}))->success_html.empty());
}

TEST(SignInPayload, RefusesWithAClearText) {
    struct Case {
        nlohmann::json args;
        const char* message;
    };
    const Case cases[] = {
        {sign_in_args({{"clientSecret", nullptr}}), "Client secret is required for desktop authentication"},
        {sign_in_args({{"clientSecret", ""}}), "Client secret is required for desktop authentication"},
        {sign_in_args({{"clientId", nullptr}}), "Client ID is required"},
        {sign_in_args({{"scopes", nlohmann::json::array()}}), "At least one scope is required"},
        {sign_in_args({{"scopes", {"openid", 3}}}), "The sign-in payload's scopes must be a list of texts"},
        {nlohmann::json::object(), "The sign-in arguments need a payload object"},
        {sign_in_args({{"redirectUri", "https://evil.example/cb"}}),
         "The sign-in payload's redirectUri must be a plain http address on 127.0.0.1"},
        {sign_in_args({{"redirectUri", "http://127.0.0.1:5/cb?x=1"}}),
         "The sign-in payload's redirectUri must be a plain http address on 127.0.0.1"},
        {sign_in_args({{"redirectUri", "http://127.0.0.1:5/cb#top"}}),
         "The sign-in payload's redirectUri must be a plain http address on 127.0.0.1"},
        {sign_in_args({{"redirectUri", "http://user@127.0.0.1:5/cb"}}),
         "The sign-in payload's redirectUri must be a plain http address on 127.0.0.1"},
        {sign_in_args({{"redirectUri", "http://127.0.0.1.evil.example/cb"}}),
         "The sign-in payload's redirectUri must be a plain http address on 127.0.0.1"},
        {sign_in_args({{"redirectUri", "/cb"}}), "The sign-in payload's redirectUri is not a valid address"},
        {sign_in_args({{"redirectUri", "http://127.0.0.1:99999/cb"}}),
         "The sign-in payload's redirectUri is not a valid address"},
    };
    for (const auto& c : cases) {
        const auto request = parse_sign_in(c.args);
        ASSERT_FALSE(request) << c.args.dump();
        EXPECT_EQ(request.error().message, c.message) << c.args.dump();
    }
}

TEST(SignInPayload, TakesALoopbackRedirectAddress) {
    // The port and path are taken directly from the loopback address.
    const auto request = parse_sign_in(sign_in_args({{"redirectUri", "http://127.0.0.1:8765/callback"}}));
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request->redirect_path, "/callback");
    EXPECT_EQ(request->port, 8765u);

    // Without a port or path the listener takes any free port and the root path.
    const auto bare = parse_sign_in(sign_in_args({{"redirectUri", "http://127.0.0.1"}}));
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_EQ(bare->redirect_path, "/");
    EXPECT_EQ(bare->port, 0u);
}

TEST(RefreshAndSignOutPayloads, NeedTheirTokens) {
    const auto refresh = parse_refresh(
        {{"payload", {{"clientId", "c"}, {"clientSecret", "s"}, {"refreshToken", "r"}}}});
    ASSERT_TRUE(refresh) << refresh.error().message;
    EXPECT_EQ(refresh->refresh_token, "r");
    // The refresh case is identical to the accepted one above except that refreshToken is missing.
    EXPECT_EQ(parse_refresh({{"payload", {{"clientId", "c"}, {"clientSecret", "s"}}}}).error().message,
              "A refresh token is required");
    // Sign-out yields just the token text to revoke.
    EXPECT_EQ(*parse_sign_out({{"payload", {{"token", "t"}}}}), "t");
    EXPECT_EQ(parse_sign_out({{"payload", nlohmann::json::object()}}).error().message,
              "A token to revoke is required");
}

}  // namespace
}  // namespace lanternwell::host::google_auth
