#pragma once
// The share-and-earn page: the server's referral text, and an invitation carrying the player's
// referral code handed to the phone's share function (on the desktop it is copied, and the page
// says so).
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
}

namespace talvine::lobby {

class ShareEarnScript : public engine::Component {
public:
    ui::Text* shareText = nullptr;        // the referral text
    ui::Text* codeText = nullptr;         // the player's code, as the invitation carries it
    engine::GameObject* copied = nullptr; // the confirmation that the invitation was copied

    // How long the confirmation stays.
    static constexpr double kCopiedSeconds = 3;

    // The invitation for a referral code and the store link, exactly as it is sent.
    static std::string invitation(const std::string& referralCode, const std::string& storeLink);

    void ShareApp();
    void backAction();

    void onEnable() override;
};

} // namespace talvine::lobby
