#pragma once
// The reply bodies every part of the service writes: the form API's {"status", "message", "data"}
// objects, JSON replies with an HTTP status, and text made safe for HTML.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/HttpMessage.h"

namespace talvine::backend {

// What a player blocked by an operator is told at login.
inline constexpr const char* kAccountBlocked = "This account is blocked.";

std::string replyText(std::string_view status, const std::string& message,
                      const nlohmann::json& data = nlohmann::json::array());
std::string ok(const std::string& message, const nlohmann::json& data = nlohmann::json::array());
std::string notOk(const std::string& message, const nlohmann::json& data = nlohmann::json::array());
std::string notValid();

HttpReply jsonReply(int status, std::string body);

std::string escapeHtml(const std::string& text);

} // namespace talvine::backend
