// The account actions of the form API: refresh, usage log, login, registration by one-time password,
// password change, and a forgotten password reset by a code sent to the number.
#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "backend/FormApi.h"
#include "backend/FormContext.h"
#include "backend/GoogleAuth.h"
#include "backend/Replies.h"
#include "backend/Sms.h"
#include "backend/Values.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "protocol/Actions.h"
#include "protocol/Passwords.h"

namespace talvine::backend {

using nlohmann::json;
using server::Form;
namespace crypto = server::crypto;
namespace field = protocol::field;
namespace status = protocol::status;

FormApi::Answer FormApi::userInfo(const Form& f, Context& ctx) {
    const std::string& pub = publicConfigJson(ctx);
    std::string out = R"({"status":")";
    out += status::Ok;
    out += R"(","message":"","data":{)";
    out += pub;
    out += R"(,"user":[)";
    appendUserJson(out, *ctx.user, f.value(field::Token));
    out += "]}}";
    return {std::move(out)};
}

// Queues one usage row and answers later, when the batch writer reports back.
FormApi::Answer FormApi::addAction(const Form& f, Context& ctx) {
    if (!withinRate("add_action", &RateSettings::addAction, ctx))
        return notOk("Too many requests. Please try again later.");
    // The row takes its own copy of all it needs, because the deferred answer may run after the
    // form and the context are gone.
    UsageRow row{f.value("user_id"), f.value("action"), ctx.gameVersion, ctx.now};
    // Acknowledged once the row is committed, in a group with the rows that arrived with it.
    return Answer::deferred([this, row = std::move(row)](Done done) mutable {
        // The callback carries the outcome of the write, so the app hears "ok" only for a stored
        // row. Both replies are constant and are built once, on first use.
        limits_->usage.add(std::move(row), [done = std::move(done)](bool written) {
            static const std::string stored = ok(""), failed = notOk("The service is busy. Please try again.");
            done(written ? stored : failed);
        });
    });
}
namespace {

// Words a wait so that it is never shorter than the real one. Under 120 seconds the number is
// exact; from there it is rounded up to minutes: 120 gives 2 minutes and 121 gives (121 + 59) / 60
// = 3. Minutes start at 2, so they need no singular.
std::string waitText(std::int64_t seconds) {
    if (seconds < 120) return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    return std::to_string((seconds + 59) / 60) + " minutes";
}

} // namespace

// The password check shared by login and newPassword. It reserves an attempt, verifies the hash on
// the hasher and, when the password is right, runs `then` there with the user's id. `cred` is the
// user id and stored hash, or empty when the number has no password; `refusal` holds the caller's
// wording.
FormApi::Answer FormApi::checkedPassword(const std::string& mobile,
                                         const std::optional<std::pair<std::int64_t, std::string>>& cred,
                                         const std::string& password, const Context& ctx, Refusals refusal,
                                         std::function<std::string(std::int64_t userId)> then) {
    // Copied into both functions below, so one attempt is reserved and settled under the same
    // settings even if the config changes meanwhile.
    auto settings = LoginGate::Settings::from(ctx.cfg());
    std::int64_t wait = 0;
    bool knownDevice = cred && parts_.store.deviceKnown(cred->first, ctx.device);
    // Reserved before the hash: guesses sent at once are counted as they arrive, not after their checks.
    auto ticket = limits_->login.reserve(mobile, ctx.device, ctx.clientAddress, knownDevice, ctx.now, settings, wait);
    // No ticket means too many failures. reserve() has put the seconds to wait in `wait`, which
    // completes the message, as in "Please try again in 3 minutes."
    if (!ticket) {
        refused(Limit::LoginFailures);
        return notOk(refusal.tooMany + waitText(wait) + ".");
    }
    // A wrong password returns without touching the ticket, so the reservation stands as the
    // failure. A right one marks it succeeded, and the second function hands it back.
    return onHasher(
        [this, cred, password, ticket = *ticket, settings, refusal, then = std::move(then)]() -> std::string {
            // The hash is verified first even when there is no account, against dummyHash_, so an
            // unknown number costs the same time as a wrong password. Testing cred first would
            // skip that work and let the timing tell which numbers exist.
            bool good = crypto::verifyPassword(cred ? cred->second : dummyHash_, password) && cred.has_value();
            if (!good) return notOk(refusal.wrong);
            limits_->login.succeeded(ticket, settings);
            return then(cred->first);
        },
        [this, ticket = *ticket, settings] { limits_->login.release(ticket, settings); });
}

