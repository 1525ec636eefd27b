/*
 * Loads the page's saved JSON object into a value map once, when the store opens, and later hands
 * the whole map back to the page as one text.
 */
#include "platform/web/prefs/BrowserPrefsStore.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

extern "C" {
int talvine_prefs_available();
char* talvine_prefs_text();
void talvine_prefs_keep(const char* text);
}

namespace talvine::prefs {

std::unique_ptr<PrefsStore> BrowserPrefsStore::open() {
    if (!talvine_prefs_available()) {
        log::warning("This page cannot seal what it keeps (no WebCrypto here: open it over https or on this "
                     "machine); nothing is kept after the page closes");
        return PrefsStore::inMemory();
    }
    // The string is this side's to free. A null one counts as an empty object, so it loads no
    // values and logs no warning.
    char* raw = talvine_prefs_text();
    const std::string text = raw ? raw : "{}";
    std::free(raw);
    Values values;
    // With exceptions off, bad text gives a discarded value, which is not an object and so takes
    // the warning branch.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_object()) {
        for (const auto& [key, value] : parsed.items())
            if (value.is_string()) values.emplace(key, value.get<std::string>());
    } else {
        log::warning("The stored preferences were not readable; starting afresh");
    }
    std::unique_ptr<BrowserPrefsStore> store(new BrowserPrefsStore());
    store->restore(std::move(values));
    return store;
}

void BrowserPrefsStore::keep(const Values& values) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : values) out[key] = value;
    // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw.
    talvine_prefs_keep(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

} // namespace talvine::prefs
