#pragma once
// The fallback screen without a backend: a stand-by user, the two games that need no server, and a
// way to try the connection again (the start-up refresh), which leads to the lobby once the backend
// answers.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace talvine::ui {
class Button;
class Text;
} // namespace talvine::ui

namespace talvine::lobby {

class OfflineScript : public engine::Component {
public:
    ui::Button* retryButton = nullptr;
    ui::Text* status = nullptr;            // what the last retry found
    engine::GameObject* waiting = nullptr; // shown while a retry is under way

    void LoadGameOffline();          // practice against the computer
    void LoadGameOfflineTwoPlayer(); // two players on one device, once their panel has seated them
    void tryConnection();
    bool trying() const { return trying_; }

    // How long a retry may stay unanswered before the screen gives up on it.
    static constexpr double kRetryPatience = 15.0;

    void start() override;
    void onEnable() override;

private:
    void onUserVerificationDone(std::string message, bool status);
    void showStatus(const std::string& text, bool problem);
    void finishRetry(const std::string& text);
    engine::Routine giveUpLater(unsigned attempt);
    bool trying_ = false;
    unsigned attempt_ = 0;
};

// The computer's seat of a practice game (the lobby launches it the same way).
void prepareComputerGame();

} // namespace talvine::lobby
