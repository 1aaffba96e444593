// The event bus through native code: who hears an emit, and that what reaches a page is a safe script.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/event_bus.hpp"
#include "stub_app.hpp"

namespace lanternwell::host {
namespace {

using namespace platform;

// Instead of running scripts in a page, the delivery callback records the target web view label
// and the script text.
struct Bus {
    StubApp app;
    std::vector<std::pair<std::string, std::string>> delivered;
    EventBus bus{[this](const std::string& label, std::string script) { delivered.emplace_back(label, script); }};

    // The label serves as both window and webview. The optional ok pointer receives the answer's
    // success flag.
    nlohmann::json call(const std::string& label, const std::string& command, nlohmann::json args, bool* ok = nullptr) {
        nlohmann::json result;
        Invocation invocation{.command = command, .args = std::move(args), .window_label = label,
                              .webview_label = label, .page_url = {}, .local = false,
                              .respond = Responder([&](bool good, nlohmann::json value) {
                                  if (ok) *ok = good;
                                  result = std::move(value);
                              })};
        EXPECT_TRUE(bus.invoke(app, invocation));
        return result;
    }
};

TEST(EventBus, EmitReachesListenersOfThatNameAndEmitToOnlyTheTarget) {
    Bus b;
    // listen answers with a listener id, which a delivered script carries as "id".
    const auto in_main = b.call("main", "listen", {{"event", "ping"}});
    const auto in_other = b.call("other", "listen", {{"event", "ping"}});
    b.call("other", "listen", {{"event", "pong"}});

    b.call("main", "emit", {{"event", "ping"}, {"payload", {{"n", 1}}}});
    // Both "ping" listeners hear the emit in the order they were registered, and the "pong"
    // listener hears nothing.
    ASSERT_EQ(b.delivered.size(), 2u);
    EXPECT_EQ(b.delivered[0].first, "main");
    EXPECT_EQ(b.delivered[1].first, "other");
    EXPECT_NE(b.delivered[0].second.find("\"id\":" + in_main.dump()), std::string::npos);

    b.delivered.clear();
    // emit_to delivers only to the target's listeners, even though the caller also listens.
    b.call("main", "emit_to", {{"target", "other"}, {"event", "ping"}, {"payload", nullptr}});
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_NE(b.delivered[0].second.find("\"id\":" + in_other.dump()), std::string::npos);

    // A page removes only its own listeners; a new document drops all of its web view's.
    b.call("main", "unlisten", {{"event", "ping"}, {"eventId", in_other}});
    // Unlisten from main with other's id leaves other's listener in place. forget_webview then
    // drops main's listener, so only other still hears.
    b.bus.forget_webview("main");
    b.delivered.clear();
    b.call("main", "emit", {{"event", "ping"}});
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_EQ(b.delivered[0].first, "other");
}

TEST(EventBus, RefusesBadNamesAndKeepsPayloadsInsideTheScriptLiteral) {
    Bus b;
    // The refused names are empty, one containing a space, one with quote and script characters,
    // and one ending in a line separator.
    for (const auto* name : {"", "a b", "x');alert(1);('", "ev\u2028"}) {
        bool ok = true;
        b.call("main", "listen", {{"event", name}}, &ok);
        EXPECT_FALSE(ok) << name;
    }
    const auto script = EventBus::delivery_script(7, "e", "</script>\u2028\");alert(1);//");
    // The payload contains no raw newline or U+2028, and its quote is escaped, so the payload
    // cannot end the string literal early.
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_EQ(script.find("\u2028"), std::string::npos);
    EXPECT_NE(script.find(R"(\");alert(1);//)"), std::string::npos);
}

}  // namespace
}  // namespace lanternwell::host
