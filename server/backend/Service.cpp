#include "backend/Service.h"

#include "backend/GoogleAuth.h"
#include "backend/Sms.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/ServerClock.h"
#include "common/Sqlite.h"
#include "protocol/Actions.h"
#include "protocol/InternalApi.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace talvine::backend {

using nlohmann::json;
using server::Form;
namespace crypto = server::crypto;
namespace action = protocol::action;
namespace field = protocol::field;
namespace status = protocol::status;

// ---------------------------------------------------------------- helpers

namespace {

std::string reply(std::string_view status, const std::string& message, const json& data = json::array()) {
    return json{{"status", status}, {"message", message}, {"data", data}}.dump();
}
std::string ok(const std::string& message, const json& data = json::array()) {
    return reply(status::Ok, message, data);
}
std::string notOk(const std::string& message, const json& data = json::array()) {
    return reply(status::NotOk, message, data);
}
std::string notValid() {
    return reply(status::NotValid, "Your session has ended. Please log in again.");
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A whole number written in decimal digits only (surrounding blanks allowed), below a billion.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::string t = trim(text);
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(t);
}

bool isMobile(const std::string& m) {
    return m.size() == 10 && m.find_first_not_of("0123456789") == std::string::npos;
}

std::int64_t cfgInt(const json& cfg, const char* group, const char* key, std::int64_t fallback) {
    auto g = cfg.find(group);
    if (g == cfg.end() || !g->is_object()) return fallback;
    auto v = g->find(key);
    if (v == g->end()) return fallback;
    if (v->is_number()) return v->get<std::int64_t>();
    if (v->is_string()) {
        if (auto n = wholeNumber(v->get<std::string>())) return *n;
    }
    return fallback;
}

std::string cfgText(const json& cfg, const char* group, const char* key) {
    auto g = cfg.find(group);
    if (g == cfg.end() || !g->is_object()) return {};
    auto v = g->find(key);
    return (v != g->end() && v->is_string()) ? v->get<std::string>() : std::string();
}

std::string orderId() {
    std::string hex = crypto::randomHex(8);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    return "TV" + hex;
}

const std::vector<std::string>& publicMembers() {
    static const std::vector<std::string> m = {"FORCE_UPDATE", "game_constrains", "KEY",         "IP_ADDRESS",
                                               "PORT",         "Text_MSG",        "feature",     "Game_Price",
                                               "ReferralText", "NOTICE",          "NOTICE_TEXT", "ads"};
    return m;
}

// Longest accepted value per field; anything longer is refused before it reaches storage.
std::size_t maxLength(const std::string& field) {
    static const std::unordered_map<std::string, std::size_t> limits = {
        {"TAG", 32},       {"key", 256},         {"gameVersion", 32}, {"device", 200},      {"token", 128},
        {"fcm", 4096},     {"mobile", 32},       {"password", 256},   {"name", 100},        {"email", 254},
        {"login_type", 8}, {"id_token", 8192},   {"type", 32},        {"description", 300}, {"paytm", 100},
        {"data", 4096},    {"record", 64},       {"otp", 16},         {"user_id", 200},     {"coin", 16},
        {"amount", 16},    {"transfer_type", 8}, {"action", 200}};
    auto it = limits.find(field);
    return it == limits.end() ? 1024 : it->second;
}

std::string statusText(int s) {
    return std::to_string(s);
}

} // namespace

json userJson(const UserRecord& u, const std::string& token) {
    return json{{"id", u.id},
                {"token", token},
                {"name", u.name},
                {"image", u.image},
                {"mobile", u.mobile},
                {"coin", u.coin},
                {"deposit_coin", u.depositCoin},
                {"r_code", u.rCode},
                {"email", u.email}};
}

json gameJson(const GameRow& g) {
    json players = json::array();
    for (const auto& p : g.players)
        players.push_back(
            {{"id", p.userId}, {"name", p.name}, {"from_deposit", p.fromDeposit}, {"from_coin", p.fromCoin}});
    return json{{"game_id", g.gameId},        {"room_id", g.roomId},  {"stake", g.stake},
                {"status", g.status},         {"winner", g.winnerId}, {"winning_amount", g.winningAmount},
                {"commission", g.commission}, {"players", players}};
}

std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

bool FailureLimiter::blocked(const std::string& key, std::int64_t now, int max, std::int64_t window) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(key);
    if (it == failures_.end()) return false;
    auto& q = it->second;
    while (!q.empty() && q.front() <= now - window) q.pop_front();
    if (q.empty()) {
        failures_.erase(it);
        return false;
    }
    return static_cast<int>(q.size()) >= max;
}

void FailureLimiter::fail(const std::string& key, std::int64_t now, std::int64_t window) {
    std::lock_guard lock(mutex_);
    if (failures_.size() > 100000) {
        // Bound the memory an attacker can make us hold: drop keys whose window has passed.
        for (auto it = failures_.begin(); it != failures_.end();)
            it = (it->second.empty() || it->second.back() <= now - window) ? failures_.erase(it) : std::next(it);
    }
    auto& q = failures_[key];
    q.push_back(now);
    if (q.size() > 1000) q.pop_front();
}

void FailureLimiter::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    failures_.erase(key);
}

// ---------------------------------------------------------------- service

struct Service::Context {
    server::ConfigSnapshot cfgSnap;
    const json& cfg() const { return *cfgSnap.root; }
    std::shared_ptr<const std::string> publicJson;
    std::string device;
    std::string gameVersion;
    std::int64_t now = 0;
    std::optional<UserRecord> user; // the token's user, for actions that need a login
};

