#pragma once
#include <string>

#include "core/Event.h"
#include "platform/engine/Component.h"

namespace talvine {

// The avatar chooser: every object tagged "Avatar" is a button named after its picture.
class AvatarPanel : public engine::Component {
public:
    using SelectAvatar = Handler<std::string>;
    static inline Event<std::string> onSelectAvatar;

    void chooseAvatar(engine::GameObject& btn);
    void BackAction();

    void start() override;
};

} // namespace talvine
