#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace lanternwell::platform {

// The answer channel of one page call. It may be answered from any thread; the first answer wins and later
// ones are dropped, so a handler can never resolve a page's promise twice.
class Responder {
public:
    using Sink = std::function<void(bool ok, nlohmann::json value)>;

    Responder() = default;
    explicit Responder(Sink sink) : m_state(std::make_shared<State>(std::move(sink))) {}

    void resolve(nlohmann::json value) const { answer(true, std::move(value)); }
    void reject(std::string message) const { answer(false, nlohmann::json(std::move(message))); }

private:
    struct State {
        explicit State(Sink s) : sink(std::move(s)) {}
        std::mutex lock;
        Sink sink;
    };
    void answer(bool ok, nlohmann::json value) const {
        if (!m_state) return;
        Sink sink;
        {
            std::lock_guard guard(m_state->lock);
            sink = std::exchange(m_state->sink, nullptr);
        }
        if (sink) sink(ok, std::move(value));
    }

    std::shared_ptr<State> m_state;
};

// One call of a service command by a page, after the access check has admitted it.
struct Invocation {
    std::string command;  // the part after "|": "notify", "sign_in", ...
    nlohmann::json args;  // the page's argument object (an object, possibly empty)
    std::string window_label;
    std::string webview_label;
    std::string page_url;  // the calling document's own address
    bool local = false;    // served from the program's local origin
    Responder respond;
};

}  // namespace lanternwell::platform