Service::Service(Store& store, server::ConfigStore& config, SmsSender& sms, const server::Clock& clock,
                 ServiceSecrets secrets)
    : store_(store), config_(config), sms_(sms), clock_(clock), secrets_(std::move(secrets)) {
    Context ctx;
    ctx.cfgSnap = config_.snapshot();
    // Compared against when a number is unknown, so a login costs the same either way.
    dummyHash_ = passwordHashFor(crypto::randomHex(16), ctx);
}

const std::vector<std::string>& Service::actions() {
    static const std::vector<std::string> a(action::All.begin(), action::All.end());
    return a;
}

std::string Service::passwordHashFor(const std::string& password, Context& ctx) {
    auto ops =
        static_cast<unsigned long long>(std::max<std::int64_t>(1, cfgInt(ctx.cfg(), "password_hash", "opslimit", 2)));
    auto memKib = std::max<std::int64_t>(8, cfgInt(ctx.cfg(), "password_hash", "memlimit_kib", 65536));
    return crypto::hashPassword(password, ops, static_cast<std::size_t>(memKib) * 1024);
}

const std::string& Service::publicConfigJson(Context& ctx) {
    std::lock_guard lock(cacheMutex_);
    if (!cachedPublic_ || cachedRevision_ != ctx.cfgSnap.revision) {
        std::string s;
        for (const auto& m : publicMembers()) {
            auto it = ctx.cfg().find(m);
            if (it == ctx.cfg().end()) continue;
            if (!s.empty()) s.push_back(',');
            s += json(m).dump();
            s.push_back(':');
            s += it->dump();
        }
        cachedPublic_ = std::make_shared<const std::string>(std::move(s));
        cachedRevision_ = ctx.cfgSnap.revision;
    }
    ctx.publicJson = cachedPublic_;
    return *ctx.publicJson;
}

std::string Service::handleForm(const Form& form) {
    Context ctx;
    ctx.cfgSnap = config_.snapshot();
    ctx.now = clock_.now();
    for (const auto& [name, value] : form.fields())
        if (value.size() > maxLength(name)) return notOk("The field \"" + name + "\" is too long.");
    auto tag = form.get(field::Tag);
    if (!tag || tag->empty()) return notOk("The request has no TAG.");
    const auto& known = actions();
    if (std::find(known.begin(), known.end(), *tag) == known.end()) return notOk("Unknown TAG.");
    if (!crypto::constantTimeEquals(form.value(field::Key), secrets_.apiKey)) return notOk("Invalid API key.");
    ctx.device = form.value(field::Device);
    ctx.gameVersion = form.value(field::GameVersion);
    try {
        return dispatch(*tag, form, ctx);
    } catch (const server::sql::Error& e) {
        if (!e.isBusy()) throw;
        spdlog::warn("{}: database busy", *tag);
        return notOk("The service is busy. Please try again.");
    }
}

std::string Service::dispatch(const std::string& tag, const Form& f, Context& ctx) {
    using Handler = std::string (Service::*)(const Form&, Context&);
    struct Route {
        std::string_view tag;
        Handler handler;
        bool needsLogin;
    };
    static const Route routes[] = {
        {action::AddAction, &Service::addAction, false},
        {action::UserInfo, &Service::userInfo, true},
        {action::Login, &Service::login, false},
        {action::LoginGoogle, &Service::loginGoogle, false},
        {action::UserExist, &Service::userExist, false},
        {action::Otp, &Service::otp, false},
        {action::VerifyOtp, &Service::verifyOtp, false},
        {action::NewPassword, &Service::newPassword, true},
        {action::MakePaymentRequest, &Service::makePaymentRequest, true},
        {action::Account, &Service::account, true},
        {action::PaymentHistory, &Service::paymentHistory, true},
        {action::RedeemHistory, &Service::redeemHistory, true},
        {action::GameHistory, &Service::gameHistory, true},
        {action::VideoReward, &Service::videoReward, true},
    };
    for (const auto& r : routes) {
        if (tag != r.tag) continue;
        if (r.needsLogin) {
            std::string token = f.value(field::Token);
            if (token.empty()) return notValid();
            ctx.user = store_.userByToken(crypto::sha256Hex(token));
            if (!ctx.user) return notValid();
            // Wallet actions name their user; only the token's own user may act.
            if (f.has("user_id") && trim(f.value("user_id")) != std::to_string(ctx.user->id))
                return notOk("This request does not belong to the logged-in user.");
            if (tag != action::UserInfo && tag != action::NewPassword && !f.has("user_id"))
                return notOk("The request has no user_id.");
        }
        return (this->*r.handler)(f, ctx);
    }
    return notOk("Unknown TAG.");
}

std::string Service::userInfo(const Form& f, Context& ctx) {
    const std::string& pub = publicConfigJson(ctx);
    std::string out = R"({"status":")";
    out += status::Ok;
    out += R"(","message":"","data":{)";
    out += pub;
    out += R"(,"user":[)";
    out += userJson(*ctx.user, f.value(field::Token)).dump();
    out += "]}}";
    return out;
}

std::string Service::addAction(const Form& f, Context& ctx) {
    store_.addUsage(f.value("user_id"), f.value("action"), ctx.gameVersion, ctx.now);
    return ok("");
}

