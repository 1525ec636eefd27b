#pragma once
// The spinning icon of a loading indicator: turns its icon clockwise by 6 degrees every fixed step
// while it is shown.
#include "platform/engine/Component.h"

namespace talvine::lobby {

class LoadingPanel : public engine::Component {
public:
    static constexpr float kDegreesPerStep = 6;

    engine::GameObject* loadIcon = nullptr; // may be left unset: then nothing turns

    void fixedUpdate() override;
};

} // namespace talvine::lobby
