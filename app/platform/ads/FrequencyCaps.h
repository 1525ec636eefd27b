#pragma once
// The advert services' frequency caps: what an advert network checks before it fills a request for a
// full-screen advert the player did not ask for (an interstitial, the "video" placement). Such an
// advert comes at most once per interval, none in the quiet time after sign-up, and each slot of the
// app (where the request comes from) has its own rule on top: a match's result is filled at most
// every so many matches; the settings panel and the share page are never filled. A refused request
// gets no fill, like one with no advert to give, so the screen goes on at once. An advert the player
// asks for (a rewarded one) is the player's choice: it is not asked about here and counts for nothing.
//
// The clock is the engine's, so a test moves it by hand. The rules are the app's settings
// (platform/settings/Settings.h); both advert services share one FrequencyCaps, a service of the run.
#include <optional>
#include <string_view>

#include "platform/settings/Settings.h"

namespace talvine::engine {
class Engine;
}

namespace talvine::ads {

// Where a request comes from.
namespace slot {
inline constexpr std::string_view Lobby = "lobby";          // each arrival at the lobby
inline constexpr std::string_view MatchEnd = "match end";   // a match's result
inline constexpr std::string_view SharePage = "share page"; // never filled
inline constexpr std::string_view Settings = "settings";    // the settings panel opened; never filled
} // namespace slot

class FrequencyCaps {
public:
    FrequencyCaps(const engine::Engine& engine, const settings::Settings& settings);

    // A request for an advert the player did not ask for, from slot (one of slot::, or "" for a place
    // with no rule of its own). true: fill it; the interval runs from now.
    bool fill(std::string_view slot);
    // The player has just signed up: the quiet time starts.
    void signedUp();

private:
    const engine::Engine& engine_;
    double interval_;
    double quietAfterSignUp_;
    int matchEndEvery_;
    std::optional<double> lastAdvert_;
    std::optional<double> signedUpAt_;
    int matchEnds_ = 0; // requests from the match end since its last fill
};

} // namespace talvine::ads