std::string Service::login(const Form& f, Context& ctx) {
    std::string mobile = trim(f.value("mobile"));
    std::string password = f.value("password");
    if (mobile.empty() || password.empty()) return notOk("Enter your mobile number and password.");
    const json& cfg = ctx.cfg();
    std::int64_t window = cfgInt(cfg, "login", "window_seconds", 900);
    int perNumber = static_cast<int>(cfgInt(cfg, "login", "max_failures_per_number", 5));
    int perDevice = static_cast<int>(cfgInt(cfg, "login", "max_failures_per_device", 20));
    std::string numberKey = "m:" + mobile, deviceKey = "d:" + ctx.device;
    if (loginLimiter_.blocked(numberKey, ctx.now, perNumber, window) ||
        (!ctx.device.empty() && loginLimiter_.blocked(deviceKey, ctx.now, perDevice, window)))
        return notOk("Too many failed logins. Please try again later.");
    auto cred = store_.passwordOf(mobile);
    bool good = crypto::verifyPassword(cred ? cred->second : dummyHash_, password) && cred.has_value();
    if (!good) {
        loginLimiter_.fail(numberKey, ctx.now, window);
        if (!ctx.device.empty()) loginLimiter_.fail(deviceKey, ctx.now, window);
        return notOk("Invalid mobile number or password.");
    }
    loginLimiter_.clear(numberKey);
    std::string token = crypto::randomHex(32);
    auto user = store_.issueToken(cred->first, crypto::sha256Hex(token), ctx.device, ctx.now);
    if (!user) return notOk("Invalid mobile number or password.");
    return ok("Login successful.", json::array({userJson(*user, token)}));
}

std::string Service::loginGoogle(const Form& f, Context& ctx) {
    const json& cfg = ctx.cfg();
    GoogleSettings settings;
    if (auto g = cfg.find("google"); g != cfg.end() && g->is_object()) {
        if (auto iss = g->find("issuer"); iss != g->end()) {
            if (iss->is_string() && !iss->get<std::string>().empty())
                settings.issuers.push_back(iss->get<std::string>());
            if (iss->is_array())
                for (const auto& i : *iss)
                    if (i.is_string() && !i.get<std::string>().empty())
                        settings.issuers.push_back(i.get<std::string>());
        }
        settings.clientId = cfgText(cfg, "google", "client_id");
        settings.jwksFile = cfgText(cfg, "google", "jwks_file");
        settings.leewaySeconds = cfgInt(cfg, "google", "leeway_seconds", 60);
    }
    if (settings.issuers.empty() || settings.clientId.empty() || settings.jwksFile.empty())
        return notOk("Google login is not available on this server.");
    GoogleIdentity id;
    std::string why;
    try {
        why = verifyGoogleIdToken(f.value("id_token"), settings, ctx.now, id);
    } catch (const std::exception&) {
        why = "unreadable claims";
    }
    if (!why.empty()) {
        spdlog::info("LOGIN_GOOGLE refused: {}", why);
        return notOk("Google sign-in could not be verified.");
    }
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    if (lower(trim(f.value("email"))) != lower(id.email)) return notOk("Google sign-in could not be verified.");
    NewUser nu;
    nu.name = trim(f.value("name"));
    if (nu.name.empty()) nu.name = id.name.empty() ? id.email.substr(0, id.email.find('@')) : id.name;
    nu.email = id.email;
    nu.googleSub = id.subject;
    nu.image = "Avatar (6)";
    nu.device = ctx.device;
    nu.gameVersion = ctx.gameVersion;
    std::string token = crypto::randomHex(32);
    auto user = store_.googleLogin(nu, crypto::sha256Hex(token), ctx.now);
    return ok("Login successful.", json::array({userJson(user, token)}));
}

std::string Service::userExist(const Form& f, Context&) {
    std::string mobile = trim(f.value("mobile"));
    if (!isMobile(mobile)) return notOk("Enter a valid 10 digit mobile number.");
    if (store_.mobileRegistered(mobile)) return ok("This mobile number is already registered. Please log in.");
    return notOk("This mobile number is not registered yet.");
}

namespace {

// Reads the registration record the app sends with a sign-up code; error is set when it is refused.
std::optional<json> readRegistration(const std::string& data, const std::string& mobile, const std::string& apiKey,
                                     std::string& error) {
    json r = json::parse(data, nullptr, false);
    if (r.is_discarded() || !r.is_object()) {
        error = "The registration details are not readable.";
        return std::nullopt;
    }
    for (const char* m : {"name", "mobile", "password", "parent_r_code", "image", "key", "gameVersion", "device"}) {
        if (r.contains(m) && !r[m].is_string()) {
            error = std::string("The registration detail \"") + m + "\" must be text.";
            return std::nullopt;
        }
    }
    std::string name = trim(r.value("name", ""));
    if (name.empty() || name.size() > 100) {
        error = "Enter your name.";
        return std::nullopt;
    }
    if (trim(r.value("mobile", "")) != mobile) {
        error = "The registration is for another mobile number.";
        return std::nullopt;
    }
    std::string password = r.value("password", "");
    if (password.empty() || password.size() > 256) {
        error = "Enter your password.";
        return std::nullopt;
    }
    if (!crypto::constantTimeEquals(r.value("key", ""), apiKey)) {
        error = "The registration carries an invalid key.";
        return std::nullopt;
    }
    for (const char* m : {"parent_r_code", "image", "gameVersion", "device"})
        if (r.value(m, "").size() > 200) {
            error = std::string("The registration detail \"") + m + "\" is too long.";
            return std::nullopt;
        }
    r["name"] = name;
    return r;
}

} // namespace

