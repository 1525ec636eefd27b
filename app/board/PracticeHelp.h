#pragma once
// The practice game's help under the board: Undo takes back the user's last move with the computer's reply,
// Hint marks the column the perfect player would choose (searched off the main thread by HintSearch) for a
// few seconds or until the next move. Hard games have no hints: the computer itself plays perfectly, so a
// hint would hand the user its own answers. A button that cannot be used now is drawn dimmed and, tapped,
// says why in the note line. Shown in practice games only.
#include <memory>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Button;
class Text;
} // namespace talvine::ui

namespace talvine::board {

class BoardManager;
class HintSearch;

class PracticeHelp : public engine::Component {
public:
    static constexpr double HintSeconds = 6; // how long a hint stays up
    static constexpr double NoteSeconds = 3; // how long a reason stays up

    // Supplied by the scene.
    BoardManager* board = nullptr;
    ui::Button* UndoButton = nullptr;
    ui::Button* HintButton = nullptr;
    ui::Text* HintCaption = nullptr;
    engine::GameObject* HintMark = nullptr; // over the board's columns; moved to the hinted one
    ui::Text* Note = nullptr;

    PracticeHelp();
    ~PracticeHelp() override;

    void undo();
    void hint();
    // The column the hint shows, -1 while none is shown.
    int hintColumn() const { return shownColumn_; }
    // A hint is being searched.
    bool searching() const { return searching_; }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    bool hintsAllowed() const;
    void onHint(int request, int column);
    void hideHint();
    void stopSearch();
    void say(std::string_view why);

    std::unique_ptr<HintSearch> search_; // made with the first hint
    int request_ = 0;                    // the latest search asked for
    bool searching_ = false;
    int searchedAt_ = -1; // the board's move count the search (or the hint shown) is for
    int shownColumn_ = -1;
    int shown_ = 0; // counts the hints shown, so a hint's timer hides only its own
    int said_ = 0;  // the same for the note
};

} // namespace talvine::board
