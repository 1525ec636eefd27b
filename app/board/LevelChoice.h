#pragma once
// The practice launch's choice of the computer's level: marks the level chosen last time (kept in the
// stored preferences under ComputerLevelKey, Easy when none was chosen) and remembers a new choice. The
// scene shows it on the way into a practice game and starts the game once a level is picked.
#include <vector>

#include "platform/engine/Component.h"
#include "rules/ComputerLevel.h"

namespace talvine::board {

class LevelChoice : public engine::Component {
public:
    struct Option {
        ComputerLevel level;
        engine::GameObject* mark; // shown on the remembered level
    };
    std::vector<Option> options; // supplied by the scene

    // The level kept in the stored preferences.
    ComputerLevel remembered() const;
    // Remembers level and closes the choice; the scene then starts the game.
    void choose(ComputerLevel level);
    void close();

    void onEnable() override;
};

} // namespace talvine::board
