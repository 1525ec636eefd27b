#pragma once
// The app's stored preferences: texts and integers by key, one store a service of the run.
//
// Reads come from memory (the store is loaded once, by the platform's store as it is made); every
// change hands the whole store to keep(), which the platform's store writes where it lasts (the
// desktop's seals it into a file, platform/desktop/prefs/EncryptedPrefsStore.h). Safe to call from any
// thread.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace talvine::prefs {

class PrefsStore {
public:
    using Values = std::map<std::string, std::string, std::less<>>;

    // A store that lives in memory only (tools, tests, and runs without a data folder).
    static std::unique_ptr<PrefsStore> inMemory();
    virtual ~PrefsStore() = default;
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    std::string getString(std::string_view key, std::string_view fallback = "") const;
    void setString(std::string_view key, std::string_view value);
    // The value as a decimal integer; fallback when absent or not exactly a number in int range.
    int getInt(std::string_view key, int fallback = 0) const;
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Whether the store outlives the run (false for the in-memory one).
    virtual bool persistent() const { return false; }

protected:
    PrefsStore() = default;
    // The values a store starts with (what it loaded); before the store is shared.
    void restore(Values values) { values_ = std::move(values); }
    // Called after every change, with the store locked: writes the whole store where it lasts.
    virtual void keep(const Values& /*values*/) {}

private:
    mutable std::mutex mutex_;
    Values values_;
};

} // namespace talvine::prefs
