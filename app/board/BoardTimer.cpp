/*
 * Puts the clock value sent by the game server on the slider. Enabling the component sets the
 * slider's range and then subscribes to server messages, and the handler keeps only those tagged
 * TimeValue. Nothing here counts down, so between messages this code leaves the slider alone.
 */
#include "board/BoardTimer.h"

#include <sstream>

#include "core/BoardDelegate.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Slider.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::board {

namespace {
std::string decimal(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
} // namespace

void BoardTimer::onEnable() {
    if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setRange(minTime, Maxtime);
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &BoardTimer::onServerMessage);
}

void BoardTimer::onServerMessage(std::string, std::string msg) {
    try {
        auto message = protocol::messages::ServerMessage::parse(msg);
        // Messages of other kinds arrive through the same event and end here, before their VALUE
        // is asked for.
        if (!message || !message->is(protocol::messages::tags::TimeValue)) return;
        const float v = message->number("VALUE");
        log::info("Timer Value " + decimal(v));
        if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setValue(v);
    } catch (const std::exception&) {
        // Not a number: the slider stays where it was.
    }
}

} // namespace talvine::board
