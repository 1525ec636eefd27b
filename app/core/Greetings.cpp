/*
 * Keeps a list of account ids in one preference, ordered by their last lobby visit, and answers
 * the greeting questions from it.
 */
#include "core/Greetings.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace talvine::core::greetings {

namespace {
// The accounts greeted, their ids separated by commas, the latest last.
constexpr const char* kKey = "GREETED";
// A shared phone sees few accounts; the oldest is forgotten past this.
constexpr std::size_t kMostAccounts = 20;

std::vector<std::string> greeted(const prefs::PrefsStore& prefs) {
    std::vector<std::string> ids;
    std::istringstream in(prefs.getString(kKey));
    // Empty pieces are skipped, so an empty value gives no ids.
    for (std::string id; std::getline(in, id, ',');)
        if (!id.empty()) ids.push_back(id);
    return ids;
}
} // namespace

bool deviceKnown(const prefs::PrefsStore& prefs) {
    return !greeted(prefs).empty();
}

bool visitLobby(prefs::PrefsStore& prefs, long long accountId) {
    std::vector<std::string> ids = greeted(prefs);
    const std::string id = std::to_string(accountId);
    const auto found = std::find(ids.begin(), ids.end(), id);
    // Worked out before the erase, which makes found invalid.
    const bool known = found != ids.end();
    if (known) ids.erase(found);
    // Appending moves a returning account to the end: "5,9,12" visited by 9 becomes "5,12,9", so
    // the front is the one longest away.
    ids.push_back(id);
    if (ids.size() > kMostAccounts) ids.erase(ids.begin());
    std::string kept;
    for (const std::string& each : ids) kept += (kept.empty() ? "" : ",") + each;
    prefs.setString(kKey, kept);
    return known;
}

void clearAllButGreetings(prefs::PrefsStore& prefs) {
    // Read before deleteAll, which removes the list too.
    const std::string kept = prefs.getString(kKey);
    prefs.deleteAll();
    if (!kept.empty()) prefs.setString(kKey, kept);
}

} // namespace talvine::core::greetings