std::string Service::otp(const Form& f, Context& ctx) {
    std::string mobile = trim(f.value("mobile"));
    std::string type = f.value("type");
    if (!isMobile(mobile)) return notOk("Enter a valid 10 digit mobile number.");
    if (type.empty() || type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos)
        return notOk("Unknown code type.");
    std::string data = f.value("data");
    const json& cfg = ctx.cfg();
    std::int64_t ttl = cfgInt(cfg, "otp", "ttl_seconds", 600);
    int perHour = static_cast<int>(cfgInt(cfg, "otp", "max_per_hour", 5));
    const std::string limited = "Too many codes were requested for this number. Please try again later.";
    // Refuse before hashing the password: a flood of requests must not buy a flood of argon2 runs.
    if (store_.otpsSince(mobile, ctx.now - 3600) >= perHour) return notOk(limited);
    if (type == "SIGN_UP") {
        if (store_.mobileRegistered(mobile)) return notOk("This mobile number is already registered.");
        std::string error;
        auto record = readRegistration(data, mobile, secrets_.apiKey, error);
        if (!record) return notOk(error);
        // The password never rests in the clear: the record keeps its hash until the account is made.
        (*record)["password_hash"] = passwordHashFor((*record)["password"].get<std::string>(), ctx);
        record->erase("password");
        data = record->dump();
    }
    std::string code = std::to_string(crypto::randomBelow(1'000'000));
    code.insert(0, 6 - code.size(), '0');
    NewOtp row;
    row.id = crypto::randomHex(16);
    row.mobile = mobile;
    row.type = type;
    row.codeHash = crypto::hmacSha256Hex(secrets_.otpPepper, row.id + ":" + code);
    row.description = f.value("description");
    row.paytm = f.value("paytm");
    row.data = data;
    row.expiresAt = ctx.now + ttl;
    if (!store_.createOtp(row, perHour, ctx.now)) return notOk(limited);
    TextMessage msg;
    msg.to = mobile;
    msg.code = code;
    msg.purpose = type;
    msg.text = code + " is your Talvine verification code. It is valid for " +
               std::to_string(std::max<std::int64_t>(1, ttl / 60)) + " minutes.";
    if (!sms_.send(msg)) return notOk("The code could not be sent. Please try again later.");
    return ok("The code has been sent to your mobile number.", json::array({row.id}));
}

std::string Service::verifyOtp(const Form& f, Context& ctx) {
    std::string record = trim(f.value("record"));
    std::string code = trim(f.value("otp"));
    if (record.empty()) return notOk("Request a code first.");
    int maxAttempts = static_cast<int>(cfgInt(ctx.cfg(), "otp", "max_attempts", 5));
    std::string codeHash = crypto::hmacSha256Hex(secrets_.otpPepper, record + ":" + code);
    std::int64_t created = 0;
    auto makeUser = [&](const OtpRow& row) -> std::optional<NewUser> {
        json r = json::parse(row.data, nullptr, false);
        if (r.is_discarded() || !r.is_object()) return std::nullopt;
        if (r.value("mobile", "") != row.mobile) return std::nullopt;
        if (!crypto::constantTimeEquals(r.value("key", ""), secrets_.apiKey)) return std::nullopt;
        NewUser u;
        u.name = r.value("name", "");
        u.mobile = row.mobile;
        u.passwordHash = r.value("password_hash", "");
        u.image = r.value("image", "");
        if (u.image.empty()) u.image = "Avatar (6)";
        u.parentRCode = trim(r.value("parent_r_code", ""));
        u.device = r.value("device", "");
        u.gameVersion = r.value("gameVersion", "");
        if (u.name.empty() || u.passwordHash.empty()) return std::nullopt;
        return u;
    };
    switch (store_.verifyOtp(record, codeHash, ctx.now, maxAttempts, makeUser, &created)) {
    case OtpVerify::Accepted:
        return ok("Your mobile number is verified.", created ? json::array({json{{"id", created}}}) : json::array());
    case OtpVerify::Wrong:
        return notOk("Invalid OTP! Please try again.");
    case OtpVerify::Unknown:
        return notOk("This code is not known. Please request a new one.");
    case OtpVerify::Expired:
        return notOk("This code has expired. Please request a new one.");
    case OtpVerify::Used:
        return notOk("This code has already been used. Please request a new one.");
    case OtpVerify::TooManyAttempts:
        return notOk("Too many wrong codes. Please request a new one.");
    case OtpVerify::RecordInvalid:
        return notOk("The registration details are not valid.");
    case OtpVerify::AlreadyRegistered:
        return notOk("This mobile number is already registered.");
    }
    return notOk("The code could not be checked.");
}

std::string Service::newPassword(const Form& f, Context& ctx) {
    std::string password = f.value("password");
    if (password.empty()) return notOk("Enter your new password.");
    if (trim(f.value("mobile")) != ctx.user->mobile) return notOk("The mobile number does not match your account.");
    store_.changePassword(ctx.user->id, passwordHashFor(password, ctx));
    return ok("Your password has been changed. Please log in again.");
}

