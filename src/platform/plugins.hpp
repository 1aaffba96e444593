#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/invoke.hpp"

namespace lanternwell::platform {

class App;

// A platform service added to the application builder. Services are initialized in the order added, when the
// application is built and before the event loop starts.
class Plugin {
public:
    virtual ~Plugin() = default;
    // The plugin part of its command keys: "google-auth" answers "plugin:google-auth|...".
    virtual std::string_view name() const = 0;
    virtual Result<void> initialize(App& app) {
        (void)app;
        return {};
    }
    // Called on the main thread for an admitted call of one of this plugin's commands. Returns false when the
    // plugin has no such command, which the host answers with "Command <name> not found".
    virtual bool invoke(App& app, Invocation& call) {
        (void)app;
        (void)call;
        return false;
    }
};

// The second launch's argument list (first element: the program path) and working directory.
using SecondInstanceCallback = void (*)(App& app, std::vector<std::string> args, std::string cwd);

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback);
std::unique_ptr<Plugin> make_google_auth_plugin();
std::unique_ptr<Plugin> make_notification_plugin();

}  // namespace lanternwell::platform
