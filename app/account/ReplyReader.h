#pragma once
// The account screens read replies with the channel's reply reader, which core keeps for every layer.
#include <optional>
#include <string>

#include "core/BackendReply.h"
#include "core/MessageBox.h"
#include "core/Texts.h"

namespace talvine::account {
namespace reply = core::reply;

// The reply of an action whose refusal the player is told in the backend's words: the reply when it
// is "OK"; nullopt otherwise (a refusal's message is on screen by then, in the box given).
inline std::optional<nlohmann::json> acceptedOrTold(bool status, const std::string& body, core::MessageBox& box) {
    auto answer = reply::read(status, body);
    if (!answer || reply::ok(*answer)) return answer;
    box.showMessage(core::texts::common::Error, reply::message(*answer));

    return std::nullopt;
}

} // namespace talvine::account
