#pragma once
// Google sign-in on the desktop: the OAuth 2.0 authorization-code flow with PKCE for native apps
// (RFC 8252). The issuer's authorization page opens in the system browser with a fresh `state` and
// code challenge; the browser comes back to a loopback port; the code is exchanged at the issuer's
// token endpoint for an ID token (and a refresh token, kept in the encrypted preferences for the
// silent sign-in, never logged). A closed tab or a time-out ends as cancelled, a wrong `state` as
// failed. Every step runs on the main thread; `done` is called there, once per sign-in.
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Lifetime.h"
#include "platform/signin/GoogleSignIn.h"

namespace talvine::http {
class HttpClient;
struct HttpResponse;
} // namespace talvine::http
namespace talvine::browser {
class Browser;
}
namespace talvine::prefs {
class PrefsStore;
}

namespace talvine::signin {

class LoopbackRedirect;

struct DesktopSignInSettings {
    std::string issuer;   // its discovery document is issuer + "/.well-known/openid-configuration"
    std::string clientId; // overridden by the configuration's webClientId when that is set
    std::string scopes = "openid email profile";
    std::string clientSecret;    // sent with token requests when set (Google asks desktop clients for it)
    double timeoutSeconds = 300; // on the engine clock
};

class DesktopSignIn final : public SignInSdk {
public:
    // Failure codes, as the phone's sign-in reports them.
    static constexpr int kSignInRequired = 4;
    static constexpr int kNetworkError = 7;
    static constexpr int kDeveloperError = 10;
    static constexpr int kSignInFailed = 12500;
    // Where the refresh token is kept (encrypted, with the rest of the preferences).
    static constexpr const char* kRefreshKey = "GOOGLE_REFRESH";

    DesktopSignIn(engine::Engine& engine, DesktopSignInSettings settings);
    ~DesktopSignIn() override;

    void configure(const SignInConfiguration& configuration) override;
    void SignIn(Completion done) override;
    void SignInSilently(Completion done) override;
    void SignOut() override;
    void Disconnect() override;

    const engine::Lifetime& lifetime() const { return lifetime_; }
    // The loopback port of the sign-in under way, 0 when none (tests).
    unsigned short redirectPort() const;

private:
    struct Attempt;
    struct Endpoints {
        std::string authorization, token;
    };
    void withEndpoints(engine::Callback<void(std::optional<Endpoints>, std::string)> next);
    void openBrowser(const Endpoints& endpoints);
    void onRedirect(std::vector<std::pair<std::string, std::string>> query);
    void exchange(const std::string& tokenEndpoint, std::vector<std::pair<std::string, std::string>> form, bool silent);
    void finish(SignInResult result);
    void fail(int code, const std::string& message);
    std::string clientId() const;

    engine::Engine& engine_;
    DesktopSignInSettings settings_;
    SignInConfiguration configuration_;
    std::unique_ptr<Attempt> attempt_;
    std::optional<Endpoints> endpoints_; // from the discovery document, once read
    engine::Lifetime lifetime_;
};

// The authentication service on the desktop: it accepts an ID token issued for this app that has not
// expired (the backend verifies its signature when the login is sent).
class DesktopAuth final : public AuthService {
public:
    explicit DesktopAuth(std::string clientId) : clientId_(std::move(clientId)) {}
    void CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) override;
    void SignInWithGoogleIdToken(const std::string& idToken, std::function<void(AuthResult)> done) override;

private:
    std::string clientId_;
};

} // namespace talvine::signin
