#pragma once
// The practice launch's choice of the computer's level and of who starts: marks the level chosen last time
// (kept in the stored preferences under ComputerLevelKey, Easy when none was chosen) and the starter (under
// PracticeStarterKey, the user when none was chosen), and remembers a new choice. The scene shows it on the
// way into a practice game and starts the game once a level is picked; the starter is picked before.
#include <vector>

#include "board/PracticeStarter.h"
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
    struct StarterOption {
        PracticeStarter starter;
        engine::GameObject* mark; // shown on the remembered choice
    };
    std::vector<StarterOption> starters; // supplied by the scene

    // The level kept in the stored preferences.
    ComputerLevel remembered() const;
    // Remembers level and closes the choice; the scene then starts the game.
    void choose(ComputerLevel level);
    PracticeStarter rememberedStarter() const;
    // Remembers who starts; the choice stays open for the level.
    void chooseStarter(PracticeStarter starter);
    void close();

    void onEnable() override;
};

} // namespace talvine::board
