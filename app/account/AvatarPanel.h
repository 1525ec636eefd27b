#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace talvine::account {

// The avatar chooser: every object tagged "Avatar" is a button named after its picture.
class AvatarPanel : public engine::Component {
public:
    using SelectAvatar = engine::Handler<std::string>;
    static inline engine::Event<std::string> onSelectAvatar;

    void chooseAvatar(engine::GameObject& btn);
    void BackAction();

    void start() override;
};

} // namespace talvine::account