// Checks the number and password through checkedPassword, then issues a fresh token from the
// hasher. An unknown number and a wrong password get the same reply.
FormApi::Answer FormApi::login(const Form& f, Context& ctx) {
    // The number is trimmed but the password is taken as typed, since spaces may be part of it.
    std::string mobile = trim(f.value("mobile"));
    std::string password = f.value("password");
    if (mobile.empty() || password.empty()) return notOk("Enter your mobile number and password.");
    // Static, so the function below can still use it after login() has returned, without capturing
    // it.
    static constexpr Refusals refusal{"Invalid mobile number or password.",
                                      "Too many failed logins. Please try again in "};
    return checkedPassword(mobile, parts_.store.passwordOf(mobile), password, ctx, refusal,
                           [this, device = ctx.device, now = ctx.now](std::int64_t userId) {
                               // The app gets the token itself while the store is given only its
                               // SHA-256, so the stored value cannot be used to log in.
                               std::string token = crypto::randomHex(32);
                               auto user = parts_.store.issueToken(userId, crypto::sha256Hex(token), device, now);
                               // No user came back for an id whose password was just right. It is
                               // answered like a wrong password, so the reply gives nothing away.
                               if (!user) return notOk(refusal.wrong);
                               // Checked after the token is stored: a block made since revoked it with the
                               // others, one made before is seen here; the token is never handed out.
                               if (parts_.store.blockOf(userId)) return notOk(kAccountBlocked);
                               return ok("Login successful.", json::array({userJson(*user, token)}));
                           });
}

