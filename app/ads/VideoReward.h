#pragma once
// The reward for a watched video, the same from both advert services: the backend credits it
// ("VIDEO_REWARD" for the current user) and decides how much; the app adds nothing itself and asks
// for the user record again, so every screen shows the new balance.
#include <nlohmann/json_fwd.hpp>

#include "core/RequestChannel.h"
#include "platform/engine/Component.h"

namespace talvine::ads {

void requestVideoReward(const engine::Component& owner, core::RequestChannel::RequestData done);
// A refused reward (today's limit reached): the player is told why, in the backend's words.
void tellRefusal(const engine::Component& owner, const nlohmann::json& reply);

} // namespace talvine::ads
