/*
 * Keeps preferences as text in one map behind a mutex, with integers stored as decimal text and
 * parsed on reading. A change updates the map and hands all of it to keep() under the same lock,
 * so saves follow the order of the changes. The mutex is not recursive, so keep() must not call
 * back into the store.
 */
#include "platform/prefs/PrefsStore.h"

#include <charconv>
#include <system_error>

namespace talvine::prefs {

namespace {
class MemoryPrefsStore final : public PrefsStore {};
} // namespace

std::unique_ptr<PrefsStore> PrefsStore::inMemory() {
    return std::make_unique<MemoryPrefsStore>();
}

std::string PrefsStore::getString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : it->second;
}

void PrefsStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
    keep(values_);
}

int PrefsStore::getInt(std::string_view key, int fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string& text = it->second;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that does not fit: "12a" yields 12 with end before the
    // "a", so the fallback is returned.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return fallback;
    return value;
}

void PrefsStore::setInt(std::string_view key, int value) {
    // Takes no lock here, because setString locks the same mutex.
    setString(key, std::to_string(value));
}

bool PrefsStore::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void PrefsStore::deleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // An absent key changes nothing, so keep() is not called.
    if (it == values_.end()) return;
    values_.erase(it);
    keep(values_);
}

void PrefsStore::deleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    keep(values_);
}

} // namespace talvine::prefs
