#pragma once
// The web's preferences: a JSON object in the browser's localStorage, sealed with AES-GCM under a
// non-extractable WebCrypto key kept in IndexedDB (page/talvine-page.js opens and reads them before the
// app starts; every change is sealed and written there again, in order). Where the page has no WebCrypto
// (plain http from another machine is not a secure context) nothing is kept: the store lives in memory.
#include <memory>

#include "platform/prefs/PrefsStore.h"

namespace talvine::prefs {

class BrowserPrefsStore final : public PrefsStore {
public:
    // The store the page read; an in-memory one where the page can keep nothing sealed.
    static std::unique_ptr<PrefsStore> open();
    bool persistent() const override { return true; }

private:
    BrowserPrefsStore() = default;
    void keep(const Values& values) override;
};

} // namespace talvine::prefs
