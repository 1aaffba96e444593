/*
 * Turns a token endpoint's JSON answer into the record the page receives. Each text field goes
 * through text_or_null, so a missing, non-string or empty value becomes null. Only a missing
 * access token fails the whole call. Scopes, refresh token and expiry each have a fallback: the
 * requested scopes, the previous refresh token, and null respectively.
 */
#include "host/signin/oauth_record.hpp"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace lanternwell::host::oauth {
namespace {

constexpr double MAX_SAFE_PAGE_INTEGER = 9007199254740991.0;  // 2^53 - 1

nlohmann::json text_or_null(const nlohmann::json& answer, const char* key) {
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return nullptr;
    return *found;
}

}  // namespace

Result<nlohmann::json> token_record(const nlohmann::json& answer, const std::vector<std::string>& requested_scopes,
                                    const std::optional<std::string>& previous_refresh) {
    if (!answer.is_object()) return fail("the provider's answer is not a JSON object");
    const nlohmann::json access = text_or_null(answer, "access_token");
    if (access.is_null()) return fail("the provider's answer carries no access token");

    nlohmann::json scopes = nlohmann::json::array();
    // A space-separated grant such as "openid email" becomes ["openid", "email"]. An empty or
    // absent `scope` falls back to the requested list.
    if (const auto scope = text_or_null(answer, "scope"); scope.is_string()) {
        std::istringstream words(scope.get<std::string>());
        for (std::string word; words >> word;) scopes.push_back(word);
    } else {
        for (const auto& entry : requested_scopes) scopes.push_back(entry);
    }

    nlohmann::json refresh = text_or_null(answer, "refresh_token");
    if (refresh.is_null() && previous_refresh) refresh = *previous_refresh;

    nlohmann::json expires_at = nullptr;
    if (const auto expires_in = answer.find("expires_in");
        expires_in != answer.end() && expires_in->is_number() && expires_in->get<double>() >= 0) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        // The provider's number is outside input: a lifetime too long for the page to hold exactly is capped
        // at the largest whole number a page's number keeps, instead of overflowing into the past.
        const double at = static_cast<double>(now) + expires_in->get<double>();
        // For example, a clock reading of 100 seconds plus an `expires_in` of 3600 gives 3700. A
        // fractional sum is truncated toward zero by the cast.
        expires_at = static_cast<std::int64_t>(std::min(at, MAX_SAFE_PAGE_INTEGER));
    }

    return nlohmann::json{{"idToken", text_or_null(answer, "id_token")},
                          {"accessToken", access},
                          {"scopes", scopes},
                          {"refreshToken", refresh},
                          {"expiresAt", expires_at}};
}

}  // namespace lanternwell::host::oauth
