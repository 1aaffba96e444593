#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include "platform/error.hpp"

namespace lanternwell::platform::oauth {

using FormFields = std::vector<std::pair<std::string, std::string>>;
// The provider's JSON answer (null for an empty body), or a text that says what went wrong.
using FormReply = std::function<void(Result<nlohmann::json>)>;

// A session for the provider's endpoints, made on (and only used from) the calling thread. Its timeout keeps a
// silent provider from holding a sign-in forever.
SoupSession* new_provider_session();

// POSTs `fields` as an HTML form to `url` with `session`, on the calling thread's default main context, and calls
// `reply` there once the answer is in. A status outside 2xx gives the provider's `error` and
// `error_description`, never the request, which carries the secret.
void post_form(SoupSession* session, GCancellable* cancellable, const std::string& url, const FormFields& fields,
               FormReply reply);

// Runs `body` on a new detached thread whose own GMainContext is its thread default, so that libsoup's servers,
// sessions and sources made there are driven by that thread alone. `body` runs the loop it needs; pending sources
// are drained once it returns. Fails only when no thread can be started.
Result<void> run_on_worker(std::function<void(GMainContext* context)> body);

}  // namespace lanternwell::platform::oauth
