#pragma once
// The desktop's preferences store: kept encrypted in the data folder.
//
// Every change writes the whole store through an atomic replace, so a crash leaves either the old or
// the new store, never half of one. The file is sealed with XChaCha20-Poly1305 under a 32-byte key kept
// in a separate owner-only key file. A store that cannot be read (truncated, tampered, wrong or broken
// key) is logged once and starts empty; the next change writes a fresh store.
#include <filesystem>

#include "platform/prefs/PrefsStore.h"

namespace talvine::prefs {

class EncryptedPrefsStore final : public PrefsStore {
public:
    static constexpr const char* kStoreFile = "prefs.store";
    static constexpr const char* kKeyFile = "prefs.key";

    // A store kept in dir, loaded now.
    explicit EncryptedPrefsStore(std::filesystem::path dir);
    ~EncryptedPrefsStore() override;

    bool persistent() const override { return true; }

private:
    void load();
    bool loadKey();
    void keep(const Values& values) override;

    std::filesystem::path dir_;
    unsigned char key_[32] = {};
    bool keyValid_ = false;
};

} // namespace talvine::prefs
