#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/error.hpp"

namespace lanternwell::host::oauth {

using platform::Result;
using platform::fail;


// The result record the page receives, from a token endpoint's answer: {idToken, accessToken, scopes,
// refreshToken, expiresAt}, with `expiresAt` in whole seconds since the Unix epoch. `requested_scopes` stand in
// where the answer names none (the provider then granted what was asked), `previous_refresh` where a refresh
// answer carries no new refresh token (the old one stays valid).
Result<nlohmann::json> token_record(const nlohmann::json& answer, const std::vector<std::string>& requested_scopes,
                                    const std::optional<std::string>& previous_refresh);

}  // namespace lanternwell::host::oauth