// Signs in with a Google ID token: verifies it, compares its email with the one the app sent, then
// has the store log the user in under a new token. Account fields come from the verified identity
// where they matter, namely the email and the subject.
FormApi::Answer FormApi::loginGoogle(const Form& f, Context& ctx) {
    const GoogleSettings settings = GoogleSignInSettings::from(ctx.cfg()).verifier();
    // Verification needs all three settings, so the feature counts as off while one is blank.
    if (settings.issuers.empty() || settings.clientId.empty() || settings.jwksFile.empty())
        return notOk("Google login is not available on this server.");
    GoogleIdentity id;
    std::string why;
    try {
        // Returns the reason for a refusal, or an empty string when the token is good and `id` is
        // filled. A throw is turned into a reason as well, so both end in the same refusal.
        why = verifyGoogleIdToken(f.value("id_token"), settings, ctx.now, id);
    } catch (const std::exception&) {
        why = "unreadable claims";
    }
    if (!why.empty()) {
        // The exact reason goes to the log only; the client gets a general message.
        spdlog::info("LOGIN_GOOGLE refused: {}", why);
        return notOk("Google sign-in could not be verified.");
    }
    auto lower = [](std::string s) {
        // The unsigned char parameter matters: tolower on a negative char, as a non-ASCII byte can
        // be, is undefined.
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
    auto user = parts_.store.googleLogin(nu, crypto::sha256Hex(token), ctx.now);
    // Looked at after the token is stored, for the reason given in login. A blocked user never
    // receives it.
    if (parts_.store.blockOf(user.id)) return notOk(kAccountBlocked);
    return ok("Login successful.", json::array({userJson(user, token)}));
}

// Tells the sign-up screen whether a number is taken. Here an "ok" status means registered.
FormApi::Answer FormApi::userExist(const Form& f, Context& ctx) {
    std::string mobile = trim(f.value("mobile"));
    // Checked before the rate, so a mistyped number does not use up the caller's allowance.
    if (!isMobile(mobile)) return notOk("Enter a valid 10-digit mobile number.");
    // "NOT_OK" here means the number is free (the app goes on to ask for a code), so a refusal for the
    // rate has a status of its own, which the app shows with its message.
    if (!withinRate("user_exist", &RateSettings::userExist, ctx))
        return replyText(status::Limited, "Too many requests. Please try again in a minute.");
    if (parts_.store.mobileRegistered(mobile)) return ok("This mobile number is already registered. Please log in.");
    return notOk("This mobile number is not registered yet.");
}

namespace {

// Reads the registration record the app sends with a sign-up code; error is set when it is refused.
std::optional<json> readRegistration(const std::string& data, const std::string& mobile, const std::string& apiKey,
                                     std::string& error) {
    // Parses without exceptions; broken text and JSON that is not an object get the same message.
    json r = json::parse(data, nullptr, false);
    if (r.is_discarded() || !r.is_object()) {
        error = "The registration details are not readable.";
        return std::nullopt;
    }
    // Types are checked first because value() with a text default throws when the member is there
    // but is not text. A missing member is fine and later reads as empty.
    for (const char* m : {"name", "mobile", "password", "parent_r_code", "image", "key", "gameVersion", "device"}) {
        if (r.contains(m) && !r[m].is_string()) {
            error = std::string("The registration detail \"") + m + "\" must be text.";
            return std::nullopt;
        }
    }
    std::string name = trim(r.value("name", ""));
    // The limit counts bytes, not letters, so a name in a non-Latin script reaches 100 sooner.
    if (name.empty() || name.size() > 100) {
        error = "Enter your name.";
        return std::nullopt;
    }
    // The code goes to `mobile`, so the record must name the same number. Otherwise proving one
    // number could register another.
    if (trim(r.value("mobile", "")) != mobile) {
        error = "The registration is for another mobile number.";
        return std::nullopt;
    }
    std::string password = r.value("password", "");
    // The upper bound keeps a huge text from reaching the password hash.
    if (password.empty() || password.size() > 256) {
        error = "Enter your password.";
        return std::nullopt;
    }
    // Compared in constant time, so the reply's timing does not show how much of the key was
    // right.
    if (!crypto::constantTimeEquals(r.value("key", ""), apiKey)) {
        error = "The registration carries an invalid key.";
        return std::nullopt;
    }
    for (const char* m : {"parent_r_code", "image", "gameVersion", "device"})
        if (r.value(m, "").size() > 200) {
            error = std::string("The registration detail \"") + m + "\" is too long.";
            return std::nullopt;
        }
    // Puts the trimmed name back, so the account is later made with the name that was checked.
    r["name"] = name;
    return r;
}

} // namespace

// Sends a code for sign-up or password reset. It checks the quota, then what the purpose needs,
// and leaves hashing, storing and sending to the hasher. The reply carries the row's id, which the
// app must send back as "record" with the code.
FormApi::Answer FormApi::otp(const Form& f, Context& ctx) {
    std::string mobile = trim(f.value("mobile"));
    std::string type = f.value("type");
    if (!isMobile(mobile)) return notOk("Enter a valid 10-digit mobile number.");
    const bool reset = type == protocol::otp::ResetPassword;
    if (type != protocol::otp::SignUp && !reset) return notOk("Unknown code type.");
    const auto settings = OtpSettings::from(ctx.cfg());
    const std::int64_t ttl = settings.ttlSeconds;
    const OtpLimits limits = settings.limits;
    OtpAsker asker{ctx.device, ctx.clientAddress};
    // Counts the refusal under its limit and words the reply. It captures only `this`, so it can
    // be copied into the hasher's job and serve both quota checks.
    auto refusal = [this](OtpQuota q) {
        static constexpr std::pair<OtpQuota, Limit> kLimits[] = {{OtpQuota::NumberFull, Limit::CodesPerNumber},
                                                                 {OtpQuota::DeviceFull, Limit::CodesPerDevice},
                                                                 {OtpQuota::AddressFull, Limit::CodesPerAddress},
                                                                 {OtpQuota::TotalFull, Limit::CodesInTotal}};
        for (const auto& [quota, limit] : kLimits)
            if (quota == q) refused(limit);
        switch (q) {
        case OtpQuota::NumberFull:
            return notOk("Too many codes were requested for this number. Please try again later.");
        // The device and address limits share one text, so the caller does not learn which was
        // hit, though they are counted apart.
        case OtpQuota::DeviceFull:
        case OtpQuota::AddressFull:
            return notOk("Too many codes were requested from this device. Please try again later.");
        default:
            return notOk("Codes cannot be sent at the moment. Please try again later.");
        }
    };
    // Refuse before hashing the password: a flood of requests must not buy a flood of argon2 runs.
    if (auto q = parts_.store.otpQuota(mobile, asker, limits, ctx.now); q != OtpQuota::Open) return refusal(q);
    json record;
    if (reset) {
        // Whether a number has an account is what the sign-up's number check answers, and at its rate.
        if (!withinRate("user_exist", &RateSettings::userExist, ctx))
            return notOk("Too many requests. Please try again in a minute.");
        if (!parts_.store.passwordOf(mobile))
            return notOk("No account uses this mobile number. Check the number, or create an account.");
    } else {
        if (parts_.store.mobileRegistered(mobile)) return notOk("This mobile number is already registered.");
        std::string error;
        // Returns nothing and sets `error` when the record is refused, so the message can be
        // passed straight on.
        auto registration = readRegistration(f.value("data"), mobile, parts_.secrets.apiKey, error);
        if (!registration) return notOk(error);
        // Neither the password nor the API key rests in the table: the record keeps the password's hash
        // until the account is made, and the key was checked here.
        registration->erase("key");
        record = std::move(*registration);
    }
    // The form and the context are copied because the job runs after otp() has returned. It is
    // mutable because it edits its own copy of the record.
    return onHasher([this, f, ctx, ttl, limits, asker, refusal, record = std::move(record), mobile, type,
                     reset]() mutable {
        if (!reset) {
            // The hash goes in and the plain password comes out before the record is dumped into
            // the row below.
            record["password_hash"] = passwordHash(record["password"].get<std::string>());
            record.erase("password");
        }
        // Leading zeros are put back so that each code has six digits: 42 becomes "000042". The
        // bound of a million keeps the number within six digits; a longer one would make the
        // subtraction wrap.
        std::string code = std::to_string(crypto::randomBelow(1'000'000));
        code.insert(0, 6 - code.size(), '0');
        NewOtp row;
        row.id = crypto::randomHex(16);
        row.mobile = mobile;
        row.type = type;
        // The row's id is part of the hashed text, so equal codes in two rows have different
        // hashes. verifyOtp and resetPassword must build the same "id:code" text with the same
        // pepper, or no code will match.
        row.codeHash = crypto::hmacSha256Hex(parts_.secrets.otpPepper, row.id + ":" + code);
        row.description = f.value("description");
        row.paytm = f.value("paytm");
        row.data = reset ? "" : record.dump();
        row.expiresAt = ctx.now + ttl;
        // The quota is judged again while storing, since several requests can pass the first check
        // before one of them has stored its row.
        if (auto q = parts_.store.createOtp(row, asker, limits, ctx.now); q != OtpQuota::Open) return refusal(q);
        TextMessage msg;
        msg.to = mobile;
        msg.code = code;
        msg.purpose = type;
        // Whole minutes, rounded down but at least 1: 300 seconds reads as 5 and 30 seconds as 1.
        msg.text = code +
                   (reset ? " is your Talvine code to reset your password." : " is your Talvine verification code.") +
                   " It is valid for " + std::to_string(std::max<std::int64_t>(1, ttl / 60)) + " minutes.";
        // Sent after the row is stored, so a code that reaches the phone can be checked at once.
        if (!parts_.sms.send(msg)) return notOk("The code could not be sent. Please try again later.");
        return ok("The code has been sent to your mobile number.", json::array({row.id}));
    });
}

namespace {

// What the app is told of a code that was not accepted.
std::string codeRefusal(OtpVerify answer) {
    // There is no default case, so a compiler can warn when a new result has no text. Callers ask
    // only about refusals; Accepted would fall through to the general text at the end.
    switch (answer) {
    case OtpVerify::Accepted:
        break;
    case OtpVerify::Wrong:
        return "That code is not right. Please try again.";
    case OtpVerify::Unknown:
        return "This code is not known. Please request a new one.";
    case OtpVerify::Expired:
        return "This code has expired. Please request a new one.";
    case OtpVerify::Used:
        return "This code has already been used. Please request a new one.";
    case OtpVerify::TooManyAttempts:
        return "Too many wrong codes. Please request a new one.";
    case OtpVerify::RecordInvalid:
        return "The registration details are not valid.";
    case OtpVerify::AlreadyRegistered:
        return "This mobile number is already registered.";
    }
    return "The code could not be checked.";
}

// Why a new password is refused; empty when it will do.
std::string newPasswordProblem(const std::string& password) {
    if (password.empty()) return "Enter your new password.";
    // Counts with protocol::characters rather than size(), which would count bytes and let a short
    // password of multi-byte letters through.
    if (protocol::characters(password) < protocol::kMinPasswordCharacters)
        return "The new password needs at least " + std::to_string(protocol::kMinPasswordCharacters) + " characters.";
    return {};
}

} // namespace

// Checks a code against its row and, for a sign-up, creates the account from the record kept
// there. The store decides and calls makeUser when it needs the new user's details.
FormApi::Answer FormApi::verifyOtp(const Form& f, Context& ctx) {
    std::string record = trim(f.value("record"));
    std::string code = trim(f.value("otp"));
    if (record.empty()) return notOk("Request a code first.");
    const int maxAttempts = OtpSettings::from(ctx.cfg()).maxAttempts;
    std::string codeHash = crypto::hmacSha256Hex(parts_.secrets.otpPepper, record + ":" + code);
    std::int64_t created = 0;
    // Turns a row's stored record into a user, or nothing when it is unusable. A reset's row holds
    // empty data, which does not parse, so no account can come of it.
    auto makeUser = [&](const OtpRow& row) -> std::optional<NewUser> {
        json r = json::parse(row.data, nullptr, false);
        if (r.is_discarded() || !r.is_object()) return std::nullopt;
        // Checks again that the record belongs to the number the code was sent to.
        if (r.value("mobile", "") != row.mobile) return std::nullopt;
        NewUser u;
        u.name = r.value("name", "");
        u.mobile = row.mobile;
        // otp() put this hash in the record in place of the password, so nothing is hashed here.
        u.passwordHash = r.value("password_hash", "");
        u.image = r.value("image", "");
        if (u.image.empty()) u.image = "Avatar (6)";
        u.parentRCode = trim(r.value("parent_r_code", ""));
        u.device = r.value("device", "");
        u.gameVersion = r.value("gameVersion", "");
        // An account needs a name and a password hash; the other details may be blank.
        if (u.name.empty() || u.passwordHash.empty()) return std::nullopt;
        return u;
    };
    const OtpVerify answer = parts_.store.verifyOtp(record, codeHash, ctx.now, maxAttempts, makeUser, &created);
    if (answer != OtpVerify::Accepted) return notOk(codeRefusal(answer));
    // `created` stays 0 unless the store reports a new user's id, and the data is then an empty
    // list.
    return ok("Your mobile number is verified.", created ? json::array({json{{"id", created}}}) : json::array());
}

// Changes the password of the logged-in user. The cheap checks come first, then the current
// password goes through checkedPassword, which draws on the same failure limits as login, under
// the account's number.
FormApi::Answer FormApi::newPassword(const Form& f, Context& ctx) {
    const std::string current = f.value("old_password");
    const std::string password = f.value("password");
    // The token alone does not change a password: whoever holds it must know the current one too.
    if (current.empty()) return notOk("Enter your current password.");
    if (auto why = newPasswordProblem(password); !why.empty()) return notOk(why);
    const UserRecord& user = *ctx.user;
    if (trim(f.value("mobile")) != user.mobile) return notOk("The mobile number does not match your account.");
    // An account without a number skips the lookup. The id test on the next line makes sure that
    // the password found belongs to this user and not to another.
    auto cred = user.mobile.empty() ? std::nullopt : parts_.store.passwordOf(user.mobile);
    if (!cred || cred->first != user.id) return notOk("This account signs in with Google and has no password.");
    static constexpr Refusals refusal{"Your current password is not correct.",
                                      "Too many wrong passwords. Please try again in "};
    // This runs on the hasher after the current password has matched, so hashing the new one does
    // not hold up the request thread.
    return checkedPassword(user.mobile, cred, current, ctx, refusal, [this, password](std::int64_t userId) {
        parts_.store.changePassword(userId, passwordHash(password));
        return ok("Your password has been changed. Please log in again.");
    });
}

// Sets a new password with a code from otp(). The store is asked twice: first with no hash, to
// check the code, then with the hash, to set the password.
FormApi::Answer FormApi::resetPassword(const Form& f, Context& ctx) {
    const std::string record = trim(f.value("record"));
    const std::string password = f.value("password");
    if (record.empty()) return notOk("Request a code first.");
    if (auto why = newPasswordProblem(password); !why.empty()) return notOk(why);
    const int maxAttempts = OtpSettings::from(ctx.cfg()).maxAttempts;
    const std::string codeHash = crypto::hmacSha256Hex(parts_.secrets.otpPepper, record + ":" + trim(f.value("otp")));
    // Within this method the name hides the member refused(). RecordInvalid gets its own text
    // because a reset has no registration details: here it means the number has no account.
    auto refused = [](OtpVerify answer) {
        return notOk(answer == OtpVerify::RecordInvalid ? "No account uses this mobile number." : codeRefusal(answer));
    };
    // The code is checked before the new password is hashed, so wrong codes buy no hashing, and again
    // when the password is set.
    if (auto answer = parts_.store.resetPassword(record, codeHash, ctx.now, maxAttempts, std::nullopt, nullptr);
        answer != OtpVerify::Accepted)
        return refused(answer);
    // ctx is copied, so the second check uses the time of the request and a wait for the hasher
    // does not make the code expire.
    return onHasher([this, record, codeHash, password, maxAttempts, refused, ctx] {
        std::string mobile;
        // This answer must be tested too, as another request may have used the code since the
        // first check. On success `mobile` receives the number, which the form is not asked for
        // and which the login limits need.
        auto answer =
            parts_.store.resetPassword(record, codeHash, ctx.now, maxAttempts, passwordHash(password), &mobile);
        if (answer != OtpVerify::Accepted) return refused(answer);
        // The owner has just proved the number: earlier failed logins from here no longer hold them back.
        limits_->login.forget(mobile, ctx.device, ctx.clientAddress);
        return ok("Your password has been reset. Please log in with your new password.");
    });
}

} // namespace talvine::backend
