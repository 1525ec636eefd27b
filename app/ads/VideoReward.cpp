#include "ads/VideoReward.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "protocol/Actions.h"

namespace talvine::ads {

namespace texts = core::texts;

void requestVideoReward(const engine::Component& owner, core::RequestChannel::RequestData done) {
    const int id = core::GameManager::getInstance()->match().CurrentUser->ID;
    // One claim per watched video: a key of its own, so the channel never takes the next video's claim
    // for a repeat of this one, and however often this one arrives it is granted once.
    owner.service<core::RequestChannel>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::VideoReward)},
         {"user_id", std::to_string(id)},
         {std::string(protocol::field::RequestKey), device::Device::newIdentifier()}},
        std::move(done));
}

void tellRefusal(const engine::Component& owner, const nlohmann::json& reply) {
    std::string why = core::reply::message(reply);
    if (why.empty()) why = texts::freeCoins::NotGiven;
    if (auto* box = owner.findService<core::MessageBox>()) box->showMessage(texts::common::Error, why);
}

} // namespace talvine::ads
