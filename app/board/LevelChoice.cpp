/*
 * Keeps two practice preferences and the marks that show them. Choosing a starter moves its mark
 * at once and leaves the panel open; choosing a level stores it and closes the panel, so the
 * level's mark catches up at the next onEnable. Without a preferences store nothing is remembered,
 * and the reads give Easy and User.
 */
#include "board/LevelChoice.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"

namespace talvine::board {

ComputerLevel LevelChoice::remembered() const {
    const auto* prefs = findService<prefs::PrefsStore>();
    return prefs ? levelFromName(prefs->getString(ComputerLevelKey)) : ComputerLevel::Easy;
}

PracticeStarter LevelChoice::rememberedStarter() const {
    const auto* prefs = findService<prefs::PrefsStore>();
    return prefs ? starterFromName(prefs->getString(PracticeStarterKey)) : PracticeStarter::User;
}

void LevelChoice::onEnable() {
    // Read again at each showing, because choose does not move the marks itself.
    const ComputerLevel level = remembered();
    for (const Option& o : options)
        if (o.mark) o.mark->setActive(o.level == level);
    const PracticeStarter starter = rememberedStarter();
    for (const StarterOption& o : starters)
        if (o.mark) o.mark->setActive(o.starter == starter);
}

void LevelChoice::chooseStarter(PracticeStarter starter) {
    if (auto* prefs = findService<prefs::PrefsStore>()) prefs->setString(PracticeStarterKey, starterName(starter));
    // Compares with the argument, not the stored value, so the mark moves even when there is no
    // store to write to.
    for (const StarterOption& o : starters)
        if (o.mark) o.mark->setActive(o.starter == starter);
}

void LevelChoice::choose(ComputerLevel level) {
    if (auto* prefs = findService<prefs::PrefsStore>()) prefs->setString(ComputerLevelKey, levelName(level));
    close();
}

void LevelChoice::close() {
    gameObject().setActive(false);
}

} // namespace talvine::board
