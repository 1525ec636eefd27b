#pragma once
// Where the lobby reaches services that other parts of the app provide. Each hook may be left
// empty; the lobby then does what is written next to it. The advert service sets the two video
// hooks when it starts; tests set refreshUserRecord to watch the refreshes.
#include <functional>

namespace talvine::lobby {

struct Seams {
    // A full-screen video advert, if one is ready, each time the lobby is shown. Empty: none.
    static inline std::function<void()> showVideoAds;
    // The rewarded video behind the lobby's free-coins button. Empty: the button does nothing.
    static inline std::function<void()> showRewardVideo;
    // Asks the backend for the user record. Empty: GameManager::RefreshGameServer.
    static inline std::function<void()> refreshUserRecord;

    static void clear() {
        showVideoAds = nullptr;
        showRewardVideo = nullptr;
        refreshUserRecord = nullptr;
    }
};

} // namespace talvine::lobby
