// The native end of the bridge without a display: decoding of page calls, classification of their origin, and
// routing through the real access check of the built-in record to the services.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/built_in_context.hpp"
#include "host/bridge_request.hpp"
#include "host/call_router.hpp"
#include "host/page_scripts.hpp"
#include "stub_app.hpp"

namespace lanternwell::host {
namespace {

using namespace platform;

// The oversize case wraps MAX_CALL_BYTES characters in a string argument, so the JSON around it
// pushes the body past the limit. The unbalanced case of a million brackets is not valid JSON, yet
// the depth message is expected rather than "not JSON".
TEST(DecodeBridgeCall, RejectsEveryMalformedBodyWithAReason) {
    const struct {
        std::string body;
        std::string reason;
    } cases[] = {
        {"not json", "invalid call: not JSON"},
        {"[1,2]", "invalid call: not an object"},
        {R"({"args":{}})", "invalid call: cmd must be a string"},
        {R"({"cmd":42,"args":{}})", "invalid call: cmd must be a string"},
        {R"({"cmd":"plugin:app|name","args":[1]})", "invalid call: args must be an object"},
        {R"({"cmd":"plugin:app|name","args":"x"})", "invalid call: args must be an object"},
        {std::string(R"({"cmd":"x","args":{"a":")") + std::string(MAX_CALL_BYTES, 'a') + "\"}}",
         "invalid call: larger than 1 MiB"},
        // Deep payloads are refused before anything copies them, balanced or not, and within the size limit.
        {R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":)" + std::string(100'000, '[') +
             std::string(100'000, ']') + "}}",
         "invalid call: nested too deeply (more than 256 levels)"},
        {R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":)" + std::string(1'000'000, '['),
         "invalid call: nested too deeply (more than 256 levels)"},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_bridge_call(c.body);
        // Only the first 40 characters are printed, because some bodies are a million characters
        // long.
        ASSERT_FALSE(decoded.has_value()) << c.body.substr(0, 40);
        EXPECT_EQ(decoded.error().message, c.reason) << c.body.substr(0, 40);
    }
}

TEST(DecodeBridgeCall, TakesTheCommandAndArgumentsAndDefaultsMissingArguments) {
    const auto full = decode_bridge_call(R"({"cmd":"plugin:window|close","args":{"label":"main"}})");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->cmd, "plugin:window|close");
    EXPECT_EQ(full->args, nlohmann::json({{"label", "main"}}));
    const auto bare = decode_bridge_call(R"({"cmd":"plugin:app|name"})");
    ASSERT_TRUE(bare.has_value());
    // A body without "args" gets an empty object rather than null, so services can always index
    // it.
    EXPECT_TRUE(bare->args.is_object() && bare->args.empty());
    // The bound leaves room for far deeper values than any real call has.
    const auto deep = decode_bridge_call(R"({"cmd":"x","args":{"p":)" + std::string(250, '[') +
                                         std::string(250, ']') + "}}");
    // 250 nested arrays inside the two enclosing objects stay under the 256-level bound.
    ASSERT_TRUE(deep.has_value());
}

TEST(ClassifyOrigin, OnlyOurSchemeAndHostAreLocal) {
    // Our scheme is not a special one, so the browser keeps an empty path as it is: the bare origin is local.
    for (const auto* url : {"lwapp://localhost/", "lwapp://localhost/any/path?q#f", "lwapp://localhost",
                            "lwapp://localhost?q", "lwapp://localhost#f"}) {
        // Any path, query or fragment is allowed, provided the scheme is lwapp and the host is
        // exactly localhost with no port.
        EXPECT_TRUE(classify_origin(url).is_local) << url;
    }
    // The rejected cases are a longer host that starts with localhost, an explicit port, a
    // different host, https, our address hidden in a path, and the empty string.
    for (const auto* url : {"lwapp://localhost.evil.test/", "lwapp://localhost:8080/", "lwapp://localhostx",
                            "lwapp://other/", "https://localhost/", "https://lanternwell.example/lwapp://localhost/",
                            ""}) {
        const auto origin = classify_origin(url);
        EXPECT_FALSE(origin.is_local) << url;
        // A non-local origin still carries the page address unchanged, so the access check can
        // match it against patterns.
        EXPECT_EQ(origin.url, url);
    }
}

// A service "app" that answers "name" and records what reached it; "version" reads a string argument.
class RecordingService final : public Plugin {
public:
    // The router strips "plugin:app|" and hands the rest to the service whose name is "app".
    std::string_view name() const override { return "app"; }
    bool invoke(App&, Invocation& call) override {
        // A copy of every call that reaches the service is kept, so tests can prove an access
        // refusal never got this far.
        last = call;
        if (call.command == "name") {
            call.respond.resolve("Lanternwell");
            return true;
        }
        if (call.command == "version") {
            // at() and get<std::string> throw when "want" is missing or not a string; the router
            // is expected to turn that throw into an "invalid arguments: " rejection.
            call.respond.resolve(call.args.at("want").get<std::string>());
            return true;
        }
        // Returning false declines the command, which the router reports as "Command … not found".
        return false;
    }
    std::optional<Invocation> last;
};

struct RecordedAnswer {
    bool ok = false;
    nlohmann::json value;
    // Counts how many times the responder was called, so tests can demand exactly one answer.
    int count = 0;
};

class RouterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The built-in context is built once for the whole suite and shared through a static
        // pointer, which TearDownTestSuite deletes.
        record = new config::BuiltInContext(config::build_app_context(config::EmbeddedPageAssets::built_in(), host::page_api_scripts()));
    }
    static void TearDownTestSuite() {
        delete record;
        record = nullptr;
    }

