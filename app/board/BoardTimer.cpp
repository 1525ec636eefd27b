/*
 * Turns the game server's time messages into slider positions. While the object is inactive the
 * latest value waits in kept_, and onEnable applies it once the range is set.
 */
#include "board/BoardTimer.h"

#include "core/BoardDelegate.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Slider.h"

namespace talvine::board {

void BoardTimer::awake() {
    // Bound until destruction rather than until hidden, because values must also arrive while the
    // slider is inactive.
    subscribeUntilDestroyed(core::BoardDelegate::onServerMessage, &BoardTimer::onServerMessage);
}

void BoardTimer::onEnable() {
    auto* slider = gameObject().getComponent<ui::Slider>();
    if (!slider) return;
    slider->setRange(minTime, Maxtime);
    if (kept_) slider->setValue(*kept_);
    // Cleared so that a later showing does not jump back to an old value.
    kept_.reset();
}

void BoardTimer::onServerMessage(std::string, const protocol::messages::ServerMessage& message) {
    // A tick a second is not worth a log line.
    const auto* tick = std::get_if<protocol::messages::TimeValue>(&message);
    if (!tick) return;
    if (!gameObject().activeInHierarchy()) {
        kept_ = tick->seconds;
        return;
    }
    if (auto* slider = gameObject().getComponent<ui::Slider>()) slider->setValue(tick->seconds);
}

} // namespace talvine::board
