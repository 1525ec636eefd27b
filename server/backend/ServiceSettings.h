#pragma once
// The service's own settings, read from the live configuration in typed groups: the one place that
// names each key, its default (the member's initial value) and its range. The built-in configuration
// (Defaults.cpp) takes these defaults from here, so `config get` shows them and `config set` knows
// their kinds.
//
// Reading never fails: a value of the wrong kind (not a whole number, not text, not true or false)
// counts as unset and gives the default; a number outside its range gives the nearest end of it.
// A number may be a JSON number or decimal text ("7", "0.5" where fractions are allowed).
//
// Add a setting: a member with its default and a line in its group's fields().
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/GoogleAuth.h"
#include "backend/Store.h"

namespace talvine::backend {

namespace settings {

// A JSON number or decimal text as a whole number; nullopt for anything else (fractions, text that is not
// a number, values far outside int64).
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

// Fills a group's members from the configuration's object of that group (nullptr: none).
class Reader {
public:
    explicit Reader(const nlohmann::json* group) : group_(group) {}
    template <class Int> void operator()(const char* key, Int& member, std::int64_t low, std::int64_t high) {
        if (const nlohmann::json* v = find(key))
            if (auto n = wholeNumber(*v)) member = static_cast<Int>(std::clamp(*n, low, high));
    }
    void operator()(const char* key, std::string& member);
    void operator()(const char* key, bool& member);
    void operator()(const char* key, double& member, double low, double high);
    void operator()(const char* key, nlohmann::json& member); // as it stands; its reader checks it

private:
    const nlohmann::json* find(const char* key) const;
    const nlohmann::json* group_;
};

// Writes a group's members into a JSON object: the built-in defaults.
class Writer {
public:
    explicit Writer(nlohmann::json& group) : group_(group) {}
    template <class Int> void operator()(const char* key, const Int& member, std::int64_t, std::int64_t) {
        group_[key] = static_cast<std::int64_t>(member);
    }
    void operator()(const char* key, const double& member, double, double) { group_[key] = member; }
    template <class Value> void operator()(const char* key, const Value& member) { group_[key] = member; }

private:
    nlohmann::json& group_;
};

template <class Group> Group read(const nlohmann::json& cfg) {
    Group g;
    auto it = cfg.find(Group::kGroup);
    Reader reader(it != cfg.end() && it->is_object() ? &*it : nullptr);
    g.fields(reader);
    return g;
}

// Every group's defaults, as the configuration holds them.
nlohmann::json defaults();

} // namespace settings

// "http", read at start.
struct HttpSettings {
    static constexpr const char* kGroup = "http";
    std::int64_t maxBodyBytes = 16384; // larger request bodies get 413
    std::int64_t threads = 0;          // request threads; 0: one per core, from 2 to 16
    std::int64_t maxConnections = 0;   // 0: what the descriptor limit leaves room for, at most 10000
    nlohmann::json trustedProxies = nlohmann::json::array(); // the balancers' addresses (ClientAddress.h)
    // Open at once from one client address.
    std::int64_t maxConnectionsPerAddress = 256;
    // A connection that sends nothing this long after its accept is closed.
    std::int64_t firstByteSeconds = 10;
    // An IPv6 client counts by its prefix of this length in every per-address limit (live for the
    // form API's limits; the connection cap reads it at start).
    int ipv6PrefixLength = 64;

    template <class F> void fields(F& f) {
        f("max_body_bytes", maxBodyBytes, 1024, 1 << 30);
        f("threads", threads, 0, 256);
        f("max_connections", maxConnections, 0, 1 << 20);
        f("max_connections_per_address", maxConnectionsPerAddress, 1, 1 << 20);
        f("first_byte_seconds", firstByteSeconds, 1, 60);
        f("trusted_proxies", trustedProxies);
        f("ipv6_prefix_length", ipv6PrefixLength, 32, 128);
    }
    static HttpSettings from(const nlohmann::json& cfg) { return settings::read<HttpSettings>(cfg); }
    bool operator==(const HttpSettings&) const = default;
};

// "password_hash", read at start.
struct PasswordHashSettings {
    static constexpr const char* kGroup = "password_hash";
    std::int64_t ops = 2;               // argon2id passes
    std::int64_t memKib = 65536;        // argon2id memory per hash
    std::int64_t workers = 2;           // hashes at once
    std::int64_t maxMemoryKib = 262144; // memory all hashes at once may take
    std::int64_t maxWaiting = 32;       // hashes that may wait for a worker

