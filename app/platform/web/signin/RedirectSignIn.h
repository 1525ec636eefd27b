#pragma once
// Google sign-in in the page: the authorization code with PKCE against the configured issuer, by
// redirect (page/talvine-page.js). The page goes to the issuer with the state and verifier kept in the
// tab's sessionStorage and comes back to /play/ with the code, which it exchanges for the ID token before
// the game starts again; the taps that led to the sign-in (TapTrail.h) are replayed, and the sign-in
// they start again completes at once with the account that came back. Nothing else is kept: a silent
// sign-in asks for the full one. The authentication service checks the ID token's audience and expiry,
// as the desktop's does; the backend verifies its signature.
#include <map>
#include <string>

#include "platform/signin/GoogleSignIn.h"

namespace talvine::signin {

struct RedirectSignInSettings {
    std::string issuer;
    std::string clientId;
    std::string scopes = "openid email profile";
};

class RedirectSignIn final : public SignInSdk {
public:
    static constexpr int kSignInRequired = 4; // failure codes, as the phone's sign-in reports them
    static constexpr int kDeveloperError = 10;
    static constexpr int kSignInFailed = 12500;

    explicit RedirectSignIn(RedirectSignInSettings settings) : settings_(std::move(settings)) {}
    ~RedirectSignIn() override;

    void configure(const SignInConfiguration& configuration) override { configuration_ = configuration; }
    void SignIn(Completion done) override;
    void SignInSilently(Completion done) override;
    void SignOut() override {}
    void Disconnect() override {}

private:
    RedirectSignInSettings settings_;
    SignInConfiguration configuration_;
};

class WebAuth final : public AuthService {
public:
    explicit WebAuth(std::string clientId) : clientId_(std::move(clientId)) {}
    void CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) override;
    void SignInWithGoogleIdToken(const std::string& idToken, std::function<void(AuthResult)> done) override;

private:
    std::string clientId_;
};

} // namespace talvine::signin