    RouterTest()
        : router([](std::string_view c, std::string_view w, std::string_view v, const config::PageOrigin& o) {
              return record->authority.check(c, w, v, o);
          }) {
        // The router keeps only a pointer to service. Because router is declared after service, it
        // is destroyed first.
        router.add_handler(&service);
    }

    RecordedAnswer call(std::string_view page, std::string_view body, std::string_view window = "main") {
        RecordedAnswer answer;
        // The window label doubles as the webview label. The responder writes to the local answer
        // by reference, and the tests read it once route returns.
        router.route(app, window, window, page, body, Responder([&](bool ok, nlohmann::json value) {
                         answer.ok = ok;
                         answer.value = std::move(value);
                         ++answer.count;
                     }));
        return answer;
    }

    static config::BuiltInContext* record;
    StubApp app;
    RecordingService service;
    CallRouter router;
};

config::BuiltInContext* RouterTest::record = nullptr;

// COURSE is an https page of the app's site; LOCAL uses the app's own scheme and host.
constexpr std::string_view COURSE = "https://lanternwell.example/lesson/1";
constexpr std::string_view LOCAL = "lwapp://localhost/index.html";

TEST_F(RouterTest, AnAdmittedCallReachesItsServiceWithTheCallersFacts) {
    const auto answer = call(COURSE, R"({"cmd":"plugin:app|name","args":{"x":1}})");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "Lanternwell");
    ASSERT_TRUE(service.last.has_value());
    EXPECT_EQ(service.last->command, "name");
    EXPECT_EQ(service.last->args, nlohmann::json({{"x", 1}}));
    // The page address and the local flag come from origin classification, not from anything in
    // the body.
    EXPECT_EQ(service.last->page_url, COURSE);
    EXPECT_FALSE(service.last->local);
    EXPECT_TRUE(call(LOCAL, R"({"cmd":"plugin:app|name"})").ok);
    EXPECT_TRUE(service.last->local);
}

TEST_F(RouterTest, EveryOtherOutcomeRejectsOnceWithTheConfiguredText) {
    const struct {
        std::string_view page;
        std::string_view body;
        std::string_view window;
        std::string_view text;
    } cases[] = {
        // Refused before any service runs: another site, plain http, another window, an ungranted command.
        {"https://evil.test/", R"({"cmd":"plugin:app|name"})", "main", "Command plugin:app|name not allowed by ACL"},
        {"http://lanternwell.example/", R"({"cmd":"plugin:app|name"})", "main",
         "Command plugin:app|name not allowed by ACL"},
        {COURSE, R"({"cmd":"plugin:app|name"})", "other", "Command plugin:app|name not allowed by ACL"},
        {COURSE, R"({"cmd":"plugin:log|log"})", "main", "Command plugin:log|log not allowed by ACL"},
        {COURSE, R"({"cmd":"desktop_google_sign_in"})", "main", "Command desktop_google_sign_in not allowed by ACL"},
        // Passed, but nobody takes it.
        {LOCAL, R"({"cmd":"desktop_google_sign_in"})", "main", "Command desktop_google_sign_in not found"},
        {COURSE, R"({"cmd":"plugin:app|bundle_type"})", "main", "Command bundle_type not found"},
        {COURSE, R"({"cmd":"plugin:path|join"})", "main", "Command join not found"},
        {COURSE, R"({"cmd":"plugin:__channel__|fetch"})", "main", "Command fetch not found"},
        // A service that reads an argument of the wrong type.
        {COURSE, R"({"cmd":"plugin:app|version","args":{"want":3}})", "main", ""},
        {COURSE, "{", "main", "invalid call: not JSON"},
    };
    for (const auto& c : cases) {
        // Clearing the record before each case lets an access refusal be shown not to have reached
        // the service.
        service.last.reset();
        const auto answer = call(c.page, c.body, c.window);
        EXPECT_FALSE(answer.ok) << c.body;
        EXPECT_EQ(answer.count, 1) << c.body;
        // An empty expected text marks the wrong-type case, where only the message prefix is
        // fixed.
        if (c.text.empty()) {
            EXPECT_TRUE(answer.value.get<std::string>().starts_with("invalid arguments: ")) << answer.value;
        } else {
            EXPECT_EQ(answer.value, c.text) << c.body;
        }
        // Only access refusals are required to skip the service; "not found" cases may reach it
        // and be declined.
        if (c.text.ends_with("not allowed by ACL")) {
            EXPECT_FALSE(service.last.has_value()) << c.body;
        }
    }
}

}  // namespace
}  // namespace lanternwell::host
