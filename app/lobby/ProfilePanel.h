#pragma once
// The player's own profile, from the lobby's picture: name and avatar, both changeable (Save sends
// "UPDATE_PROFILE" and tells the backend's answer; a saved change refreshes the user record, so the
// lobby shows it), and the record of their games from "PROFILE". The name is checked before it goes
// (protocol/PlayerNames.h). A fetch that fails puts up a strip that says so, with a retry.
#include <array>
#include <cstdint>
#include <string>

#include "core/PatientRequest.h"
#include "core/Texts.h"
#include "platform/engine/Component.h"

namespace talvine::ui {
class Button;
class Image;
class InputField;
class Text;
} // namespace talvine::ui

namespace talvine::lobby {

class ProfilePanel : public engine::Component {
public:
    static constexpr double kPatienceSeconds = 20;
    // The record's members, in the order of the Stats texts.
    static constexpr std::array<const char*, 7> StatKeys = {"rating", "games",          "wins",     "losses",
                                                            "draws",  "longest_streak", "coins_won"};

    ui::Image* AvatarImage = nullptr;
    ui::InputField* Name = nullptr;
    std::array<ui::Text*, 7> Stats{};
    ui::Button* SaveButton = nullptr;
    ui::Text* Message = nullptr;              // the backend's answer to Save, or why nothing was sent
    engine::GameObject* AvatarPage = nullptr; // the avatar chooser; its choice comes to onSelectAvatar
    engine::GameObject* loading = nullptr;
    engine::GameObject* Problem = nullptr; // the strip that says the profile did not come, with its "Retry"

    void chooseAvatar();
    void onSelectAvatar(std::string avatar);
    void save();
    void retry();
    void back();

    const std::string& avatar() const { return avatar_; }

    void onEnable() override;
    void onDisable() override;

private:
    void fetch();
    void profileAnswered(const nlohmann::json& reply);
    void saveAnswered(const nlohmann::json& reply);
    void failed(const std::string& why);
    void tell(const std::string& text, bool good);
    void setSaving(bool on);
    void showAvatar();

    std::string savedName_; // what the backend holds, as far as this panel knows
    std::string savedAvatar_;
    std::string avatar_;    // the one chosen
    std::string shownName_; // what the panel put in the field (a name the player typed is not overwritten)
    core::PatientRequest fetch_{
        *this,
        kPatienceSeconds,
        {std::string(core::texts::profile::Failed), std::string(core::texts::profile::NoAnswer)}};
    core::PatientRequest save_{
        *this,
        kPatienceSeconds,
        {std::string(core::texts::profile::NotSaved), std::string(core::texts::profile::NotSaved)}};
};

} // namespace talvine::lobby