std::string Service::makePaymentRequest(const Form& f, Context& ctx) {
    const json& cfg = ctx.cfg();
    std::int64_t minCoin = cfgInt(cfg, "wallet", "min_deposit", 10);
    std::int64_t maxCoin = cfgInt(cfg, "wallet", "max_deposit", 100000);
    auto coin = wholeNumber(f.value("coin"));
    if (!coin || *coin < minCoin || *coin > maxCoin)
        return notOk("The amount must be a whole number of coins from " + std::to_string(minCoin) + " to " +
                     std::to_string(maxCoin) + ".");
    std::string id = orderId();
    std::string provider = cfgText(cfg, "payment", "provider");
    store_.createOrder(id, ctx.user->id, *coin, provider.empty() ? "local" : provider, ctx.now);
    spdlog::info("payment order {} opened for user {} ({} coins)", id, ctx.user->id, *coin);
    return ok("Your payment order is ready.", json{{"order_id", id}, {"coin", *coin}});
}

std::string Service::account(const Form& f, Context& ctx) {
    const json& cfg = ctx.cfg();
    auto type = wholeNumber(f.value("transfer_type"));
    if (!type || *type < 1 || *type > 9) return notOk("Choose how you want to be paid.");
    auto amount = wholeNumber(f.value("amount"));
    if (!amount || *amount <= 0) return notOk("Enter the amount as a whole number of coins.");
    std::string mobile = trim(f.value("mobile"));
    if (!isMobile(mobile)) return notOk("Enter the 10 digit mobile number of your wallet.");
    std::int64_t minimum = 0;
    if (auto* m = server::ConfigStore::find(cfg, "game_constrains.minimum_coin_limit")) {
        if (m->is_number())
            minimum = m->get<std::int64_t>();
        else if (m->is_string())
            minimum = wholeNumber(m->get<std::string>()).value_or(0);
    }
    if (*amount < minimum)
        return notOk("The minimum amount you can withdraw from your wallet is Rs." + std::to_string(minimum) + ".");
    if (*amount > cfgInt(cfg, "wallet", "max_withdrawal", 1000000)) return notOk("This amount is above the limit.");
    auto id = store_.requestWithdrawal(ctx.user->id, *amount, mobile, static_cast<int>(*type), ctx.now);
    if (!id) return notOk("You do not have enough coin to withdraw.");
    spdlog::info("withdrawal {} requested by user {} ({} coins)", *id, ctx.user->id, *amount);
    return ok("Your withdrawal request has been received. The money will reach your wallet soon.",
              json{{"id", *id}, {"amount", *amount}});
}

std::string Service::paymentHistory(const Form&, Context& ctx) {
    json list = json::array();
    for (const auto& p :
         store_.payments(ctx.user->id, static_cast<int>(cfgInt(ctx.cfg(), "wallet", "history_limit", 50))))
        list.push_back({{"request_id", p.orderId},
                        {"payed_amount", std::to_string(p.coin)},
                        {"payment_date", server::formatUtc(p.date)},
                        {"status", statusText(p.status)}});
    return ok("", list);
}

std::string Service::redeemHistory(const Form&, Context& ctx) {
    json list = json::array();
    for (const auto& w :
         store_.withdrawalsOf(ctx.user->id, static_cast<int>(cfgInt(ctx.cfg(), "wallet", "history_limit", 50))))
        list.push_back({{"id", std::to_string(w.id)},
                        {"amount", std::to_string(w.amount)},
                        {"date", server::formatUtc(w.createdAt)},
                        {"status", statusText(w.status)},
                        {"mobile_number", w.mobile},
                        {"transfer_type", std::to_string(w.transferType)}});
    return ok("", list);
}

std::string Service::gameHistory(const Form&, Context& ctx) {
    json list = json::array();
    for (const auto& g :
         store_.gamesOf(ctx.user->id, static_cast<int>(cfgInt(ctx.cfg(), "wallet", "history_limit", 50)))) {
        json players = json::array();
        for (const auto& p : g.players) players.push_back({{"PLAYER", std::to_string(p.userId)}, {"NAME", p.name}});
        list.push_back({{"room_id", g.roomId},
                        {"game_id", g.gameId},
                        {"date", server::formatUtc(g.date)},
                        {"player", players.dump()},
                        {"winner_player", g.status == "won" ? std::to_string(g.winnerId) : std::string()},
                        {"winning_amount", std::to_string(g.winningAmount)},
                        {"join_fee", std::to_string(g.stake)},
                        {"result", g.status}});
    }
    return ok("", list);
}

std::string Service::videoReward(const Form&, Context& ctx) {
    const json& cfg = ctx.cfg();
    std::int64_t amount = cfgInt(cfg, "wallet", "video_reward_coins", 5);
    int cap = static_cast<int>(cfgInt(cfg, "wallet", "video_reward_daily_cap", 5));
    bool toDeposit = cfgText(cfg, "wallet", "video_reward_account") != "coin";
    if (amount <= 0) return notOk("Video rewards are switched off.");
    std::int64_t dayStart = ctx.now - (ctx.now % 86400);
    if (!store_.grantVideoReward(ctx.user->id, amount, toDeposit, dayStart, cap, ctx.now))
        return notOk("You have reached today's limit of video rewards.");
    return ok("You earned " + std::to_string(amount) + " coins.", json{{"coin", amount}});
}

// ---------------------------------------------------------------- HTTP routing

