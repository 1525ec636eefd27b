/*
 * Turns analytics calls into single-line JSON entries, kept in memory and also appended to a file
 * once open() has set its path. The setters and logEvent() build an entry and hand it to write(),
 * which does the filtering and storing. One mutex guards the shared state.
 */
#include "platform/analytics/Analytics.h"

#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

namespace talvine::analytics {

namespace {
struct State {
    std::mutex mutex;
    std::filesystem::path file;
    bool enabled = false;
    std::vector<std::string> lines;
};
State& state() {
    static State s;
    return s;
}
void write(nlohmann::json entry) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Collection gates events alone; user properties, ids and settings are recorded even while it
    // is off.
    if (!s.enabled && entry.value("kind", "") == "event") return;
    // Line breaks inside strings are escaped, so an entry stays on one line. Invalid UTF-8 is
    // replaced instead of making dump() throw.
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    s.lines.push_back(line);
    if (s.file.empty()) return;
    std::ofstream out(s.file, std::ios::app);
    out << line << '\n';
}
} // namespace

void open(const std::filesystem::path& dataDir) {
    std::lock_guard lock(state().mutex);
    state().file = dataDir / "analytics-events.jsonl";
}

void setCollectionEnabled(bool on) {
    {
        // The inner scope releases the mutex before write() locks it again; std::mutex is not
        // recursive, so holding it would deadlock.
        std::lock_guard lock(state().mutex);
        state().enabled = on;
    }
    write({{"kind", "collection"}, {"enabled", on}});
}

void setUserProperty(const std::string& name, const std::string& value) {
    write({{"kind", "user_property"}, {"name", name}, {"value", value}});
}
void setUserId(const std::string& id) {
    write({{"kind", "user_id"}, {"value", id}});
}
void setSessionTimeoutMinutes(int minutes) {
    write({{"kind", "session_timeout"}, {"minutes", minutes}});
}

void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params) {
    nlohmann::json p = nlohmann::json::object();
    for (auto& [k, v] : params) p[k] = v;
    write({{"kind", "event"}, {"name", name}, {"params", p}});
}

std::vector<std::string> recorded() {
    std::lock_guard lock(state().mutex);
    return state().lines;
}

void resetForTests() {
    std::lock_guard lock(state().mutex);
    state().file.clear();
    state().enabled = false;
    state().lines.clear();
}

} // namespace talvine::analytics
