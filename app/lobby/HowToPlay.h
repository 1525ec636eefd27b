#pragma once
// The short rules, in three pages: dropping discs; four in a row, a column or a diagonal wins; online, the
// stakes and the turn timer. Next turns the page, Skip ends at once. They come up the first time a player
// opens a game (before it opens, so no turn time runs meanwhile), and again from the settings. Once seen
// (read to the end, skipped or closed) they are kept as seen in the stored preferences.
#include <functional>
#include <vector>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::lobby {

class HowToPlay : public engine::Component {
public:
    // The preference that says the rules were seen ("1").
    static constexpr const char* SeenKey = "HOW_TO_PLAY_SEEN";

    // Supplied by the scene.
    std::vector<engine::GameObject*> Pages;
    std::vector<engine::GameObject*> Dots; // one lit dot per page, shown on its page
    ui::Text* NextCaption = nullptr;
    engine::GameObject* SkipButton = nullptr;

    // The game opens through then: at once once the rules were seen, otherwise after them (read or skipped).
    void beforeGame(std::function<void()> then);
    // From the settings: the rules again; nothing opens after them.
    void showAgain();
    void next();
    void skip();
    // The pop-up's close (and the back key): the rules go, and so does the game that waited for them.
    void close();

    static bool seen(const engine::Component& any);
    int page() const { return page_; }

private:
    void open(std::function<void()> then);
    void showPage(int page);
    void finish(bool proceed);

    std::function<void()> then_;
    int page_ = 0;
};

} // namespace talvine::lobby
