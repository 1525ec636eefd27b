#pragma once
// The app's message box: one instance for the whole run, kept across scene changes. It shows a
// title and a text until the user closes it; a new message replaces the one on screen.
//
// Other layers reach it as the run's core::MessageBox:
//
//   service<core::MessageBox>().showMessage("Error", reply["message"]);
#include <string>

#include "core/MessageBox.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace talvine::lobby {

class MessagePanel : public engine::Component, public core::MessageBox {
public:
    static MessagePanel* getInstance() { return engine::instanceOf<MessagePanel>(); }

    engine::GameObject* Panel = nullptr; // the box itself, shown and hidden as a whole
    ui::Text* Title = nullptr;
    ui::Text* Detail = nullptr;

    void showMessage(const std::string& title, const std::string& message) override;
    void hidePanel();
    bool shown() const;

    void awake() override;
};

} // namespace talvine::lobby
