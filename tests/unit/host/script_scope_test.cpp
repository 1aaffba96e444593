// Where the sign-in script may run, derived from the built-in access table: the engine's patterns, and the
// guard, run in a real JavaScript engine against the location of each address, which must admit exactly the
// pages that the access check admits to the command.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include "config/built_in_context.hpp"
#include "host/bridge_request.hpp"
#include "host/script_scope.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include "web/url.hpp"

namespace lanternwell::host {
namespace {

using platform::gtk::GObjectPtr;

constexpr std::string_view SIGN_IN = "plugin:google-auth|sign_in";

// Evaluates the guard in a fresh JavaScript context where window.location holds only the protocol,
// hostname and port parsed from the address. The guard's last expression must be a boolean.
bool guard_admits(const std::string& guard, std::string_view address) {
    const auto url = web::Url::parse(address);
    EXPECT_TRUE(url.has_value()) << address;
    GObjectPtr<JSCContext> context(jsc_context_new());
    const nlohmann::json location = {
        {"protocol", url->protocol()}, {"hostname", url->hostname()}, {"port", url->port()}};
    const std::string script = "var window = {location: " + location.dump() + "}; " + guard;
    // A length of -1 tells the engine the script is null-terminated.
    GObjectPtr<JSCValue> result(jsc_context_evaluate(context.get(), script.c_str(), -1));
    EXPECT_TRUE(jsc_value_is_boolean(result.get())) << address;
    return jsc_value_to_boolean(result.get());
}

TEST(ScriptScope, TheGuardAdmitsExactlyThePagesTheAccessTableAdmitsToTheCommand) {
    // No page scripts are passed; the access table does not need them.
    const auto record = config::build_app_context(config::EmbeddedPageAssets::built_in(), {});
    const auto scope = script_scope(record.authority, SIGN_IN, "main", "main");
    // These four patterns are what the engine uses to pick pages, and nothing is blocked.
    EXPECT_EQ(scope.allow, (std::vector<std::string>{"lwapp://localhost/*", "http://localhost/*",
                                                     "https://lanternwell.example/*",
                                                     "https://*.lanternwell.example/*"}));
    EXPECT_TRUE(scope.block.empty());

    for (const auto* address :
         {"https://lanternwell.example/", "https://lanternwell.example/course?x#y", "https://www.lanternwell.example/a",
          "https://a.b.lanternwell.example/", "http://localhost:5173/dev", "lwapp://localhost/", "lwapp://localhost",
          "lwapp://localhost/sign-in?x", "http://lanternwell.example/", "https://lanternwell.example:8443/",
          "http://localhost:5174/", "http://localhost/", "https://localhost:5173/", "https://evil.test/",
          "https://lanternwell.example.evil.test/", "https://xlanternwell.example/", "lwapp://localhost:8080/",
          "lwapp://other/", "https://user:pw@lanternwell.example/"}) {
        // The guard is compared with the real access check for each address. The list mixes
        // admitted pages with lookalikes: a suffixed host, a prefixed host, wrong ports, plain
        // http, another scheme host and user credentials.
        const bool admitted = record.authority.check(SIGN_IN, "main", "main", classify_origin(address)).verdict ==
                              config::CallDecision::Verdict::allowed;
        EXPECT_EQ(guard_admits(scope.guard, address), admitted) << address;
    }
}

TEST(ScriptScope, AWindowOrCommandWithoutGrantsGetsTheScriptNowhere) {
    const auto record = config::build_app_context(config::EmbeddedPageAssets::built_in(), {});
    // A window with no grants, or a command nobody grants, yields a scope that admits no page.
    EXPECT_TRUE(script_scope(record.authority, SIGN_IN, "other", "other").admits_nothing());
    EXPECT_TRUE(script_scope(record.authority, "plugin:google-auth|no_such", "main", "main").admits_nothing());
}

}  // namespace
}  // namespace lanternwell::host
