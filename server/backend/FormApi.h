#pragma once
// The app's form API: every action is a form posted to one address, its "TAG" naming the action.
// FormApi.cpp holds the one route table: per action its handler, whether it needs a login, and the
// longest value each field may have. The handlers live in AccountActions.cpp, WalletActions.cpp and
// PlayerActions.cpp;
// storage goes through Store.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/BackendMetrics.h"
#include "backend/ServiceParts.h"
#include "backend/ServiceSettings.h"
#include "backend/Store.h"
#include "common/ConfigStore.h"

namespace talvine::server {
class Form;
} // namespace talvine::server

namespace talvine::backend {

class FormApi {
public:
    // Takes the reply body of one action; called exactly once, possibly from a worker thread.
    using Done = std::function<void(std::string body)>;

    explicit FormApi(ServiceParts& parts);
    ~FormApi();
    // Password hashes running and waiting (the metrics page).
    std::size_t passwordHashes() const;
    FormApi(const FormApi&) = delete;
    FormApi& operator=(const FormApi&) = delete;

    // One action from a client at clientAddress (empty when not known; an IPv6 client's limits count
    // its whole prefix, "http.ipv6_prefix_length").
    void handle(const server::Form& form, const std::string& clientAddress, Done done);
    // The same, waiting for the reply (tests and tools).
    std::string handleNow(const server::Form& form, const std::string& clientAddress = "");
    // Lets queued work finish and refuses what comes after; called before the HTTP front goes away.
    void stop();

    // What a handler gives: the reply now, or work that replies later through Done.
    struct Answer {
        Answer(std::string reply) : body(std::move(reply)) {} // NOLINT: a handler returns its reply text
        static Answer deferred(std::function<void(Done)> work) {
            Answer a{std::string()};
            a.later = std::move(work);
            return a;
        }
        std::string body;
        std::function<void(Done)> later;
    };

private:
    struct Context;
    struct Route;
    static const std::vector<Route>& routes();
    void run(const Route& route, const server::Form& form, Context& ctx, Done& done);

    // Accounts (AccountActions.cpp).
    Answer userInfo(const server::Form& f, Context& ctx);
    Answer addAction(const server::Form& f, Context& ctx);
    Answer login(const server::Form& f, Context& ctx);
    Answer loginGoogle(const server::Form& f, Context& ctx);
    Answer userExist(const server::Form& f, Context& ctx);
    Answer otp(const server::Form& f, Context& ctx);
    Answer verifyOtp(const server::Form& f, Context& ctx);
    Answer newPassword(const server::Form& f, Context& ctx);
    Answer resetPassword(const server::Form& f, Context& ctx);
    // Wallet (WalletActions.cpp).
    Answer makePaymentRequest(const server::Form& f, Context& ctx);
    Answer account(const server::Form& f, Context& ctx);
    Answer paymentHistory(const server::Form& f, Context& ctx);
    Answer redeemHistory(const server::Form& f, Context& ctx);
    Answer gameHistory(const server::Form& f, Context& ctx);
    Answer videoReward(const server::Form& f, Context& ctx);
    // Players (PlayerActions.cpp).
    Answer profile(const server::Form& f, Context& ctx);
    Answer playerProfile(const server::Form& f, Context& ctx);
    Answer updateProfile(const server::Form& f, Context& ctx);
    Answer leaderboard(const server::Form& f, Context& ctx);
    Answer reportPlayer(const server::Form& f, Context& ctx);

    const std::string& publicConfigJson(Context& ctx);
    // Counts one request of an action anyone may send, per device and per client address (its limits
    // among the "rate" settings); false past a limit.
    bool withinRate(const char* action, RateSettings::PerAction RateSettings::*limits, const Context& ctx);
    // Counts one request of a player action by the token's user ("rate.player_actions_per_user").
    bool withinUserRate(const char* action, const Context& ctx);
    std::string passwordHash(const std::string& password) const;
    // A password guess for a number, under the login limits (LoginGate): the number's stored credential
    // (none: the guess is checked against a dummy, at the same cost), checked on the hashing pool.
    // Wrong: the reply is refusal.wrong; right: the guess no longer counts, and the reply is what
    // `then` makes for the user id.
    struct Refusals {
        const char* wrong;
        const char* tooMany; // followed by the wait and "."
    };
    Answer checkedPassword(const std::string& mobile, const std::optional<std::pair<std::int64_t, std::string>>& cred,
                           const std::string& password, const Context& ctx, Refusals refusal,
                           std::function<std::string(std::int64_t userId)> then);
    // Runs work (which hashes a password) on the hashing pool and replies with what it returns; when the
    // pool is full the reply says so at once and refused runs instead.
    Answer onHasher(std::function<std::string()> work, std::function<void()> refused = {});
    // Counts a request refused by the limit (on the metrics page).
    void refused(Limit limit) const;

    ServiceParts& parts_;
    struct Limits;
    std::unique_ptr<Limits> limits_;
    std::string dummyHash_;

    std::mutex cacheMutex_;
    std::uint64_t cachedRevision_ = 0;
    std::shared_ptr<const std::string> cachedPublic_;
    struct PerRevision;
    PerRevision& perRevision(const Context& ctx) const;
    static std::uint64_t nextSerial();
    const std::uint64_t serial_;
};

nlohmann::json userJson(const UserRecord& u, const std::string& token);
// The same object's text, appended without building a tree (USER_INFO's reply, answered most often).
void appendUserJson(std::string& out, const UserRecord& u, const std::string& token);

} // namespace talvine::backend
