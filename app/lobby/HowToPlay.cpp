/*
 * Holds back the opening of a game until the rules pages have been gone through. The game waits as
 * a callback in then_ while showPage turns the pages, and each way out ends in finish, which
 * stores the seen mark, hides the pop-up and runs or discards the callback.
 */
#include "lobby/HowToPlay.h"

#include <utility>

#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"

namespace talvine::lobby {

namespace texts = core::texts;

bool HowToPlay::seen(const engine::Component& any) {
    const auto* prefs = any.findService<prefs::PrefsStore>();
    return prefs && prefs->getString(SeenKey) == "1";
}

void HowToPlay::beforeGame(std::function<void()> then) {
    if (seen(*this)) {
        if (then) then();
        return;
    }
    open(std::move(then));
}

void HowToPlay::showAgain() {
    open(nullptr);
}

void HowToPlay::open(std::function<void()> then) {
    // Set before showPage, because the last page's caption depends on it: play when a game waits,
    // done when none does.
    then_ = std::move(then);
    if (SkipButton) SkipButton->setActive(bool(then_));
    gameObject().setActive(true);
    showPage(0);
}

void HowToPlay::showPage(int page) {
    page_ = page;
    for (std::size_t i = 0; i < Pages.size(); ++i)
        if (Pages[i]) Pages[i]->setActive(int(i) == page);
    for (std::size_t i = 0; i < Dots.size(); ++i)
        if (Dots[i]) Dots[i]->setActive(int(i) == page);
    const bool last = page + 1 >= int(Pages.size());
    if (NextCaption) NextCaption->text = !last ? texts::rulesNext : then_ ? texts::rulesPlay : texts::rulesDone;
}

void HowToPlay::next() {
    if (page_ + 1 < int(Pages.size()))
        showPage(page_ + 1);
    else
        finish(true);
}

void HowToPlay::skip() {
    finish(true);
}

void HowToPlay::close() {
    finish(false);
}

void HowToPlay::finish(bool proceed) {
    if (auto* prefs = findService<prefs::PrefsStore>()) prefs->setString(SeenKey, "1");
    // Emptied before the call, so a callback that opens the rules again finds no leftover game
    // waiting.
    std::function<void()> then = std::exchange(then_, nullptr);
    gameObject().setActive(false);
    if (proceed && then) then();
}

} // namespace talvine::lobby
