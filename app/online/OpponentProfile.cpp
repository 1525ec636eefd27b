/*
 * Shows the opponent's profile in two steps: open() fills in what the seat holds, and fetch() asks
 * the backend for the rest. The reply ends in answered() or failed(), both of which stop the
 * loading symbol. askedFor_ ties a reply to the player it was asked about.
 */
#include "online/OpponentProfile.h"

#include <exception>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "online/ReportPanel.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"

namespace talvine::online {

namespace opponentTexts = core::texts::opponent;

namespace {
// The opponent of an online match, or no one.
const core::UserController* opponent() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().Multiplayer) return nullptr;
    const core::Seat& them = gm->match().Opponent;
    // An ID of 0 or below and the user's own seat both count as no opponent.
    return them && them->ID > 0 && them != gm->match().CurrentUser ? &*them : nullptr;
}

void setText(ui::Text* t, const std::string& text) {
    if (t) t->text = text;
}
} // namespace

void OpponentProfile::onEnable() {
    if (SeatTap) SeatTap->setActive(core::GameManager::getInstance()->match().Multiplayer);
}

void OpponentProfile::open() {
    const core::UserController* them = opponent();
    if (!them || !Cover) return;
    // What the seat knows shows at once; the rest comes with the reply.
    setText(Name, them->Name);
    if (Avatar) Avatar->setSprite(core::GameManager::getInstance()->getUserImageOrDefault(them->Avatar));
    // Dashes replace the figures of a profile shown before, until the reply brings new ones.
    setText(Rating, "-");
    setText(Games, "-");
    Cover->setActive(true);
    fetch();
}

void OpponentProfile::close() {
    request_.drop();
    if (Cover) Cover->setActive(false);
}

void OpponentProfile::retry() {
    if (opponent()) fetch();
}

void OpponentProfile::openReport() {
    if (report) report->open();
}

void OpponentProfile::fetch() {
    const core::UserController* them = opponent();
    if (!them) return;
    // The ID is kept because the seat may hold someone else by the time the reply comes.
    askedFor_ = them->ID;
    if (Problem) Problem->setActive(false);
    if (loading) loading->setActive(true);
    request_.ask(
        {{std::string(protocol::field::Tag), std::string(protocol::action::PlayerProfile)},
         {"player_id", std::to_string(askedFor_)}},
        [this](const nlohmann::json& reply) { answered(reply); }, [this](const std::string& why) { failed(why); });
}

void OpponentProfile::answered(const nlohmann::json& reply) {
    try {
        const nlohmann::json& data = reply.at("data");
        // Another player's record is not this one's.
        if (core::reply::whole(data, "user_id") != askedFor_) return failed(std::string(opponentTexts::Failed));
        // Both numbers are read before anything is written, so if reading one throws, the dashes
        // from open() stay and failed() tells the player.
        const int rating = core::reply::whole(data, "rating");
        const int games = core::reply::whole(data, "games");
        const std::string name = core::reply::text(data, "name");
        // An empty name leaves the seat's name in place.
        if (!name.empty()) setText(Name, name);
        if (Avatar)
            Avatar->setSprite(
                core::GameManager::getInstance()->getUserImageOrDefault(core::reply::text(data, "avatar")));
        setText(Rating, std::to_string(rating));
        setText(Games, std::to_string(games));
        if (loading) loading->setActive(false);
    } catch (const std::exception&) {
        failed(std::string(opponentTexts::Failed));
    }
}

// What open() put on the panel stays there beside the problem; retry() hides the problem again
// through fetch() and asks once more.
void OpponentProfile::failed(const std::string& why) {
    if (loading) loading->setActive(false);
    if (!Problem) return;
    if (engine::GameObject* line = Problem->find("Text"))
        if (auto* t = line->getComponent<ui::Text>()) t->text = why;
    Problem->setActive(true);
}

} // namespace talvine::online