namespace {

HttpReply jsonReply(int status, const std::string& body) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::string queryParam(const std::string& target, const std::string& name, bool& bad) {
    auto q = target.find('?');
    if (q == std::string::npos) return {};
    std::string err;
    auto form = Form::parse(std::string_view(target).substr(q + 1), err);
    if (!form) {
        bad = true;
        return {};
    }
    return form->value(name);
}

} // namespace

HttpReply Service::handle(const HttpRequest& req) {
    std::string path = req.target.substr(0, req.target.find('?'));
    const std::string base = "/public/V0.5/";
    try {
        if (path == base || path == "/public/V0.5") {
            if (req.method != "POST") {
                auto r = jsonReply(405, notOk("Send the form with POST."));
                r.headers.emplace_back("Allow", "POST");
                return r;
            }
            std::string err;
            auto form = Form::parse(req.body, err);
            if (!form) return jsonReply(200, notOk(err));
            return jsonReply(200, handleForm(*form));
        }
        if (path == base + "app_payment.php") {
            if (req.method == "GET") return paymentPage(req);
            if (req.method == "POST") return paymentAction(req);
            auto r = jsonReply(405, notOk("Method not allowed."));
            r.headers.emplace_back("Allow", "GET, POST");
            return r;
        }
        if (path == base + "payment_callback.php") {
            if (req.method != "POST") return jsonReply(405, notOk("Method not allowed."));
            return paymentCallback(req);
        }
        const std::string_view internalBase = protocol::internal::BasePath;
        if (path.starts_with(internalBase)) {
            if (req.method != "POST") return jsonReply(405, notOk("Method not allowed."));
            return internal(req, path.substr(internalBase.size()));
        }
        if (path == "/health" && req.method == "GET") return jsonReply(200, ok("up"));
        const std::string mediaBase = base + "media/";
        if (path.rfind(mediaBase, 0) == 0 && req.method == "GET") return media(path.substr(mediaBase.size()));
        return jsonReply(404, notOk("Not found."));
    } catch (const std::exception& e) {
        spdlog::error("request to {} failed: {}", path, e.what());
        return jsonReply(500, notOk("The service had an internal error."));
    }
}

namespace {

HttpReply page(int status, const std::string& title, const std::string& inner) {
    HttpReply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' https: http:");
    r.body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>" +
             escapeHtml(title) +
             "</title><style>"
             "body{font-family:sans-serif;background:#1d2b53;color:#fff;margin:0;padding:2em;text-align:center}"
             ".card{background:#fff;color:#222;border-radius:12px;max-width:420px;margin:auto;padding:1.5em}"
             "button{font-size:1.1em;padding:.6em 2em;margin:.5em;border:0;border-radius:8px;cursor:pointer}"
             "#pay{background:#2e9e44;color:#fff}#cancel{background:#bbb}"
             "table{margin:auto;text-align:left}td{padding:.2em .6em}"
             "</style></head><body><div class=\"card\"><h1>" +
             escapeHtml(title) + "</h1>" + inner + "</div></body></html>\n";
    return r;
}

std::string orderTable(const Order& o) {
    return "<table><tr><td>Order</td><td id=\"order-id\">" + escapeHtml(o.id) +
           "</td></tr><tr><td>Player</td><td id=\"player\">" + escapeHtml(o.userName) +
           "</td></tr><tr><td>Coins</td><td id=\"coins\">" + std::to_string(o.coin) +
           "</td></tr><tr><td>Amount</td><td id=\"amount\">Rs. " + std::to_string(o.coin) + "</td></tr></table>";
}

const char* stateText(int status) {
    return status == 1 ? "paid" : status == 0 ? "pending" : "cancelled";
}

} // namespace

// Pictures the configuration's advert list may point at, from the folder "media.dir". Only plain
// file names with a picture ending are served: nothing outside that folder can be reached.
HttpReply Service::media(const std::string& name) {
    static const std::regex allowed("[A-Za-z0-9][A-Za-z0-9._-]{0,63}\\.(png|jpg|jpeg)");
    auto snap = config_.snapshot();
    const std::string dir = cfgText(*snap.root, "media", "dir");
    if (dir.empty() || !std::regex_match(name, allowed) || name.find("..") != std::string::npos)
        return jsonReply(404, notOk("Not found."));
    std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
    if (!in) return jsonReply(404, notOk("Not found."));
    constexpr std::size_t kMaxPicture = 4 << 20;
    std::string bytes(kMaxPicture + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxPicture) return jsonReply(404, notOk("Not found."));
    HttpReply r;
    r.contentType = name.ends_with(".png") ? "image/png" : "image/jpeg";
    r.headers.emplace_back("Cache-Control", "max-age=3600");
    r.body = std::move(bytes);
    return r;
}

