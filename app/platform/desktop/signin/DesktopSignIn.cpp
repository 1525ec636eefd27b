/*
 * Signs a user in with OpenID Connect: through the browser with an authorization code and PKCE, or
 * silently with a stored refresh token. Both ways create attempt_, get the service's endpoints
 * from withEndpoints and meet in exchange, which trades the code or refresh token for an ID token.
 * An attempt is answered in finish, which clears attempt_ and calls the caller's done. Replies
 * from HTTP and the browser are brought to the main thread, so they use that state without a lock.
 * DesktopAuth stands apart: it reads the claims of an ID token it is given.
 */
#include "platform/desktop/signin/DesktopSignIn.h"

#include <chrono>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "platform/browser/Browser.h"
#include "platform/desktop/signin/LoopbackRedirect.h"
#include "platform/engine/MainQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "protocol/FormCodec.h"

namespace talvine::signin {

using nlohmann::json;

namespace {

// The encoded length counts the closing zero that sodium writes, which the string must not keep:
// 32 bytes give 43 characters in a buffer of 44, cut back to 43.
std::string base64Url(const unsigned char* bytes, std::size_t n) {
    std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Base64 makes 4 characters of 3 bytes, so 24 random bytes give 32 characters, all of them usable
// in a URL as they are.
std::string randomText(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return base64Url(raw.data(), raw.size());
}

// PKCE's S256: the challenge is base64url(SHA-256(verifier)).
std::string challengeOf(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return base64Url(digest, sizeof digest);
}

// The claims of a JSON Web Token (not checked here: the backend verifies the signature).
std::optional<json> claimsOf(const std::string& token) {
    // The claims lie between the first and the last dot: in "aaa.bbb.ccc" the dots are at 3 and 7
    // and the part is "bbb". Text with no dot, or a single one, is not a token.
    const auto a = token.find('.'), b = token.rfind('.');
    if (a == std::string::npos || a == b) return std::nullopt;
    const std::string part = token.substr(a + 1, b - a - 1);
    if (part.empty()) return std::nullopt; // "x..y": no claims (and no buffer to decode into)
    // Decoded data is shorter than its text, so the text's length is enough room. No characters
    // are set to be ignored, so a stray one or padding makes the decoding fail.
    std::vector<unsigned char> raw(part.size());
    std::size_t len = 0;
    if (sodium_base642bin(raw.data(), raw.size(), part.data(), part.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    json claims = json::parse(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(len), nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    return claims;
}

// A missing key and a value that isn't text both give "", which withEndpoints and exchange treat
// as absent.
std::string textOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Points into query, so the result lasts as long as that does. Null tells a missing key from an
// empty value, and the first of duplicates wins.
const std::string* valueOf(const std::vector<std::pair<std::string, std::string>>& query, std::string_view key) {
    for (const auto& [k, v] : query)
        if (k == key) return &v;
    return nullptr;
}

} // namespace

// One sign-in in progress. A silent one leaves state, verifier, redirect and timeout unset;
// timeout 0 means there is no timer to cancel.
struct DesktopSignIn::Attempt {
    Completion done;
    bool silent = false;
    std::string state, verifier;
    std::unique_ptr<LoopbackRedirect> redirect;
    engine::TimerId timeout = 0;
};

DesktopSignIn::DesktopSignIn(engine::Engine& engine, DesktopSignInSettings settings)
    : engine_(engine), settings_(std::move(settings)) {
    if (sodium_init() < 0) log::error("Sign-in: the crypto library could not start");
}

// A waiting attempt is dropped without calling its done; its timer is held by the engine and has
// to be cancelled there.
DesktopSignIn::~DesktopSignIn() {
    lifetime_.end();
    if (attempt_ && attempt_->timeout) engine_.cancelTimer(attempt_->timeout);
}

void DesktopSignIn::configure(const SignInConfiguration& configuration) {
    configuration_ = configuration;
}

// Read afresh at each step, so configure belongs before SignIn: a change during an attempt would
// send the exchange another id than the page was opened with.
std::string DesktopSignIn::clientId() const {
    return configuration_.webClientId.empty() ? settings_.clientId : configuration_.webClientId;
}

unsigned short DesktopSignIn::redirectPort() const {
    return attempt_ && attempt_->redirect ? attempt_->redirect->port() : 0;
}

// The attempt leaves attempt_ before done runs, so done can start another sign-in that isn't
// cleared afterwards. A second call finds nothing and does nothing. The listener goes with the
// local attempt, after done.
void DesktopSignIn::finish(SignInResult result) {
    if (!attempt_) return;
    auto attempt = std::move(attempt_);
    if (attempt->timeout) engine_.cancelTimer(attempt->timeout);
    if (attempt->done) attempt->done(std::move(result));
}

void DesktopSignIn::fail(int code, const std::string& message) {
    SignInResult r;
    r.kind = SignInResult::Kind::Failed;
    r.innerFailures.push_back({code, message});
    r.failure = message;
    finish(std::move(r));
}

// Calls next at once when the endpoints are known, otherwise after the reply, so a caller must
// have attempt_ ready beforehand. A readable description is kept for later attempts; after a
// failure the next one asks again.
void DesktopSignIn::withEndpoints(engine::Callback<void(std::optional<Endpoints>, std::string)> next) {
    if (endpoints_) return next(endpoints_, "");
    const std::string url =
        settings_.issuer + (settings_.issuer.ends_with('/') ? "" : "/") + ".well-known/openid-configuration";
    engine_.services().get<http::HttpClient>().get(
        url, engine::onMainThread(engine_.mainQueue(),
                                  engine::Callback<void(http::HttpResponse)>(*this, [this, next](http::HttpResponse r) {
                                      if (!r.transportOk || r.status != 200)
                                          return next(std::nullopt, "the sign-in service cannot be reached");
                                      const json doc = json::parse(r.body, nullptr, false);
                                      Endpoints e{doc.is_object() ? textOf(doc, "authorization_endpoint") : "",
                                                  doc.is_object() ? textOf(doc, "token_endpoint") : ""};
                                      if (e.authorization.empty() || e.token.empty())
                                          return next(std::nullopt,
                                                      "the sign-in service's description is not readable");
                                      endpoints_ = e;
                                      next(endpoints_, "");
                                  })));
}

void DesktopSignIn::SignIn(Completion done) {
    if (attempt_) { // a new sign-in replaces one left waiting
        SignInResult cancelled;
        cancelled.kind = SignInResult::Kind::Cancelled;
        finish(std::move(cancelled));
    }
    // Set before the checks, because fail reports through the attempt's done. That may happen
    // before SignIn returns.
    attempt_ = std::make_unique<Attempt>();
    attempt_->done = std::move(done);
    if (settings_.issuer.empty() || clientId().empty())
        return fail(kDeveloperError, "Google sign-in is not set up: the settings name no issuer or client id");
    withEndpoints({*this, [this](std::optional<Endpoints> e, std::string why) {
                       if (!attempt_) return;
                       if (!e) return fail(kNetworkError, why);
                       openBrowser(*e);
                   }});
}

// Needs attempt_ set. The listener's address and the challenge go into the request, so both must
// exist before the URL is built and the browser opened. A failure destroys the attempt that a
// refers to, so nothing may use a after it.
void DesktopSignIn::openBrowser(const Endpoints& endpoints) {
    Attempt& a = *attempt_;
    a.state = randomText(24);
    a.verifier = randomText(48); // 64 characters, inside PKCE's 43 to 128
    a.redirect = std::make_unique<LoopbackRedirect>(engine::onMainThread(
        engine_.mainQueue(), engine::Callback<void(LoopbackRedirect::Query)>(
                                 *this, [this](LoopbackRedirect::Query q) { onRedirect(std::move(q)); })));
    if (!a.redirect->port()) return fail(kDeveloperError, "no loopback port is free for the sign-in");
    const std::string url = endpoints.authorization +
                            (endpoints.authorization.find('?') == std::string::npos ? "?" : "&") +
                            protocol::formEncode({{"response_type", "code"},
                                                  {"client_id", clientId()},
                                                  {"redirect_uri", a.redirect->redirectUri()},
                                                  {"scope", settings_.scopes},
                                                  {"state", a.state},
                                                  {"code_challenge", challengeOf(a.verifier)},
                                                  {"code_challenge_method", "S256"}});
    if (!engine_.services().get<browser::Browser>().openUrl(url))
        return fail(kDeveloperError, "the sign-in page cannot be opened in the browser");
    // A tab closed without an answer never calls back: the wait ends as cancelled.
    a.timeout = engine_.addTimer(nullptr, engine::toMicros(settings_.timeoutSeconds), 0,
                                 engine::Callback<void()>(*this, [this] {
                                     if (!attempt_) return;
                                     // This timer has fired, so finish must not cancel it.
                                     attempt_->timeout = 0;
                                     SignInResult cancelled;
                                     cancelled.kind = SignInResult::Kind::Cancelled;
                                     finish(std::move(cancelled));
                                 }));
}

void DesktopSignIn::onRedirect(LoopbackRedirect::Query query) {
    // An answer can come after the attempt has ended, and a silent attempt has no browser step to
    // answer.
    if (!attempt_ || attempt_->silent) return;
    const std::string* state = valueOf(query, "state");
    if (!state || sodium_memcmp(state->data(), attempt_->state.data(), attempt_->state.size()) != 0 ||
        state->size() != attempt_->state.size())
        return fail(kSignInFailed, "the sign-in answer does not belong to this sign-in");
    if (const std::string* error = valueOf(query, "error")) {
        // This is how a user who declines comes back, so it counts as cancelled and not as a
        // failure.
        if (*error == "access_denied") {
            SignInResult cancelled;
            cancelled.kind = SignInResult::Kind::Cancelled;
            return finish(std::move(cancelled));
        }
        return fail(kSignInFailed, "the sign-in service refused: " + *error);
    }
    const std::string* code = valueOf(query, "code");
    if (!code || code->empty() || !endpoints_) return fail(kSignInFailed, "the sign-in answer carries no code");
    // The service hashes code_verifier and compares it with the challenge from openBrowser, so the
    // code is of no use without the verifier. redirect_uri has to equal the one in that request.
    exchange(endpoints_->token,
             {{"grant_type", "authorization_code"},
              {"code", *code},
              {"redirect_uri", attempt_->redirect->redirectUri()},
              {"client_id", clientId()},
              {"code_verifier", attempt_->verifier}},
             false);
}

void DesktopSignIn::exchange(const std::string& tokenEndpoint, std::vector<std::pair<std::string, std::string>> form,
                             bool silent) {
    if (!settings_.clientSecret.empty()) form.emplace_back("client_secret", settings_.clientSecret);
    engine_.services().get<http::HttpClient>().post(
        tokenEndpoint, protocol::formEncode(form),
        engine::onMainThread(engine_.mainQueue(),
                             engine::Callback<void(http::HttpResponse)>(*this, [this, silent](http::HttpResponse r) {
                                 if (!attempt_) return;
                                 // The stored refresh token stays after a network failure, so a
                                 // later silent attempt can use it.
                                 if (!r.transportOk)
                                     return fail(kNetworkError, "the sign-in service cannot be reached");
                                 const json reply = json::parse(r.body, nullptr, false);
                                 if (r.status != 200 || !reply.is_object() || textOf(reply, "id_token").empty()) {
                                     // Without the stored token the next silent attempt ends at
                                     // once with kSignInRequired, and the user signs in through
                                     // the browser.
                                     if (silent) engine_.services().get<prefs::PrefsStore>().deleteKey(kRefreshKey);
                                     return silent ? fail(kSignInRequired, "No account is signed in on this device")
                                                   : fail(kSignInFailed, "the sign-in service did not issue a token");
                                 }
                                 const std::string idToken = textOf(reply, "id_token");
                                 const auto claims = claimsOf(idToken);
                                 if (!claims) return fail(kSignInFailed, "the sign-in service's token is not readable");
                                 // A reply to a refresh may carry no new refresh token; the stored
                                 // one then stays in use.
                                 if (const std::string refresh = textOf(reply, "refresh_token"); !refresh.empty())
                                     engine_.services().get<prefs::PrefsStore>().setString(kRefreshKey, refresh);
                                 SignInResult ok;
                                 ok.kind = SignInResult::Kind::Succeeded;
                                 ok.account = {textOf(*claims, "name"), textOf(*claims, "email"), idToken};
                                 finish(std::move(ok));
                             })));
}

// Uses neither browser, listener nor timer. With no stored refresh token, done is called before
// this returns.
void DesktopSignIn::SignInSilently(Completion done) {
    if (attempt_) {
        SignInResult cancelled;
        cancelled.kind = SignInResult::Kind::Cancelled;
        finish(std::move(cancelled));
    }
    attempt_ = std::make_unique<Attempt>();
    attempt_->done = std::move(done);
    attempt_->silent = true;
    const std::string refresh = engine_.services().get<prefs::PrefsStore>().getString(kRefreshKey);
    if (refresh.empty()) return fail(kSignInRequired, "No account is signed in on this device");
    if (settings_.issuer.empty() || clientId().empty())
        return fail(kDeveloperError, "Google sign-in is not set up: the settings name no issuer or client id");
    withEndpoints(
        {*this, [this, refresh](std::optional<Endpoints> e, std::string why) {
             if (!attempt_) return;
             if (!e) return fail(kNetworkError, why);
             exchange(e->token,
                      {{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"client_id", clientId()}}, true);
         }});
}

// Forgets the refresh token on this device; the service isn't told.
void DesktopSignIn::SignOut() {
    engine_.services().get<prefs::PrefsStore>().deleteKey(kRefreshKey);
}

void DesktopSignIn::Disconnect() {
    SignOut();
}

void DesktopAuth::CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) {
    if (done) done(true, DependencyStatus::Available, {});
}

void DesktopAuth::SignInWithGoogleIdToken(const std::string& idToken, std::function<void(AuthResult)> done) {
    if (!done) return;
    const auto claims = claimsOf(idToken);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // An empty clientId_ turns the comparison off. An aud that is a list reads as "" and so
    // doesn't match a set id.
    const bool forUs = claims && (clientId_.empty() || textOf(*claims, "aud") == clientId_);
    // exp is in seconds since 1970 and must lie ahead: with now at 1000, 1000 has expired and 1001
    // is current. contains comes first because a const json must not be indexed with a missing
    // key.
    const bool current = claims && claims->contains("exp") && (*claims)["exp"].is_number() &&
                         (*claims)["exp"].get<double>() > static_cast<double>(now);
    if (!forUs || !current) return done({false, true, 17, "The ID token is not valid for this app"});
    done({true, false, 0, ""});
}

} // namespace talvine::signin
