// Runs one sign-in of the real service against the provider at the issuer given as the argument, and prints
// its outcome as one JSON line: {"ok": true, "value": <record>} or {"ok": false, "value": <text>}.
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/linux/signin/oauth_flow.hpp"

int main(int argc, char** argv) {
    using namespace lanternwell::platform;
    if (argc != 2) {
        std::cerr << "usage: sign_in_probe <issuer>\n";
        return 2;
    }
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    Responder respond([&](bool ok, nlohmann::json value) {
        std::cout << nlohmann::json{{"ok", ok}, {"value", std::move(value)}}.dump() << std::endl;
        std::lock_guard guard(lock);
        done = true;
        answered.notify_all();
    });
    const std::string issuer = argv[1];
    oauth::SignInRequest request;
    request.client_id = "probe-client.apps";
    request.client_secret = "probe-secret-of-thirty-five-chars-x";
    request.scopes = {"openid", "email", "profile"};
    request.success_html = "<p>signed in</p>";
    oauth::start_sign_in(std::move(request), {issuer + "/authorize", issuer + "/token", issuer}, respond);
    std::unique_lock wait(lock);
    answered.wait(wait, [&] { return done; });
    return 0;
}
