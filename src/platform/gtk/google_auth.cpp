// The sign-in service: the plugin "google-auth" and its three commands.
#include <memory>
#include <string_view>

#include "platform/plugins.hpp"

namespace lanternwell::platform {
namespace {

class GoogleAuthPlugin final : public Plugin {
public:
    std::string_view name() const override { return "google-auth"; }

    // The three sign-in commands are claimed by returning true and are rejected with a fixed
    // message. Any other command returns false and stays unclaimed.
    bool invoke(App& app, Invocation& call) override {
        (void)app;
        if (call.command == "sign_in" || call.command == "refresh_token" || call.command == "sign_out") {
            call.respond.reject("Sign-in is not available yet");
            return true;
        }
        return false;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_google_auth_plugin() { return std::make_unique<GoogleAuthPlugin>(); }

}  // namespace lanternwell::platform
