#pragma once
// The opponent's profile, from a tap on their seat in an online match: picture and name at once, then
// rating and games from "PLAYER_PROFILE", and the way to report them. Offline the seat is no control.
// The component sits on an object that stays shown; Cover is the pop-up it shows and hides.
#include <cstdint>
#include <string>

#include "core/PatientRequest.h"
#include "core/Texts.h"
#include "platform/engine/Component.h"

namespace talvine::ui {
class Image;
class Text;
} // namespace talvine::ui

namespace talvine::online {
class ReportPanel;

class OpponentProfile : public engine::Component {
public:
    static constexpr double kPatienceSeconds = 20;

    engine::GameObject* Cover = nullptr;
    engine::GameObject* SeatTap = nullptr; // the control over the opponent's seat, shown in online matches only
    ui::Image* Avatar = nullptr;
    ui::Text* Name = nullptr;
    ui::Text* Rating = nullptr;
    ui::Text* Games = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* Problem = nullptr; // the strip that says the profile did not come, with its "Retry"
    ReportPanel* report = nullptr;

    void open();
    void close();
    void retry();
    void openReport();

    void onEnable() override;

private:
    void fetch();
    void answered(const nlohmann::json& reply);
    void failed(const std::string& why);
    int askedFor_ = 0;
    core::PatientRequest request_{
        *this,
        kPatienceSeconds,
        {std::string(core::texts::opponent::Failed), std::string(core::texts::opponent::NoAnswer)}};
};

} // namespace talvine::online
