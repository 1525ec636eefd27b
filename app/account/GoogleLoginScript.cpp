#include "account/GoogleLoginScript.h"

#include <memory>

#include "account/LoginScript.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MainQueue.h"
#include "platform/log/Log.h"
#include "platform/ui/Text.h"

namespace talvine::account {

// The player reads texts::googleSignIn on the card; the services' own codes and messages go to the log.
namespace texts = core::texts;

// The argument types are named at the call and F is deduced from the lambda. The inner Callback
// ties the handler to this component; the outer wrapper passes the call through the main queue.
template <class... Args, class F> std::function<void(Args...)> GoogleLoginScript::completion(F handler) {
    return engine::onMainThread(engine().mainQueue(), engine::Callback<void(Args...)>(*this, std::move(handler)));
}

void GoogleLoginScript::awake() {
    configuration = {webClientId, true, true, false};
    service<signin::AuthService>().CheckAuthDependencies(completion<bool, signin::DependencyStatus, std::string>(
        [this](bool completed, signin::DependencyStatus status, std::string failure) {
            if (completed && status == signin::DependencyStatus::Available) {
                auth = &service<signin::AuthService>();
                return;
            }
            log::warning(completed ? "Google sign-in: dependencies unavailable: " + signin::toText(status)
                                   : "Google sign-in: the dependency check was not completed: " + failure);
            showStatus(texts::googleSignIn::Unavailable);
        }));
}

void GoogleLoginScript::showStatus(const std::string& line) {
    if (infoText) infoText->text = line;
}

void GoogleLoginScript::OnSignIn() {
    configuration.useGameSignIn = false;
    configuration.requestIdToken = true;
    auto& sdk = service<signin::SignInSdk>();
    sdk.configure(configuration);
    showStatus(texts::googleSignIn::SigningIn);
    sdk.SignIn(completion<signin::SignInResult>([this](signin::SignInResult r) { OnAuthenticationFinished(r); }));
}

void GoogleLoginScript::OnSignInSilently() {
    auto& sdk = service<signin::SignInSdk>();
    sdk.configure(configuration);
    showStatus(texts::googleSignIn::SigningIn);
    sdk.SignInSilently(
        completion<signin::SignInResult>([this](signin::SignInResult r) { OnAuthenticationFinished(r); }));
}

void GoogleLoginScript::OnSignOut() {
    showStatus(texts::googleSignIn::SignedOut);
    service<signin::SignInSdk>().SignOut();
}

void GoogleLoginScript::OnDisconnect() {
    showStatus(texts::googleSignIn::SignedOut);
    service<signin::SignInSdk>().Disconnect();
}

void GoogleLoginScript::OnAuthenticationFinished(const signin::SignInResult& result) {
    using Kind = signin::SignInResult::Kind;
    if (result.kind == Kind::Failed) {
        if (!result.innerFailures.empty()) {
            const auto& f = result.innerFailures.front();
            log::warning("Google sign-in failed: " + std::to_string(f.statusCode) + " " + f.message);
        } else {
            log::warning("Google sign-in failed: " + result.failure);
        }
        showStatus(texts::googleSignIn::Failed);
        return;
    }
    if (result.kind == Kind::Cancelled) {
        showStatus(texts::googleSignIn::Cancelled);
        return;
    }
    showStatus(texts::googleSignIn::SigningIn);
    email = result.account.email;
    name = result.account.displayName;
    SignInWithGoogleOnAuth(result.account.idToken);
}

void GoogleLoginScript::SignInWithGoogleOnAuth(const std::string& idToken) {
    if (!auth) return;
    auth->SignInWithGoogleIdToken(idToken, completion<signin::AuthResult>([this, idToken](signin::AuthResult r) {
                                      if (!r.ok) {
                                          log::warning("Google sign-in: the credential was refused: " +
                                                       std::to_string(r.errorCode) + " " + r.message);
                                          showStatus(texts::googleSignIn::NotChecked);
                                          return;
                                      }
                                      showStatus(texts::googleSignIn::signedInAs(name));
                                      if (loginAction) loginAction->loginWithGoogle(name, email, idToken);
                                  }));
}

} // namespace talvine::account