HttpReply Service::paymentPage(const HttpRequest& req) {
    bool bad = false;
    std::string id = queryParam(req.target, "order_id", bad);
    if (bad || id.empty() || id.size() > 64)
        return page(400, "Payment", "<p id=\"status\">This payment link is not valid.</p>");
    auto o = store_.order(id);
    if (!o) return page(404, "Payment", "<p id=\"status\">This order does not exist.</p>");
    if (o->status != 0)
        return page(
            200, "Payment",
            orderTable(*o) + "<p id=\"status\" data-state=\"" + stateText(o->status) + "\">" +
                (o->status == 1 ? "This order is paid. You can go back to the game." : "This order was cancelled.") +
                "</p>");
    auto snap = config_.snapshot();
    const json& cfg = *snap.root;
    std::string provider = cfgText(cfg, "payment", "provider");
    std::string hiddenId = "<input type=\"hidden\" name=\"order_id\" value=\"" + escapeHtml(o->id) + "\">";
    std::string cancelForm = "<form method=\"post\" action=\"app_payment.php\">" + hiddenId +
                             "<input type=\"hidden\" name=\"action\" value=\"cancel\">"
                             "<button id=\"cancel\" type=\"submit\">Cancel</button></form>";
    std::string payForm;
    if (provider == "gateway") {
        std::string secret;
        if (std::ifstream in(cfgText(cfg, "payment", "gateway_secret_file")); in) std::getline(in, secret);
        std::string base = cfgText(cfg, "payment", "public_base_url");
        std::string amount = std::to_string(o->coin);
        payForm = "<form method=\"post\" action=\"" + escapeHtml(cfgText(cfg, "payment", "gateway_url")) + "\">" +
                  hiddenId + "<input type=\"hidden\" name=\"amount\" value=\"" + amount +
                  "\">"
                  "<input type=\"hidden\" name=\"callback_url\" value=\"" +
                  escapeHtml(base + "payment_callback.php") +
                  "\">"
                  "<input type=\"hidden\" name=\"return_url\" value=\"" +
                  escapeHtml(base + "app_payment.php?order_id=" + o->id) +
                  "\">"
                  "<input type=\"hidden\" name=\"signature\" value=\"" +
                  crypto::hmacSha256Hex(trim(secret), o->id + "|" + amount) +
                  "\">"
                  "<button id=\"pay\" type=\"submit\">Pay</button></form>";
    } else {
        payForm = "<form method=\"post\" action=\"app_payment.php\">" + hiddenId +
                  "<input type=\"hidden\" name=\"action\" value=\"pay\">"
                  "<button id=\"pay\" type=\"submit\">Pay</button></form>";
    }
    return page(200, "Payment",
                orderTable(*o) + "<p id=\"status\" data-state=\"pending\">Add " + std::to_string(o->coin) +
                    " coins to your wallet.</p>" + payForm + cancelForm);
}

HttpReply Service::paymentAction(const HttpRequest& req) {
    std::string err;
    auto form = Form::parse(req.body, err);
    if (!form) return page(400, "Payment", "<p id=\"status\">" + escapeHtml(err) + "</p>");
    std::string id = form->value("order_id");
    std::string action = form->value("action");
    auto o = id.empty() || id.size() > 64 ? std::nullopt : store_.order(id);
    if (!o) return page(404, "Payment", "<p id=\"status\">This order does not exist.</p>");
    std::int64_t now = clock_.now();
    if (action == "pay") {
        auto snap = config_.snapshot();
        std::string provider = cfgText(*snap.root, "payment", "provider");
        if (!provider.empty() && provider != "local")
            return page(403, "Payment", "<p id=\"status\">Pay through the payment gateway.</p>");
        auto r = store_.completeOrder(id, "local", now);
        if (r == OrderChange::Done) spdlog::info("payment order {} paid", id);
    } else if (action == "cancel") {
        store_.cancelOrder(id, now);
    } else {
        return page(400, "Payment", "<p id=\"status\">Unknown action.</p>");
    }
    auto after = store_.order(id);
    return page(
        200, "Payment",
        orderTable(*after) + "<p id=\"status\" data-state=\"" + stateText(after->status) + "\">" +
            (after->status == 1 ? "Payment complete. You can go back to the game." : "This order was cancelled.") +
            "</p>");
}

HttpReply Service::paymentCallback(const HttpRequest& req) {
    std::string err;
    auto form = Form::parse(req.body, err);
    if (!form) return jsonReply(400, notOk(err));
    auto snap = config_.snapshot();
    const json& cfg = *snap.root;
    if (cfgText(cfg, "payment", "provider") != "gateway") return jsonReply(404, notOk("Not found."));
    std::string secret;
    if (std::ifstream in(cfgText(cfg, "payment", "gateway_secret_file")); in) std::getline(in, secret);
    secret = trim(secret);
    if (secret.empty()) return jsonReply(503, notOk("The payment gateway is not configured."));
    std::string id = form->value("order_id"), status = form->value("status"), txn = form->value("txn_id"),
                amount = form->value("amount");
    std::string expected = crypto::hmacSha256Hex(secret, id + "|" + status + "|" + txn + "|" + amount);
    if (!crypto::constantTimeEquals(expected, form->value("signature"))) return jsonReply(403, notOk("Bad signature."));
    auto o = store_.order(id);
    if (!o) return jsonReply(404, notOk("Unknown order."));
    if (std::to_string(o->coin) != amount) return jsonReply(400, notOk("The amount does not match the order."));
    std::int64_t now = clock_.now();
    OrderChange r = status == "success"  ? store_.completeOrder(id, txn, now)
                    : status == "failed" ? store_.cancelOrder(id, now)
                                         : OrderChange::NotFound;
    if (status != "success" && status != "failed") return jsonReply(400, notOk("Unknown status."));
    if (r == OrderChange::Done || r == OrderChange::AlreadyPaid || r == OrderChange::AlreadyClosed) {
        auto after = store_.order(id);
        return jsonReply(200, ok("", json{{"order_id", id}, {"state", stateText(after->status)}}));
    }
    return jsonReply(404, notOk("Unknown order."));
}

// ---------------------------------------------------------------- internal API for the arena

