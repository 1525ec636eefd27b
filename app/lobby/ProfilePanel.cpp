/*
 * Keeps three views of the profile apart: what the backend holds (savedName_, savedAvatar_), what
 * the panel itself put in the field (shownName_), and what the player has chosen (avatar_ and the
 * field's text). Opening the panel fills all of them from the current user and then fetches the
 * full record. A reply replaces just the values the player has not touched. Saving compares the
 * choice with the saved values, and its answer brings all the views into line again.
 */
#include "lobby/ProfilePanel.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"
#include "protocol/PlayerNames.h"

namespace talvine::lobby {

namespace profileTexts = core::texts::profile;

namespace {
constexpr engine::Color kGood = engine::Color::rgb(0x23965a);
constexpr engine::Color kBad = engine::Color::rgb(0xd63b45);

// Strips spaces only, not tabs or other whitespace. For "  Ann " first is 2 and the last non-space
// is 4, so substr(2, 3) gives "Ann"; a text of nothing but spaces gives an empty string.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// An empty result means the name is acceptable; save relies on that to decide whether to go on.
std::string nameProblemText(protocol::NameProblem problem) {
    switch (problem) {
    case protocol::NameProblem::TooShort:
        return std::string(profileTexts::NameTooShort);
    case protocol::NameProblem::TooLong:
        return std::string(profileTexts::NameTooLong);
    case protocol::NameProblem::Character:
        return std::string(profileTexts::NameCharacters);
    case protocol::NameProblem::None:
        break;
    }
    return {};
}
} // namespace

void ProfilePanel::onEnable() {
    const core::UserController& me = *core::GameManager::getInstance()->match().CurrentUser;
    // Saved and shown start out equal to what is on screen, so any later difference is the
    // player's own change.
    savedName_ = shownName_ = me.Name;
    savedAvatar_ = avatar_ = me.Avatar;
    if (Name) Name->setText(me.Name);
    showAvatar();
    for (ui::Text* stat : Stats)
        if (stat) stat->text = "-";
    tell("", true);
    // onDisable drops a save under way, so Save is enabled here and does not wait for that
    // request's answer.
    setSaving(false);
    fetch();
}

void ProfilePanel::onDisable() {
    fetch_.drop();
    save_.drop();
    if (AvatarPage) AvatarPage->setActive(false);
}

void ProfilePanel::showAvatar() {
    if (AvatarImage) AvatarImage->setSprite(core::GameManager::getInstance()->getUserImageOrDefault(avatar_));
}

void ProfilePanel::chooseAvatar() {
    if (AvatarPage) AvatarPage->setActive(true);
}

// Changes the choice on this panel only; savedAvatar_ stays, which is how save later sees that
// there is something to send.
void ProfilePanel::onSelectAvatar(std::string avatar) {
    avatar_ = std::move(avatar);
    showAvatar();
    tell("", true);
    if (AvatarPage) AvatarPage->setActive(false);
}

void ProfilePanel::retry() {
    fetch();
}

// Serves both the first load and the retry: the strip of an earlier failure goes before the new
// request starts.
void ProfilePanel::fetch() {
    if (Problem) Problem->setActive(false);
    if (loading) loading->setActive(true);
    fetch_.ask(
        {{std::string(protocol::field::Tag), std::string(protocol::action::Profile)}},
        [this](const nlohmann::json& reply) { profileAnswered(reply); },
        [this](const std::string& why) { failed(why); });
}

void ProfilePanel::profileAnswered(const nlohmann::json& reply) {
    try {
        const nlohmann::json& data = reply.at("data");
        const int me = core::GameManager::getInstance()->match().CurrentUser->ID;
        // A record for another user id is treated as a failed fetch, before anything of it is
        // shown.
        if (core::reply::whole(data, "user_id") != me) return failed(std::string(profileTexts::Failed));
        // All seven values are read before the first is written to the screen. If reading one
        // throws, the stats still show what they did before.
        std::array<int, StatKeys.size()> values{};
        for (std::size_t i = 0; i < StatKeys.size(); ++i) values[i] = core::reply::whole(data, StatKeys[i]);
        for (std::size_t i = 0; i < StatKeys.size(); ++i)
            if (Stats[i]) Stats[i]->text = std::to_string(values[i]);
        const std::string name = core::reply::text(data, "name");
        const std::string avatar = core::reply::text(data, "avatar");
        // What the player has begun to change stays as they left it.
        if (Name && Name->text() == shownName_ && !name.empty()) {
            Name->setText(name);
            // Moves along with the field; otherwise the next reply would take the panel's own text
            // for something the player typed.
            shownName_ = name;
        }
        // Must run before savedAvatar_ is updated below: equality with the old saved value is the
        // sign that the player has not picked another picture.
        if (avatar_ == savedAvatar_ && !avatar.empty()) {
            avatar_ = avatar;
            showAvatar();
        }
        // The saved name follows the backend even when the field was left alone. If "Ann" was
        // shown, the player typed "Anna" and the reply says "Anne", the field keeps "Anna" and
        // save compares it with "Anne".
        if (!name.empty()) savedName_ = name;
        if (!avatar.empty()) savedAvatar_ = avatar;
        if (loading) loading->setActive(false);
    } catch (const std::exception&) {
        failed(std::string(profileTexts::Failed));
    }
}

// The loading sign goes first, so it ends even when no strip is set.
void ProfilePanel::failed(const std::string& why) {
    if (loading) loading->setActive(false);
    if (!Problem) return;
    if (engine::GameObject* line = Problem->find("Text"))
        if (auto* t = line->getComponent<ui::Text>()) t->text = why;
    Problem->setActive(true);
}

void ProfilePanel::save() {
    // Where there is a Save button, its disabled state marks a save under way, and a second call
    // sends nothing.
    if (SaveButton && !SaveButton->interactable) return;
    const std::string name = trimmed(Name ? Name->text() : std::string());
    if (const std::string problem = nameProblemText(protocol::nameProblem(name)); !problem.empty())
        return tell(problem, false);
    // The trimmed name is compared, so "Ann " against a saved "Ann" is no change by itself; a
    // different avatar alone is enough to send.
    if (name == savedName_ && avatar_ == savedAvatar_) return tell(std::string(profileTexts::Unchanged), false);
    tell("", true);
    setSaving(true);
    save_.ask(
        {{std::string(protocol::field::Tag), std::string(protocol::action::UpdateProfile)},
         {"name", name},
         {"avatar", avatar_}},
        [this](const nlohmann::json& reply) { saveAnswered(reply); },
        [this](const std::string& why) {
            // The saved values stay as they were, so pressing Save again sends the same change
            // once more.
            setSaving(false);
            tell(why, false);
        });
}

void ProfilePanel::saveAnswered(const nlohmann::json& reply) {
    setSaving(false);
    const std::string message = core::reply::message(reply);
    // The saved values as the backend kept them (it may have tidied the name).
    std::string name = trimmed(Name ? Name->text() : std::string());
    std::string avatar = avatar_;
    // Without a data object, or with an empty member in it, the panel's own value stands for what
    // was saved.
    if (const auto data = reply.find("data"); data != reply.end() && data->is_object()) {
        if (const std::string kept = core::reply::text(*data, "name"); !kept.empty()) name = kept;
        if (const std::string kept = core::reply::text(*data, "avatar"); !kept.empty()) avatar = kept;
    }
    // With all views equal again, an immediate second Save reports no change, and a later fetch
    // may update the field.
    savedName_ = shownName_ = name;
    savedAvatar_ = avatar_ = avatar;
    if (Name) Name->setText(name);
    showAvatar();
    tell(message, true);
    // The user record is the account's to write: its refresh brings the new name and picture to the lobby.
    core::GameManager::getInstance()->RefreshGameServer();
}

// An empty text hides the whole message object, which is how callers clear an earlier message.
void ProfilePanel::tell(const std::string& text, bool good) {
    if (!Message) return;
    Message->text = text;
    Message->color = good ? kGood : kBad;
    Message->gameObject().setActive(!text.empty());
}

void ProfilePanel::setSaving(bool on) {
    if (SaveButton) SaveButton->interactable = !on;
}

void ProfilePanel::back() {
    gameObject().setActive(false);
}

} // namespace talvine::lobby
