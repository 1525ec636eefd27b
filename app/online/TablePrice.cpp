/*
 * Turns the backend's price list into a row of tables and keeps one of them chosen. awake reads
 * the list into priceArray and PriceTable, filled together so that one index names the same table
 * in both, and makes the labels. Steps and label taps move the slider and end in
 * changeSilderValue, which reads the index back from it and sets the texts, isOpen and the match's
 * stake. The play action relies on that state, so onEnable refreshes it at each showing.
 */
#include "online/TablePrice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "online/MultiplayerController.h"
#include "online/StakeTerms.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "protocol/messages/MessageRecord.h"

namespace talvine::online {

namespace texts = core::texts;

using nlohmann::json;

namespace {
// A field of an entry read as decimal text (a JSON string or number) into a 32-bit int.
std::optional<int> whole(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    if (it->is_string()) return protocol::messages::parseInteger(it->get<std::string>());
    if (it->is_number_integer()) {
        // Read wide first, so that a number such as 3000000000 is turned down instead of being cut
        // to fit an int.
        const auto v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
    }
    return std::nullopt;
}

std::string textOf(const json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

ui::Text* labelText(engine::GameObject* label) {
    engine::GameObject* first = label ? label->child(0) : nullptr;
    return first ? first->getComponent<ui::Text>() : nullptr;
}

void setOpacity(engine::GameObject* label, float opacity) {
    // The text colour takes a byte, the image a fraction: 0.5 gives 127.5, rounded to 128.
    const auto alpha = static_cast<std::uint8_t>(std::lround(255 * opacity));
    if (ui::Text* t = labelText(label)) t->color.a = alpha;
    if (ui::Image* back = label ? label->getComponent<ui::Image>() : nullptr) back->opacity = opacity;
}
} // namespace

void TablePrice::awake() {
    buildLabels();
}

// Once per panel: a later price list shows when the lobby builds the panel again.
void TablePrice::buildLabels() {
    core::GameManager* gm = core::GameManager::getInstance();
    const json* list = nullptr;
    if (gm && gm->config().TablePrice.is_object())
        if (auto it = gm->config().TablePrice.find("ONLINE"); it != gm->config().TablePrice.end() && it->is_array())
            list = &*it;
    if (list)
        for (const json& entry : *list) {
            if (!entry.is_object()) continue;
            const std::optional<int> price = whole(entry, "price");
            // A price of 0 stays in as a free table; a missing, unreadable or negative one drops
            // the whole entry.
            if (!price || *price < 0) continue; // not a stake anyone can play for
            PriceTable.push_back(entry);
            priceArray.push_back(*price);
        }
    if (list && priceArray.size() != list->size()) log::warning("Unreadable entries of the price list were left out");

    const int n = static_cast<int>(priceArray.size());
    if (PriceTxtContainer && PriceTxt) {
        // Spread under the slider, label i where the slider stands at i.
        const float width = PriceTxtContainer->size.x;
        for (int i = 0; i < n; ++i) {
            engine::GameObject& label =
                engine::instantiate(PriceTxt, *PriceTxtContainer, "Price " + std::to_string(priceArray[i]));
            label.scale = {1, 1};
            // With a width of 400 and five tables the labels stand at -200, -100, 0, 100 and 200;
            // a single one goes in the middle, which also avoids dividing by zero.
            label.position = {n > 1 ? -width / 2 + width * float(i) / float(n - 1) : 0.0f, 0};
            if (ui::Text* t = labelText(&label)) t->text = std::to_string(priceArray[i]);
            // i is captured by value, so each label keeps its own index into priceArray.
            if (auto* b = label.getComponent<ui::Button>()) b->onClick([this, i] { choose(i); });
            PriceLabel.push_back(&label);
        }
    }
    if (priceSlider) {
        priceSlider->setWholeNumbers(true);
        // The slider's value is the table's index; an empty list leaves the range 0 to 0.
        priceSlider->setRange(0, float(std::max(0, n - 1)));
    }
}

void TablePrice::onEnable() {
    core::GameManager* gm = core::GameManager::getInstance();
    // A link that failed for good is tried again now and every few seconds while the panel is up, so it
    // is up by the time a table is chosen.
    retryLink();
    invokeRepeating(LinkRetrySeconds, LinkRetrySeconds, [this] { retryLink(); });
    if (OnlinePanel) OnlinePanel->setActive(false);
    const bool any = !priceArray.empty();
    if (Tables) Tables->setActive(any);
    if (NoTables) NoTables->setActive(!any);
    if (priceSlider) priceSlider->setValue(0);
    // Called directly, so the lock and the stake match the first table even when the layout has no
    // slider.
    changeSilderValue();
    // Without a game manager the panel shows itself as a stake table.
    const bool stakeTable = !gm || gm->match().TableType == 1;
    if (PlayButtonCaption)
        PlayButtonCaption->text = stakeTable ? texts::stakeTables::PlayNow : texts::stakeTables::CreateTable;
    if (PrivatePanel) PrivatePanel->setActive(!stakeTable);
    if (StakeNote) {
        StakeNote->setActive(stakeTable && any);
        if (auto* note = StakeNote->getComponent<ui::Text>(); note && gm)
            note->text = texts::stakeTables::stakeNote(gm->config().CommissionPercent);
    }
    if (Heading) Heading->text = stakeTable ? texts::stakeTables::Title : texts::stakeTables::PrivateTitle;
    if (Balance && gm) Balance->text = texts::common::yourCoins(gm->match().CurrentUser->allCoins());
}

void TablePrice::changeSilderValue() {
    core::GameManager* gm = core::GameManager::getInstance();
    const int n = static_cast<int>(priceArray.size());
    if (n == 0) { // nothing to choose: no stake, and nothing is read from the list
        isOpen = false;
        // Clears a stake left from an earlier choice.
        if (gm) gm->matchWriter().setStake(0);
        return;
    }
    const float value = priceSlider ? priceSlider->value() : 0.0f;
    // Rounds to the nearest table, so 1.6 picks index 2; the clamp keeps the index inside both
    // lists whatever the slider holds.
    const int i = std::clamp(static_cast<int>(std::lround(value)), 0, n - 1);
    if (TitlePrice) TitlePrice->text = std::to_string(priceArray[i]);
    if (Share) Share->text = stakeTerms(priceArray[i]);
    if (Detail) Detail->text = textOf(PriceTable[i], "TimingLabel");
    // "ON" may be the number 1 or the text "1"; a missing or unreadable value compares unequal, so
    // the table counts as locked.
    isOpen = whole(PriceTable[i], "ON") == 1;
    // A locked table leaves a stake of 0, so its price never reaches the match.
    if (gm) gm->matchWriter().setStake(isOpen ? priceArray[i] : 0);
    if (LockSign) LockSign->setActive(!isOpen);
    // Locked, the button looks it; a tap still says why.
    if (PlayButton) PlayButton->unavailable = !isOpen;
    if (Knob && priceSlider) {
        const float track = priceSlider->gameObject().size.x;
        // The same spread as the labels, measured from the slider's own position: on a track of
        // 300 with four tables, index 1 lies at -150 + 100, so 50 left of the centre.
        Knob->position.x =
            priceSlider->gameObject().position.x + (n > 1 ? -track / 2 + track * float(i) / float(n - 1) : 0.0f);
    }
    // Goes over all labels, so the one chosen before is dimmed again.
    for (int k = 0; k < static_cast<int>(PriceLabel.size()); ++k)
        setOpacity(PriceLabel[k], k == i ? ChosenOpacity : OtherOpacity);
}

void TablePrice::step(int delta) {
    if (!priceSlider) return;
    // A step past either end is harmless, as changeSilderValue clamps the value it reads back.
    priceSlider->setValue(priceSlider->value() + float(delta));
    changeSilderValue();
}

void TablePrice::choose(int index) {
    if (!priceSlider) return;
    priceSlider->setValue(float(index));
    changeSilderValue();
}

void TablePrice::retryLink() {
    if (MultiplayerController* mc = MultiplayerController::getInstance()) mc->retryIfLost();
}

// The retry is not waited for: this call still returns false, and the player has to tap again once
// the link is up.
bool TablePrice::connectedOrRetry() {
    MultiplayerController* mc = MultiplayerController::getInstance();
    if (mc && mc->connected()) return true;
    retryLink();
    if (auto* box = findService<core::MessageBox>())
        box->showMessage(texts::common::Error, texts::stakeTables::NotConnected);
    return false;
}

void TablePrice::playNowAction() {
    core::GameManager& gm = *core::GameManager::getInstance();
    auto* box = findService<core::MessageBox>();
    // The lock is checked before the coins, because a locked table has set the stake to 0 and the
    // player should hear the real reason.
    if (!isOpen) {
        if (box) box->showMessage(texts::common::Error, texts::stakeTables::Locked);
        return;
    }
    // Coins equal to the fee are enough.
    if (gm.match().CurrentUser->allCoins() < gm.match().RoomFee) {
        if (box) box->showMessage(texts::common::Error, texts::stakeTables::TooFewCoins);
        return;
    }
    if (!connectedOrRetry()) return;
    if (OnlinePanel) OnlinePanel->setActive(true);
}

void TablePrice::joinGameAction() {
    // Only the link is checked here; the chosen table's lock and the user's coins play no part in
    // joining by code.
    if (!connectedOrRetry()) return;
    if (JoinGamePanel) JoinGamePanel->setActive(true);
}

void TablePrice::closeAction() {
    gameObject().setActive(false);
}

} // namespace talvine::online
