// Runs sign-ins of the real service against the provider at the issuer given as the first argument and prints
// each outcome as one JSON line: {"ok": true, "value": <record>} or {"ok": false, "value": <text>}. With a count
// as the second argument, that many sign-ins start at once and, once all have answered, one more; each line
// then also carries "index", the order in which its sign-in was started.
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/linux/signin/oauth_flow.hpp"

int main(int argc, char** argv) {
    using namespace lanternwell::platform;
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: sign_in_probe <issuer> [count]\n";
        return 2;
    }
    const std::string issuer = argv[1];
    const int count = argc == 3 ? std::stoi(argv[2]) : 1;
    std::mutex lock;
    std::condition_variable answered;
    int answers = 0;
    const auto sign_in = [&](int index) {
        Responder respond([&, index](bool ok, nlohmann::json value) {
            nlohmann::json line{{"ok", ok}, {"value", std::move(value)}};
            if (count > 1) line["index"] = index;
            std::lock_guard guard(lock);
            std::cout << line.dump() << std::endl;
            ++answers;
            answered.notify_all();
        });
        oauth::SignInRequest request;
        request.client_id = "probe-client.apps";
        request.client_secret = "probe-secret-of-thirty-five-chars-x";
        request.scopes = {"openid", "email", "profile"};
        request.success_html = "<p>signed in</p>";
        oauth::start_sign_in(std::move(request), {issuer + "/authorize", issuer + "/token", issuer}, respond);
    };
    const auto wait_for = [&](int total) {
        std::unique_lock wait(lock);
        answered.wait(wait, [&] { return answers >= total; });
    };
    for (int index = 0; index < count; ++index) sign_in(index);
    wait_for(count);
    if (count > 1) {
        sign_in(count);
        wait_for(count + 1);
    }
    return 0;
}