HttpReply Service::internal(const HttpRequest& req, const std::string& operation) {
    const std::string prefix = "Bearer ";
    std::string presented =
        req.authorization.rfind(prefix, 0) == 0 ? req.authorization.substr(prefix.size()) : std::string();
    if (secrets_.internalSecret.empty() || !crypto::constantTimeEquals(presented, secrets_.internalSecret)) {
        auto r = jsonReply(401, notOk("Not authorised."));
        r.headers.emplace_back("WWW-Authenticate", "Bearer");
        return r;
    }
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return jsonReply(400, notOk("The body must be a JSON object."));
    try {
        return jsonReply(200, handleInternal(operation, body).dump());
    } catch (const json::exception&) {
        return jsonReply(400, notOk("A member has the wrong kind of value."));
    }
}

namespace {

std::optional<std::int64_t> idOf(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        auto n = v.get<std::int64_t>();
        return n > 0 ? std::optional(n) : std::nullopt;
    }
    if (v.is_string()) return wholeNumber(v.get<std::string>());
    return std::nullopt;
}

bool goodGameId(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_:.") ==
               std::string::npos;
}

json jreply(std::string_view status, const std::string& message, const json& data = json::object()) {
    return json{{"status", status}, {"message", message}, {"data", data}};
}

} // namespace

json Service::handleInternal(const std::string& op, const json& body) {
    namespace internal = protocol::internal;
    std::int64_t now = clock_.now();
    if (op == internal::op::Token) {
        std::string token = body.value("token", "");
        auto u = token.empty() || token.size() > 128 ? std::nullopt : store_.userByToken(crypto::sha256Hex(token));
        if (!u) return jreply(status::NotValid, "Unknown or revoked token.");
        return jreply(status::Ok, "", {{"id", u->id}, {"name", u->name}, {"image", u->image}});
    }
    if (op == internal::op::GameStart) {
        std::string gameId = body.value("game_id", "");
        std::string roomId = body.value("room_id", "");
        if (!goodGameId(gameId)) return jreply(status::NotOk, "game_id must be 1 to 64 letters, digits or -_:.");
        if (roomId.size() > 128 || !server::isValidUtf8(roomId)) return jreply(status::NotOk, "room_id is not valid.");
        auto stake = body.contains("stake") ? idOf(body["stake"]) : std::nullopt;
        if (body.contains("stake") && body["stake"] == 0) stake = 0;
        if (!stake) return jreply(status::NotOk, "stake must be a whole number.");
        std::vector<std::int64_t> players;
        if (!body.contains("players") || !body["players"].is_array())
            return jreply(status::NotOk, "players must be a list of user ids.");
        for (const auto& p : body["players"]) {
            auto id = idOf(p);
            if (!id) return jreply(status::NotOk, "players must be a list of user ids.");
            players.push_back(*id);
        }
        std::set<std::int64_t> distinct(players.begin(), players.end());
        if (players.size() < 2 || players.size() > 4 || distinct.size() != players.size())
            return jreply(status::NotOk, "A game needs two to four different players.");
        GameRow g;
        std::vector<std::int64_t> refused;
        switch (store_.startGame(gameId, roomId, *stake, players, now, &g, &refused)) {
        case GameStart::Started:
            spdlog::info("game {} started, stake {}", gameId, *stake);
            return jreply(status::Ok, "Game started.", gameJson(g));
        case GameStart::AlreadyStarted:
            return jreply(status::Ok, "Game already started.", gameJson(g));
        case GameStart::Conflict:
            return jreply(status::NotOk, "This game id was started with other details.", gameJson(g));
        case GameStart::CannotPay:
            return jreply(status::NotOk, "A player cannot pay the stake.", {{"refused", refused}});
        case GameStart::UnknownPlayer:
            return jreply(status::NotOk, "A player is not known.", {{"refused", refused}});
        }
    }
    if (op == internal::op::GameFinish) {
        std::string gameId = body.value("game_id", "");
        std::string result = body.value("result", "");
        if (!goodGameId(gameId)) return jreply(status::NotOk, "game_id must be 1 to 64 letters, digits or -_:.");
        if (result != internal::result::Win && result != internal::result::Draw &&
            result != internal::result::Abandoned)
            return jreply(status::NotOk, "result must be win, draw or abandoned.");
        std::int64_t winner = 0;
        if (result == internal::result::Win) {
            auto w = body.contains("winner") ? idOf(body["winner"]) : std::nullopt;
            if (!w) return jreply(status::NotOk, "winner must be the user id of a player.");
            winner = *w;
        }
        int commission = static_cast<int>(
            std::clamp<std::int64_t>(cfgInt(*config_.snapshot().root, "wallet", "commission_percent", 10), 0, 100));
        GameRow g;
        switch (store_.finishGame(gameId, result, winner, commission, now, &g)) {
        case GameFinish::Finished:
            spdlog::info("game {} finished: {}", gameId, g.status);
            return jreply(status::Ok, "Game finished.", gameJson(g));
        case GameFinish::AlreadyFinished:
            return jreply(status::Ok, "Game already finished.", gameJson(g));
        case GameFinish::Conflict:
            return jreply(status::NotOk, "This game already finished differently.", gameJson(g));
        case GameFinish::NotFound:
            return jreply(status::NotOk, "Unknown game.");
        case GameFinish::NotAPlayer:
            return jreply(status::NotOk, "The winner is not a player of this game.");
        }
    }
    return jreply(status::NotOk, "Unknown operation.");
}

} // namespace talvine::backend
