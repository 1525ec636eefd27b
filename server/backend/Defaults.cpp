/*
 * Supplies the built-in settings by parsing a JSON text held in the source. Each call parses the
 * text again and returns its own value, so a caller may change the result without affecting
 * others.
 */
#include "backend/Defaults.h"

#include <nlohmann/json.hpp>

namespace talvine::backend {

// The compiler does not check the text inside the literal, so a syntax slip shows only when this
// is called and parse throws. A new member meant for the app must also be added to the list in
// FormApi::publicConfigJson, which picks members by name. Keep the kind of each value: prices and
// ON are strings, while FORCE_UPDATE and PORT are numbers, and they are delivered unchanged.
// Groups such as rate and arena are not set here; their readers pass their own fallbacks.
nlohmann::json defaultConfig() {
    // Members in capitals and game_constrains go to the app as they stand; the lower-case groups after
    // "ads" are read only by this service.
    return nlohmann::json::parse(R"json({
  "FORCE_UPDATE": 0,
  "game_constrains": {
    "game_running": 1,
    "ads_on": 0,
    "what_app": 0,
    "welcome_message": "Welcome to Talvine!",
    "youtube_link": "",
    "app_url": "",
    "stop_reason": "The game is under maintenance. Please come back later.",
    "minimum_coin_limit": 100,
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
  "ads": { "status": 0, "ad": [] },

  "http": { "max_body_bytes": 16384, "threads": 0, "trusted_proxies": [] },
  "password_hash": { "opslimit": 2, "memlimit_kib": 65536 },
  "login": { "max_failures_per_number": 5, "max_failures_per_device": 20, "window_seconds": 900 },
  "otp": { "ttl_seconds": 600, "max_attempts": 5, "max_per_hour": 5 },
  "wallet": {
    "min_deposit": 10,
    "max_deposit": 100000,
    "max_withdrawal": 1000000,
    "video_reward_coins": 5,
    "video_reward_daily_cap": 5,
    "video_reward_account": "deposit",
    "commission_percent": 10,
    "history_limit": 50
  },
  "payment": {
    "provider": "",
    "allow_local_off_loopback": false,
    "gateway_url": "",
    "gateway_secret_file": "",
    "public_base_url": ""
  },
  "sms": { "gateway_url_template": "", "sender": "TALVINE" },
  "google": { "issuer": "", "client_id": "", "jwks_file": "", "leeway_seconds": 60, "local_issuer": "" }
})json");
}

} // namespace talvine::backend
