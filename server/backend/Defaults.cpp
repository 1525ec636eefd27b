/*
 * Joins two sets of defaults into one JSON tree: the app's members, parsed from a literal on each
 * call, and the service's settings merged into them.
 */
#include "backend/Defaults.h"

#include <nlohmann/json.hpp>

#include "backend/ServiceSettings.h"
#include "common/ConfigStore.h"

namespace talvine::backend {

// A new top-level member for the app also needs its name in the list of FormApi::publicConfigJson,
// which copies by name and skips the rest.
nlohmann::json defaultConfig() {
    // Members in capitals and game_constrains go to the app as they stand. The service's own settings
    // (and game_constrains.minimum_coin_limit, which both read) come with their defaults from
    // ServiceSettings.h.
    auto config = nlohmann::json::parse(R"json({
  "FORCE_UPDATE": 0,
  "game_constrains": {
    "game_running": 1,
    "ads_on": 0,
    "what_app": 0,
    "welcome_message": "Welcome to Talvine!",
    "youtube_link": "",
    "app_url": "",
    "stop_reason": "The game is under maintenance. Please come back later.",
    "app_version": "1.0"
  },
  "KEY": "talvine-local",
  "IP_ADDRESS": "127.0.0.1",
  "PORT": 7070,
  "Text_MSG": {
    "WITHDRAW_COIN": "Coins you won in games. You can withdraw them to your wallet.",
    "DEPOSIT_COIN": "Coins you added. You can play with them but not withdraw them.",
    "COIN_TO_RUPEE": "1 coin = Rs. 1"
  },
  "feature": { "YOUTUBE": 0 },
  "Game_Price": {
    "ONLINE": [
      { "price": "10", "TimingLabel": "Open all day", "ON": "1" },
      { "price": "50", "TimingLabel": "Open all day", "ON": "1" },
      { "price": "100", "TimingLabel": "Open all day", "ON": "1" },
      { "price": "500", "TimingLabel": "Open in the evening", "ON": "0" }
    ]
  },
  "ReferralText": "Invite your friends to Talvine and play four in a row together.",
  "NOTICE": 0,
  "NOTICE_TEXT": "",
  "ads": { "status": 0, "ad": [] }
})json");
    // A deep merge, since both sides carry game_constrains: the members above stay and
    // minimum_coin_limit joins them, where a plain assignment would replace the whole object.
    server::ConfigStore::deepMerge(config, settings::defaults());
    return config;
}

} // namespace talvine::backend
