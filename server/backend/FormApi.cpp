/*
 * Answers the app's form requests: each names an action by its TAG and gets one text body back
 * through a callback. handle finds the action's row in routes(), checks field sizes and the API
 * key, and takes one configuration snapshot into a Context; run then checks the login and calls
 * the row's handler. A handler returns either a finished body or an Answer that replies later, as
 * onHasher does for password work on separate threads. Some settings are cached per thread and
 * configuration revision. Destruction stops the hasher first, since its jobs may use this object.
 */
#include "backend/FormApi.h"

#include <algorithm>
#include <atomic>
#include <future>

#include <spdlog/spdlog.h>

#include "backend/FormContext.h"
#include "backend/PasswordHasher.h"
#include "backend/Replies.h"
#include "backend/Values.h"
#include "common/AddressKey.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/RequestId.h"
#include "common/ServerClock.h"
#include "common/Sqlite.h"
#include "protocol/Actions.h"

namespace talvine::backend {

using server::Form;
namespace crypto = server::crypto;
namespace action = protocol::action;
namespace field = protocol::field;

// Which login an action needs.
enum class Login {
    None,          // anyone with the API key
    Token,         // a valid login token
    TokenAndUserId // a valid token, and "user_id" naming the token's own user
};

// A row drives a request from check to call: handle matches tag and applies fieldLimits, run
// enforces login before it calls handler.
struct FormApi::Route {
    std::string_view tag;
    Answer (FormApi::*handler)(const Form&, Context&);
    Login login;
    // The longest value of each of the action's own fields; the envelope's are below.
    std::vector<std::pair<std::string_view, std::size_t>> fieldLimits;
};

// Add an action: its tag in protocol/Actions.h, a handler (declared in FormApi.h) and a row here.
const std::vector<FormApi::Route>& FormApi::routes() {
    // Built once, on first use. A field left out of its row falls back to the general limit in
    // limitOf, so a long one such as id_token needs an entry.
    static const std::vector<Route> table = {
        {action::AddAction, &FormApi::addAction, Login::None, {{"user_id", 200}, {"action", 200}}},
        {action::UserInfo, &FormApi::userInfo, Login::Token, {}},
        {action::Login, &FormApi::login, Login::None, {{"mobile", 32}, {"password", 256}}},
        {action::LoginGoogle,
         &FormApi::loginGoogle,
         Login::None,
         {{"email", 254}, {"name", 100}, {"login_type", 8}, {"id_token", 8192}}},
        {action::UserExist, &FormApi::userExist, Login::None, {{"mobile", 32}}},
        {action::Otp,
         &FormApi::otp,
         Login::None,
         {{"mobile", 32}, {"type", 32}, {"description", 300}, {"paytm", 100}, {"data", 4096}}},
        {action::VerifyOtp, &FormApi::verifyOtp, Login::None, {{"record", 64}, {"otp", 16}}},
        {action::NewPassword,
         &FormApi::newPassword,
         Login::Token,
         {{"mobile", 32}, {"password", 256}, {"old_password", 256}}},
        {action::ResetPassword, &FormApi::resetPassword, Login::None, {{"record", 64}, {"otp", 16}, {"password", 256}}},
        {action::MakePaymentRequest,
         &FormApi::makePaymentRequest,
         Login::TokenAndUserId,
         {{"user_id", 200}, {"coin", 16}, {field::RequestKey, 64}}},
        {action::Account,
         &FormApi::account,
         Login::TokenAndUserId,
         {{"transfer_type", 8}, {"user_id", 200}, {"mobile", 32}, {"amount", 16}, {field::RequestKey, 64}}},
        {action::PaymentHistory, &FormApi::paymentHistory, Login::TokenAndUserId, {{"user_id", 200}}},
        {action::RedeemHistory, &FormApi::redeemHistory, Login::TokenAndUserId, {{"user_id", 200}}},
        {action::GameHistory, &FormApi::gameHistory, Login::TokenAndUserId, {{"user_id", 200}}},
        {action::VideoReward,
         &FormApi::videoReward,
         Login::TokenAndUserId,
         {{"user_id", 200}, {field::RequestKey, 64}}},
        {action::Profile, &FormApi::profile, Login::TokenAndUserId, {{"user_id", 200}}},
        {action::PlayerProfile, &FormApi::playerProfile, Login::TokenAndUserId, {{"user_id", 200}, {"player_id", 32}}},
        {action::UpdateProfile,
         &FormApi::updateProfile,
         Login::TokenAndUserId,
         {{"user_id", 200}, {"name", 100}, {"avatar", 32}}},
        {action::Leaderboard,
         &FormApi::leaderboard,
         Login::TokenAndUserId,
         {{"user_id", 200}, {"board", 16}, {"page", 16}}},
        // The chat: 50 lines of 200 characters of up to 4 bytes, with the JSON around them.
        {action::ReportPlayer,
         &FormApi::reportPlayer,
         Login::TokenAndUserId,
         {{"user_id", 200}, {"player_id", 32}, {"room_id", 128}, {"reason", 16}, {"chat", 48000}}},
    };
    return table;
}

namespace {

// The envelope every request carries, and the limit for a field no route names.
constexpr std::pair<std::string_view, std::size_t> kEnvelopeLimits[] = {
    {"TAG", 32}, {"key", 256}, {"gameVersion", 32}, {"device", 200}, {"token", 128}, {"fcm", 4096}};
constexpr std::size_t kOtherFieldLimit = 1024;

// The route's own limits come first, so a row can override the envelope's. For example, mobile may
// have 32 bytes for Login but 1024 for UserInfo, whose row does not name it.
std::size_t limitOf(const std::vector<std::pair<std::string_view, std::size_t>>& own, const std::string& name) {
    for (const auto& [n, max] : own)
        if (n == name) return max;
    for (const auto& [n, max] : kEnvelopeLimits)
        if (n == name) return max;
    return kOtherFieldLimit;
}

} // namespace

// What each request reads of the configuration, kept by each thread for the revision it was read at: no
// lock and no settings parsed again while the configuration stays the same.
struct FormApi::PerRevision {
    std::uint64_t owner = 0; // the FormApi's serial (an address could be another's after it)
    std::uint64_t revision = 0;
    int ipv6PrefixLength = 64;
    std::int64_t tokenIdleSeconds = 0;
    std::shared_ptr<const std::string> publicJson; // made when first asked for
};

// Each thread has one slot, shared by the FormApi objects it serves, so the returned reference
// holds these values only until the same thread asks for another object or revision. A refill sets
// publicJson to null, which makes publicConfigJson fetch the text of the new revision.
FormApi::PerRevision& FormApi::perRevision(const Context& ctx) const {
    thread_local PerRevision kept;
    // A fresh slot has owner 0 and serials start at 1, so a thread's first use fills it.
    if (kept.owner != serial_ || kept.revision != ctx.cfgSnap.revision) {
        kept = {serial_, ctx.cfgSnap.revision, HttpSettings::from(ctx.cfg()).ipv6PrefixLength,
                LoginSettings::from(ctx.cfg()).tokenIdleSeconds(), nullptr};
    }
    return kept;
}

// Reads the hashing limits once, from the configuration at construction, and throws
// std::runtime_error when weakPasswordHashing returns a complaint about them.
FormApi::FormApi(ServiceParts& parts) : parts_(parts), serial_(nextSerial()) {
    auto snap = parts_.config.snapshot();
    const auto& cfg = *snap.root;
    auto hash = PasswordHashSettings::from(cfg);
    if (auto weak = weakPasswordHashing(hash); !weak.empty()) throw std::runtime_error(weak);
    // The pool's memory is bounded: never more hashes at once than the budget holds.
    std::int64_t byMemory = std::max<std::int64_t>(1, hash.maxMemoryKib / std::max<std::int64_t>(1, hash.memKib));
    // With maxMemoryKib 262144, memKib 65536 and workers 8, byMemory is 4 and four threads hash.
    // The clamp keeps the count within 1 to 64 before the cast to an unsigned type.
    auto workers = static_cast<std::size_t>(std::clamp<std::int64_t>(std::min(hash.workers, byMemory), 1, 64));
    limits_ = std::make_unique<Limits>(parts_.store, workers,
                                       static_cast<std::size_t>(std::max<std::int64_t>(0, hash.maxWaiting)));
    // Both costs must be set before dummyHash_ is made below, because passwordHash reads them.
    limits_->hashOps = static_cast<unsigned long long>(hash.ops);
    limits_->hashMemBytes = static_cast<std::size_t>(hash.memKib) * 1024;
    spdlog::info("password hashing: {} at once ({} KiB each), {} more may wait", workers, hash.memKib,
                 std::max<std::int64_t>(0, hash.maxWaiting));
    // Compared against when a number is unknown, so a login costs the same either way.
    dummyHash_ = passwordHash(crypto::randomHex(16));
}

std::uint64_t FormApi::nextSerial() {
    // Atomic, so that objects built on several threads still get different serials; 0 stays free
    // to mark an unused PerRevision.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

FormApi::~FormApi() {
    stop();
}

// The destructor calls this too, after a possible explicit call, so both parts must bear being
// stopped twice.
void FormApi::stop() {
    limits_->hasher.stop();
    limits_->usage.stop();
}

// The member pointer picks which pair of limits applies. Counting keys carry the action and the
// kind of source, such as "login:d:" plus the device, so actions do not share counts and a device
// never collides with an address. An empty device or address skips its check. Once the device is
// refused, the address is not asked.
bool FormApi::withinRate(const char* action, RateSettings::PerAction RateSettings::*limits, const Context& ctx) {
    const auto rate = RateSettings::from(ctx.cfg());
    const auto& limit = rate.*limits;
    std::string prefix = std::string(action) + ":";
    if (!ctx.device.empty() &&
        !limits_->open.allow(prefix + "d:" + ctx.device, limit.perDevice, rate.windowSeconds, ctx.now)) {
        refused(Limit::DeviceRate);
        return false;
    }
    if (!ctx.clientAddress.empty() &&
        !limits_->open.allow(prefix + "a:" + ctx.clientAddress, limit.perAddress, rate.windowSeconds, ctx.now)) {
        refused(Limit::AddressRate);
        return false;
    }
    return true;
}

void FormApi::refused(Limit limit) const {
    // Metrics are optional: without them a refusal goes uncounted but is still answered.
    if (parts_.metrics) parts_.metrics->refused(limit);
}

std::size_t FormApi::passwordHashes() const {
    return limits_->hasher.inFlight();
}

std::string FormApi::passwordHash(const std::string& password) const {
    // The costs come from limits_, not from the request's configuration snapshot.
    return crypto::hashPassword(password, limits_->hashOps, limits_->hashMemBytes);
}

// Wraps slow password work in a deferred Answer. The work runs on the hasher, its exceptions
// become error replies there, and a full queue is answered at once after calling the optional
// refused callback. What work captures must stay valid after the handler has returned, so it
// should own its data and not refer to the form or the Context.
FormApi::Answer FormApi::onHasher(std::function<std::string()> work, std::function<void()> refused) {
    return Answer::deferred([this, work = std::move(work), refused = std::move(refused)](Done done) {
        // Shared because both the queued job and the path for a full queue below need the
        // callback.
        auto reply = std::make_shared<Done>(std::move(done));
        // The request id is read here, on the submitting thread, and travels with the job.
        bool queued = limits_->hasher.submit([work, reply, id = server::currentRequestId()]() -> std::function<void()> {
            server::RequestScope scope(id); // the hashing thread's lines belong to the request too
            std::string body;
            try {
                body = work();
            } catch (const server::sql::Error& e) {
                if (!e.isBusy()) spdlog::error("password work failed: {}", e.what());
                body = notOk("The service is busy. Please try again.");
            } catch (const StoreUnavailable& e) {
                spdlog::warn("password work: {}", e.what());
                body = notOk("The service is busy. Please try again.");
            } catch (const std::exception& e) {
                spdlog::error("password work failed: {}", e.what());
                body = notOk("The service had an internal error.");
            }
            // The reply is handed back as a function for the hasher to run, which keeps sending it
            // outside the try block: a failure while replying is not taken for failed password
            // work.
            return [reply, body = std::move(body)] { (*reply)(body); };
        });
        if (!queued) {
            // The parameter refused hides the member function of that name, hence this->.
            this->refused(Limit::HashingQueue);
            if (refused) refused();
            (*reply)(notOk("The service is busy. Please try again in a moment."));
        }
    });
}

// Checks run from cheap to costly, and nothing reaches the store before the TAG, the field sizes
// and the API key have passed. Errors that are neither a busy database, an unavailable store nor a
// reused request key leave as exceptions, so the caller has to handle those.
void FormApi::handle(const Form& form, const std::string& clientAddress, Done done) {
    auto tag = form.get(field::Tag);
    if (!tag || tag->empty()) return done(notOk("The request has no TAG."));
    const Route* route = nullptr;
    for (const auto& r : routes())
        if (r.tag == *tag) route = &r;
    static const decltype(Route::fieldLimits) none;
    // Sizes are checked even for an unknown TAG, against the envelope's and the general limit.
    for (const auto& [name, value] : form.fields())
        if (value.size() > limitOf(route ? route->fieldLimits : none, name))
            return done(notOk("The field \"" + name + "\" is too long."));
    if (!route) return done(notOk("Unknown TAG."));
    // The comparison takes constant time, so that its duration does not tell how much of a guessed
    // key was right.
    if (!crypto::constantTimeEquals(form.value(field::Key), parts_.secrets.apiKey))
        return done(notOk("Invalid API key."));
    Context ctx;
    // One snapshot serves the whole request, so a configuration change midway cannot mix old and
    // new settings.
    ctx.cfgSnap = parts_.config.snapshot();
    ctx.now = parts_.clock.now();
    ctx.device = form.value(field::Device);
    ctx.gameVersion = form.value(field::GameVersion);
    ctx.clientAddress = server::addressKey(clientAddress, perRevision(ctx).ipv6PrefixLength);
    try {
        // done is passed by reference and run moves it only after the handler has returned, so it
        // is still usable in the catch blocks when a handler throws.
        run(*route, form, ctx, done);
    } catch (const server::sql::Error& e) {
        if (!e.isBusy()) throw;
        spdlog::warn("{}: database busy", *tag);
        done(notOk("The service is busy. Please try again."));
    } catch (const StoreUnavailable& e) {
        spdlog::warn("{}: {}", *tag, e.what());
        done(notOk("The service is busy. Please try again."));
    } catch (const RequestKeyReused&) {
        done(notOk("This request key was used for another request."));
    }
}

// Fills ctx.user for routes that need a login; with Login::None it stays unset here and a user_id
// in the form is not compared with anything.
void FormApi::run(const Route& route, const Form& f, Context& ctx, Done& done) {
    if (route.login != Login::None) {
        std::string token = f.value(field::Token);
        if (token.empty()) return done(notValid());
        // The store is asked by the token's hash, never by the token itself.
        ctx.user = parts_.store.userByToken(crypto::sha256Hex(token), ctx.now, perRevision(ctx).tokenIdleSeconds);
        if (!ctx.user) return done(notValid());
        // Wallet actions name their user; only the token's own user may act.
        if (f.has("user_id") && trim(f.value("user_id")) != std::to_string(ctx.user->id))
            return done(notOk("This request does not belong to the logged-in user."));
        // With Login::Token a user_id may be missing, though one that is sent has to match;
        // TokenAndUserId also insists on its presence.
        if (route.login == Login::TokenAndUserId && !f.has("user_id"))
            return done(notOk("The request has no user_id."));
    }
    Answer a = (this->*route.handler)(f, ctx);
    if (a.later)
        a.later(std::move(done));
    else
        done(std::move(a.body));
}

// Blocks the calling thread until the reply is there, including any wait for the hasher. An
// exception from handle passes straight to the caller, before the future is waited on.
std::string FormApi::handleNow(const Form& form, const std::string& clientAddress) {
    // Shared because a promise cannot be copied, while the callback that holds it may have to be.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    handle(form, clientAddress, [promise](std::string body) { promise->set_value(std::move(body)); });
    return future.get();
}

// Looks first in the thread's own slot, without a lock, then in the copy shared by all threads,
// which the first thread to need a revision builds. The result is a list of members without the
// outer braces, such as "FORCE_UPDATE":0,"PORT":7070, so it can be placed inside a larger object.
const std::string& FormApi::publicConfigJson(Context& ctx) {
    PerRevision& kept = perRevision(ctx);
    if (kept.publicJson) return *kept.publicJson;

    static const std::vector<std::string> members = {"FORCE_UPDATE", "game_constrains", "KEY",         "IP_ADDRESS",
                                                     "PORT",         "Text_MSG",        "feature",     "Game_Price",
                                                     "ReferralText", "NOTICE",          "NOTICE_TEXT", "ads"};
    std::lock_guard lock(cacheMutex_);
    // Tested under the lock, so threads that arrive together after a change build the text once
    // and the others reuse it.
    if (!cachedPublic_ || cachedRevision_ != ctx.cfgSnap.revision) {
        std::string s;
        for (const auto& m : members) {
            auto it = ctx.cfg().find(m);
            // A member missing from the configuration is left out, not sent as null.
            if (it == ctx.cfg().end()) continue;
            if (!s.empty()) s.push_back(',');
            s += nlohmann::json(m).dump();
            s.push_back(':');
            s += it->dump();
        }
        // The house's share of a won game's pot, so the app can tell the winner's share before a game.
        if (!s.empty()) s.push_back(',');
        s += "\"COMMISSION_PERCENT\":" + std::to_string(WalletSettings::from(ctx.cfg()).commissionPercent);
        cachedPublic_ = std::make_shared<const std::string>(std::move(s));
        cachedRevision_ = ctx.cfgSnap.revision;
    }
    // The slot shares ownership of the text, so a rebuild by another thread cannot free what this
    // thread has returned by reference.
    kept.publicJson = cachedPublic_;
    return *kept.publicJson;
}

// Has to keep the same members as appendUserJson, which writes the same object straight into a
// string.
nlohmann::json userJson(const UserRecord& u, const std::string& token) {
    return nlohmann::json{{"id", u.id},
                          {"token", token},
                          {"name", u.name},
                          {"image", u.image},
                          {"mobile", u.mobile},
                          {"coin", u.coin},
                          {"deposit_coin", u.depositCoin},
                          {"r_code", u.rCode},
                          {"email", u.email}};
}

namespace {

// A JSON string of the text: plain printable ASCII as it is, anything else as the JSON library writes it.
void appendJsonString(std::string& out, std::string_view text) {
    // Bytes of 0x80 and above fail this test whether char is signed or not: as negative values
    // they are below 0x20, as positive ones above 0x7e.
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        // The library escapes quotes, backslashes and control characters; it throws on text that
        // is not valid UTF-8.
        out += nlohmann::json(std::string(text)).dump();
        return;
    }
    out += '"';
    out.append(text.data(), text.size());
    out += '"';
}

} // namespace

// Builds the text without a JSON tree in between. A new member belongs in both functions, here at
// its alphabetical place: "level" would go between image and mobile.
void appendUserJson(std::string& out, const UserRecord& u, const std::string& token) {
    // The members in userJson's order (a tree's, sorted by name).
    out += "{\"coin\":";
    out += std::to_string(u.coin);
    out += ",\"deposit_coin\":";
    out += std::to_string(u.depositCoin);
    out += ",\"email\":";
    appendJsonString(out, u.email);
    out += ",\"id\":";
    out += std::to_string(u.id);
    out += ",\"image\":";
    appendJsonString(out, u.image);
    out += ",\"mobile\":";
    appendJsonString(out, u.mobile);
    out += ",\"name\":";
    appendJsonString(out, u.name);
    out += ",\"r_code\":";
    appendJsonString(out, u.rCode);
    out += ",\"token\":";
    appendJsonString(out, token);
    out += '}';
}

} // namespace talvine::backend
