#pragma once
// The chat panel's quick lines and emotes: a palette that takes the list's place while it is open.
// Each one goes out with one tap as an ordinary chat line, on the typed lines' path; once sent the
// palette closes, so the line is seen coming back (or the note that says why it did not go).
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace talvine::online {
class ChatController;

class QuickChat : public engine::Component {
public:
    ChatController* chat = nullptr;
    engine::GameObject* Palette = nullptr;
    std::vector<engine::GameObject*> Lines; // what the palette stands in for while open (the list, its controls)
    engine::GameObject* Note = nullptr;     // the panel's note, put away while the palette is open

    void toggle();
    void send(const std::string& line);
    bool open() const;

    void onEnable() override; // every showing of the panel starts with the lines

private:
    void showPalette(bool shown);
};

} // namespace talvine::online
