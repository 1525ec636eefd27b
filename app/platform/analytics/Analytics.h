#pragma once
// The analytics service of this platform: events and user properties appended as JSON lines to a
// local file in the data folder (analytics-events.jsonl). No tokens or personal texts go in.
#include <filesystem>
#include <string>
#include <vector>

namespace talvine::analytics {

// Where events are written from now on (the data folder); without it events are kept in memory.
void open(const std::filesystem::path& dataDir);
void setCollectionEnabled(bool on);
void setUserProperty(const std::string& name, const std::string& value);
void setUserId(const std::string& id);
void setSessionTimeoutMinutes(int minutes);
void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params = {});
// Every line written since start (tests).
std::vector<std::string> recorded();
void resetForTests();

} // namespace talvine::analytics
