#include "board/BoardTimer.h"

#include "core/BoardDelegate.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Slider.h"

namespace talvine::board {

void BoardTimer::onEnable() {
    if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setRange(minTime, Maxtime);
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &BoardTimer::onServerMessage);
}

void BoardTimer::onServerMessage(std::string, const protocol::messages::ServerMessage& message) {
    // A tick a second is not worth a log line.
    if (const auto* tick = std::get_if<protocol::messages::TimeValue>(&message))
        if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setValue(tick->seconds);
}

} // namespace talvine::board
