#pragma once
// The app's stored preferences: texts and integers by key, kept encrypted on disk.
//
// Reads come from memory (the store is loaded once); every change writes the whole store through
// an atomic replace, so a crash leaves either the old or the new store, never half of one. The file
// is sealed with XChaCha20-Poly1305 under a 32-byte key kept in a separate owner-only key file.
// A store that cannot be read (truncated, tampered, wrong or broken key) is logged once and starts
// empty; the next change writes a fresh store. Safe to call from any thread.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace talvine::prefs {

class PrefsStore {
public:
    static constexpr const char* kStoreFile = "prefs.store";
    static constexpr const char* kKeyFile = "prefs.key";

    // A store that lives in memory only (tools, tests, and runs without a data folder).
    static std::unique_ptr<PrefsStore> inMemory();
    // A store kept in dir, loaded now.
    explicit PrefsStore(std::filesystem::path dir);
    ~PrefsStore();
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

    // Whether this store lives on disk (false for the in-memory fallback).
    bool persistent() const { return !dir_.empty(); }

private:
    struct MemoryOnly {};
    explicit PrefsStore(MemoryOnly);

    void load();
    bool loadKey();
    void save();

    std::filesystem::path dir_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> values_;
    unsigned char key_[32] = {};
    bool keyValid_ = false;
};

} // namespace talvine::prefs
