/*
 * Starts Google sign-in through the page and checks the ID token that comes of it. Each request is
 * stored under a number with its completion, and the page answers later by that number. An answer
 * removes the entry before running the completion, so a request completes at most once. The token
 * check is separate: it decodes the claims and compares their audience and expiry with the client
 * id and the system clock.
 */
#include "platform/web/signin/RedirectSignIn.h"

#include <chrono>
#include <optional>

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/web/signin/TapTrail.h"

extern "C" {
int talvine_signin_start(int id, const char* issuer, const char* clientId, const char* scopes, const char* trail);
}

namespace talvine::signin {

namespace {

// Sign-ins under way, by id; one whose sdk is gone is dropped with it.
struct Waiting {
    // Serves only to match entries to their owner in the destructor; it is not followed.
    const RedirectSignIn* sdk;
    SignInSdk::Completion done;
};
std::map<int, Waiting>& waiting() {
    static std::map<int, Waiting> w;
    return w;
}
int nextId = 1;

SignInResult failed(int code, std::string why) {
    SignInResult r;
    r.kind = SignInResult::Kind::Failed;
    // The reason is copied here and moved on the next line; in the other order the list would get
    // an emptied string.
    r.innerFailures.push_back({code, why});
    r.failure = std::move(why);
    return r;
}

// base64url without padding, as a JSON Web Token's parts are written.
std::optional<std::string> fromBase64Url(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '-') v = 62;
        if (c == '_') v = 63;
        if (v < 0) return std::nullopt;
        // Each character adds six bits, and a byte leaves as soon as eight are held. For "TWE", T
        // and W give 19 * 64 + 22 = 1238 in twelve bits; shifted right by four that is 77, the
        // letter M. Older bits stay above and are masked off, and fewer than eight left at the end
        // are dropped. Any other character, padding included, fails the whole text.
        value = (value << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace

// Requests still waiting are dropped without running their completions, and a later answer from
// the page finds no entry.
RedirectSignIn::~RedirectSignIn() {
    std::erase_if(waiting(), [this](const auto& entry) { return entry.second.sdk == this; });
}

void RedirectSignIn::SignIn(Completion done) {
    if (!done) return;
    if (settings_.issuer.empty() || settings_.clientId.empty())
        return done(failed(kDeveloperError, "Google sign-in is not set up for this game"));
    const int id = nextId++;
    // Stored before the page is asked, so an answer given during the start call already finds its
    // completion.
    waiting()[id] = {this, std::move(done)};
    const std::string trail = tapTrail().dump();
    const int started = talvine_signin_start(id, settings_.issuer.c_str(), settings_.clientId.c_str(),
                                             settings_.scopes.c_str(), trail.c_str());
    if (started == 2) endReplay(); // completes with what the page came back with
    if (!started) {
        // The completion is taken out and its entry erased before it runs, so it may begin another
        // sign-in without meeting this one.
        auto callback = std::move(waiting()[id].done);
        waiting().erase(id);
        callback(failed(kSignInFailed, "This page cannot run Google sign-in (it needs a secure page, over "
                                       "https)"));
    }
}

// Does not ask the page at all: the answer is a sign-in-required failure, given before this
// returns.
void RedirectSignIn::SignInSilently(Completion done) {
    if (done) done(failed(kSignInRequired, "Sign in with Google first"));
}

void WebAuth::CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) {
    if (done) done(true, DependencyStatus::Available, {});
}

void WebAuth::SignInWithGoogleIdToken(const std::string& idToken, std::function<void(AuthResult)> done) {
    if (!done) return;
    // The claims lie between the first and last dots: in "aaa.bbb.ccc" these are at 3 and 7, which
    // gives "bbb". With one dot or none the claims stay empty and the token is refused.
    const auto a = idToken.find('.'), b = idToken.rfind('.');
    std::optional<nlohmann::json> claims;
    if (a != std::string::npos && b != a)
        if (auto raw = fromBase64Url(idToken.substr(a + 1, b - a - 1))) {
            auto parsed = nlohmann::json::parse(*raw, nullptr, false);
            if (parsed.is_object()) claims = std::move(parsed);
        }
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // With a client id set, the audience must be that one string; a list that contains it does not
    // match.
    const bool forUs = claims && (clientId_.empty() || (claims->contains("aud") && (*claims)["aud"] == clientId_));
    // The expiry is in seconds since 1970 and must be later than now, so a token expiring this
    // very second is refused. The number test comes first because get would throw on a string.
    const bool current = claims && claims->contains("exp") && (*claims)["exp"].is_number() &&
                         (*claims)["exp"].get<double>() > static_cast<double>(now);
    if (!forUs || !current) return done({false, true, 17, "The ID token is not valid for this app"});
    done({true, false, 0, ""});
}

} // namespace talvine::signin

// The page's end of a sign-in (page/talvine-page.js): 0 signed in, 1 failed, 2 cancelled.
extern "C" EMSCRIPTEN_KEEPALIVE void talvine_on_signin(int id, int kind, const char* name, const char* email,
                                                       const char* idToken, const char* failure) {
    using namespace talvine::signin;
    auto it = waiting().find(id);
    // An unknown id means the request was already answered or its owner is gone, so the answer is
    // ignored.
    if (it == waiting().end()) return;
    auto done = std::move(it->second.done);
    waiting().erase(it);
    SignInResult r;
    if (kind == 0) {
        r.kind = SignInResult::Kind::Succeeded;
        // The page may pass null for a missing field, and a std::string cannot be built from null.
        r.account = {name ? name : "", email ? email : "", idToken ? idToken : ""};
    } else if (kind == 2) {
        r.kind = SignInResult::Kind::Cancelled;
    } else {
        // The page's own reason goes to the log, while the completion gets a general message. Any
        // kind other than 0 or 2 ends here.
        talvine::log::warning(std::string("Google sign-in failed in the page: ") + (failure ? failure : ""));
        r = failed(RedirectSignIn::kSignInFailed, "Google sign-in failed. Please try again.");
    }
    done(std::move(r));
}
