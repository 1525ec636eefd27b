#pragma once
// The app's message box: one instance for the whole run, kept across scene changes. It shows a
// title and a text until the user closes it; a new message replaces the one on screen.
//
//   MessagePanel::getInstance()->showMessage("Error", reply["message"]);
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace talvine {

class MessagePanel : public engine::Component {
public:
    static MessagePanel* getInstance() { return instance_; }

    engine::GameObject* Panel = nullptr; // the box itself, shown and hidden as a whole
    ui::Text* Title = nullptr;
    ui::Text* Detail = nullptr;

    void showMessage(const std::string& title, const std::string& message);
    void hidePanel();
    bool shown() const;

    void awake() override;
    void onDestroy() override;

private:
    static inline MessagePanel* instance_ = nullptr;
};

} // namespace talvine
