#include "board/BoardTimer.h"

#include <sstream>

#include "core/BoardDelegate.h"
#include "online/messages/MessageTags.h"
#include "online/messages/ServerMessage.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Slider.h"

namespace talvine {

namespace {
std::string decimal(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
} // namespace

void BoardTimer::onEnable() {
    if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setRange(minTime, Maxtime);
    BoardDelegate::onServerMessage.subscribe(BoardDelegate::ServerMessage::of(this, &BoardTimer::onServerMessage));
}

void BoardTimer::onDisable() {
    BoardDelegate::onServerMessage.unsubscribe(BoardDelegate::ServerMessage::of(this, &BoardTimer::onServerMessage));
}

void BoardTimer::onServerMessage(std::string, std::string msg) {
    try {
        auto message = messages::ServerMessage::parse(msg);
        if (!message || !message->is(messages::tags::TimeValue)) return;
        const float v = message->number("VALUE");
        log::info("Timer Value " + decimal(v));
        if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setValue(v);
    } catch (const std::exception&) {
        // Not a number: the slider stays where it was.
    }
}

} // namespace talvine
