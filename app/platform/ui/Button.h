#pragma once
// A tappable object. Handlers run in the order they were added; the list is read once per tap.
#include <functional>
#include <vector>

#include "platform/engine/Component.h"

namespace talvine::ui {

class Button : public engine::Component {
public:
    using Handler = std::function<void()>;
    using HandlerId = std::uint64_t;

    bool interactable = true;

    HandlerId onClick(Handler handler);
    void removeHandler(HandlerId id);
    void removeAllHandlers();

    bool tappable() const override { return interactable; }
    bool catchesTaps() const override { return true; } // a disabled button still covers what lies below
    void tap() override;
    void describe(nlohmann::json& out) const override;

private:
    std::vector<std::pair<HandlerId, Handler>> handlers_;
    HandlerId next_ = 1;
};

} // namespace talvine::ui