    template <class F> void fields(F& f) {
        // Below OWASP's minimum the service refuses to start (weakPasswordHashing), so the ranges allow it.
        f("opslimit", ops, 1, 1000);
        f("memlimit_kib", memKib, 8, 4 << 20);
        f("workers", workers, 1, 64);
        f("max_memory_kib", maxMemoryKib, 8, 1 << 30);
        f("max_waiting", maxWaiting, 0, 1'000'000);
    }
    static PasswordHashSettings from(const nlohmann::json& cfg) { return settings::read<PasswordHashSettings>(cfg); }
    bool operator==(const PasswordHashSettings&) const = default;
};

// "login": failed logins (LoginGate.h) and the life of a login token.
struct LoginSettings {
    static constexpr const char* kGroup = "login";
    int freeFailures = 3;
    std::int64_t firstDelay = 5;      // seconds
    std::int64_t maxDelay = 900;      // seconds
    std::int64_t forgetAfter = 86400; // a number key with no failure for this long starts again
    int perDevice = 20;               // failures per device across numbers within the window
    int perAddress = 100;             // failures per client address across numbers within the window
    std::int64_t window = 900;
    std::int64_t tokenIdleDays = 90; // a login token unused this long is no longer valid

    template <class F> void fields(F& f) {
        f("free_failures", freeFailures, 0, 1'000'000'000);
        f("first_delay_seconds", firstDelay, 0, 86400);
        f("max_delay_seconds", maxDelay, 0, 30 * 86400);
        f("forget_after_seconds", forgetAfter, 1, 1'000'000'000);
        f("max_failures_per_device", perDevice, 1, 1'000'000'000);
        f("max_failures_per_address", perAddress, 1, 1'000'000'000);
        f("window_seconds", window, 1, 1'000'000'000);
        f("token_idle_days", tokenIdleDays, 1, 36500); // a hundred years stays far inside int64 in seconds
    }
    std::int64_t tokenIdleSeconds() const { return tokenIdleDays * 86400; }
    static LoginSettings from(const nlohmann::json& cfg) { return settings::read<LoginSettings>(cfg); }
    bool operator==(const LoginSettings&) const = default;
};

// "otp": one-time passwords.
struct OtpSettings {
    static constexpr const char* kGroup = "otp";
    std::int64_t ttlSeconds = 600;
    int maxAttempts = 5; // wrong tries per code
    OtpLimits limits{5, 10, 20, 1000};

    template <class F> void fields(F& f) {
        f("ttl_seconds", ttlSeconds, 1, 7 * 86400);
        f("max_attempts", maxAttempts, 1, 1000);
        f("max_per_hour", limits.perNumber, 0, 1'000'000'000);
        f("max_per_device_per_hour", limits.perDevice, 0, 1'000'000'000);
        f("max_per_address_per_hour", limits.perAddress, 0, 1'000'000'000);
        f("max_total_per_hour", limits.total, 0, 1'000'000'000);
    }
    static OtpSettings from(const nlohmann::json& cfg) { return settings::read<OtpSettings>(cfg); }
    bool operator==(const OtpSettings&) const = default;
};

// "rate": the actions anyone may send without a login, per device and per client address.
struct RateSettings {
    static constexpr const char* kGroup = "rate";
    struct PerAction {
        int perDevice = 120;
        int perAddress = 600;
        bool operator==(const PerAction&) const = default;
    };
    std::int64_t windowSeconds = 60;
    PerAction userExist;
    PerAction addAction;
    int playerActionsPerUser = 120; // each of the profile, leaderboard and report actions, per user
    int reportsPerHour = 10;        // players one user may report within an hour

    template <class F> void fields(F& f) {
        f("window_seconds", windowSeconds, 1, 30 * 86400);
        f("user_exist_per_device", userExist.perDevice, 0, 1'000'000'000);
        f("user_exist_per_address", userExist.perAddress, 0, 1'000'000'000);
        f("add_action_per_device", addAction.perDevice, 0, 1'000'000'000);
        f("add_action_per_address", addAction.perAddress, 0, 1'000'000'000);
        f("player_actions_per_user", playerActionsPerUser, 0, 1'000'000'000);
        f("reports_per_hour", reportsPerHour, 0, 1'000'000'000);
    }
    static RateSettings from(const nlohmann::json& cfg) { return settings::read<RateSettings>(cfg); }
    bool operator==(const RateSettings&) const = default;
};

// "wallet".
struct WalletSettings {
    static constexpr const char* kGroup = "wallet";
    std::int64_t minDeposit = 10; // coins of one payment order
    std::int64_t maxDeposit = 100000;
    std::int64_t maxWithdrawal = 1000000;
    std::int64_t videoRewardCoins = 5;          // 0 switches video rewards off
    int videoRewardDailyCap = 5;                // rewards per user per UTC day
    std::string videoRewardAccount = "deposit"; // "coin": rewards are withdrawable
    int commissionPercent = 10;                 // of a won game's pot
    int historyLimit = 50;                      // records per history reply

    template <class F> void fields(F& f) {
        f("min_deposit", minDeposit, 1, 1'000'000'000);
        f("max_deposit", maxDeposit, 1, 1'000'000'000);
        f("max_withdrawal", maxWithdrawal, 1, 1'000'000'000'000);
        f("video_reward_coins", videoRewardCoins, 0, 1'000'000'000);
        f("video_reward_daily_cap", videoRewardDailyCap, 0, 1'000'000'000);
        f("video_reward_account", videoRewardAccount);
        f("commission_percent", commissionPercent, 0, 100);
        f("history_limit", historyLimit, 1, 1000);
    }
    static WalletSettings from(const nlohmann::json& cfg) { return settings::read<WalletSettings>(cfg); }
    bool operator==(const WalletSettings&) const = default;
};

// "game_constrains": the app reads this group too (its other members are in Defaults.cpp); the
// smallest withdrawal is told to the app and enforced here, one value for both.
struct GameConstraintSettings {
    static constexpr const char* kGroup = "game_constrains";
    std::int64_t minimumCoinLimit = 100;

    template <class F> void fields(F& f) { f("minimum_coin_limit", minimumCoinLimit, 0, 1'000'000'000); }
    static GameConstraintSettings from(const nlohmann::json& cfg) {
        return settings::read<GameConstraintSettings>(cfg);
    }
    bool operator==(const GameConstraintSettings&) const = default;
};

// "arena": the sweeper of games an arena left unfinished.
struct ArenaSettings {
    static constexpr const char* kGroup = "arena";
    std::int64_t unfinishedGameSeconds = 3600; // longer than any game
    std::int64_t sweepSeconds = 60;

    template <class F> void fields(F& f) {
        f("unfinished_game_seconds", unfinishedGameSeconds, 60, 1'000'000'000);
        f("sweep_seconds", sweepSeconds, 1, 3600);
    }
    static ArenaSettings from(const nlohmann::json& cfg) { return settings::read<ArenaSettings>(cfg); }
    bool operator==(const ArenaSettings&) const = default;
};

// "rating": players' ratings (Glicko-2, GameRatings.h) and the leaderboards.
struct RatingSettings {
    static constexpr const char* kGroup = "rating";
    double tau = 0.5;                          // the system constant: how fast a player's volatility moves
    std::int64_t leaderboardCacheSeconds = 30; // a board's pages are read from the store at most this often

    template <class F> void fields(F& f) {
        f("tau", tau, 0.2, 1.2);
        f("leaderboard_cache_seconds", leaderboardCacheSeconds, 1, 86400);
    }
    static RatingSettings from(const nlohmann::json& cfg) { return settings::read<RatingSettings>(cfg); }
    bool operator==(const RatingSettings&) const = default;
};

// "payment" (PaymentPages.h).
struct PaymentSettings {
    static constexpr const char* kGroup = "payment";
    std::string provider;               // "", "gateway" or "local"
    bool allowLocalOffLoopback = false; // the local provider also when the service listens elsewhere
    std::string gatewayUrl;             // where the page's Pay form posts
    std::string gatewaySecretFile;      // the HMAC secret shared with the gateway
    std::string publicBaseUrl;          // this service's public base, ending in /public/V0.5/

    template <class F> void fields(F& f) {
        f("provider", provider);
        f("allow_local_off_loopback", allowLocalOffLoopback);
        f("gateway_url", gatewayUrl);
        f("gateway_secret_file", gatewaySecretFile);
        f("public_base_url", publicBaseUrl);
    }
    static PaymentSettings from(const nlohmann::json& cfg) { return settings::read<PaymentSettings>(cfg); }
    bool operator==(const PaymentSettings&) const = default;
};

// "sms": empty: the outbox; else a URL fetched per message (Sms.h).
struct SmsSettings {
    static constexpr const char* kGroup = "sms";
    std::string gatewayUrlTemplate;

    template <class F> void fields(F& f) { f("gateway_url_template", gatewayUrlTemplate); }
    static SmsSettings from(const nlohmann::json& cfg) { return settings::read<SmsSettings>(cfg); }
    bool operator==(const SmsSettings&) const = default;
};

// "google": Google sign-in and the local issuer that stands in for it (LocalIssuer.h).
struct GoogleSignInSettings {
    static constexpr const char* kGroup = "google";
    nlohmann::json issuer = ""; // text or a list of texts; empty switches Google login off
    std::string clientId;       // the audience the ID token must name
    std::string jwksFile;       // the signing keys
    std::int64_t leewaySeconds = 60;
    std::string localIssuer; // the local issuer's own address (empty: off)

    template <class F> void fields(F& f) {
        f("issuer", issuer);
        f("client_id", clientId);
        f("jwks_file", jwksFile);
        f("leeway_seconds", leewaySeconds, 0, 86400);
        f("local_issuer", localIssuer);
    }
    // What the ID token verifier needs (GoogleAuth.h): the issuers as a list.
    GoogleSettings verifier() const;
    static GoogleSignInSettings from(const nlohmann::json& cfg) { return settings::read<GoogleSignInSettings>(cfg); }
    bool operator==(const GoogleSignInSettings&) const = default;
};

// "console": the operator console (Console.h).
struct ConsoleSettings {
    static constexpr const char* kGroup = "console";
    std::int64_t sessionIdleSeconds = 900;  // a session unused this long is signed out
    std::int64_t sessionMaxSeconds = 28800; // and any session this old
    int pageRows = 50;                      // rows of a list on one page

    template <class F> void fields(F& f) {
        f("session_idle_seconds", sessionIdleSeconds, 60, 86400);
        f("session_max_seconds", sessionMaxSeconds, 300, 7 * 86400);
        f("page_rows", pageRows, 5, 500);
    }
    static ConsoleSettings from(const nlohmann::json& cfg) { return settings::read<ConsoleSettings>(cfg); }
    bool operator==(const ConsoleSettings&) const = default;
};

// "media": the folder of the pictures served under media/ (MediaFiles.h); empty: none.
struct MediaSettings {
    static constexpr const char* kGroup = "media";
    std::string dir;
    // Origins beyond the issuer's the page may fetch from to sign in (an issuer's token endpoint).
    nlohmann::json connectOrigins = nlohmann::json::array();

    template <class F> void fields(F& f) {
        f("dir", dir);
        f("connect_origins", connectOrigins);
    }
    static MediaSettings from(const nlohmann::json& cfg) { return settings::read<MediaSettings>(cfg); }
    bool operator==(const MediaSettings&) const = default;
};

// "play": the web build's pages served at /play/ (PlayFiles.h; cmake --preset web makes them in
// build-web/web); empty: none.
struct PlaySettings {
    static constexpr const char* kGroup = "play";
    std::string dir;
    // Origins beyond the issuer's the page may fetch from to sign in (an issuer's token endpoint).
    nlohmann::json connectOrigins = nlohmann::json::array();

    template <class F> void fields(F& f) {
        f("dir", dir);
        f("connect_origins", connectOrigins);
    }
    static PlaySettings from(const nlohmann::json& cfg) { return settings::read<PlaySettings>(cfg); }
    bool operator==(const PlaySettings&) const = default;
};

} // namespace talvine::backend
