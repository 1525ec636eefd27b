/*
 * Runs a Google login in stages: awake checks the dependencies and sets auth, a sign-in yields the
 * account and its ID token, auth checks that token, and loginAction receives name, email and
 * token. Each stage starts from the previous one's completion, and completion() brings those
 * results back to the main thread. A stage that fails stops the chain.
 */
#include "account/GoogleLoginScript.h"

#include <memory>

#include "account/LoginScript.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MainQueue.h"
#include "platform/ui/Text.h"

namespace talvine::account {

// The argument types are named at the call and F is deduced from the lambda. The inner Callback
// ties the handler to this component; the outer wrapper passes the call through the main queue.
template <class... Args, class F> std::function<void(Args...)> GoogleLoginScript::completion(F handler) {
    return engine::onMainThread(engine().mainQueue(), engine::Callback<void(Args...)>(*this, std::move(handler)));
}

void GoogleLoginScript::awake() {
    configuration = {webClientId, true, true, false};
    service<signin::AuthService>().CheckAuthDependencies(completion<bool, signin::DependencyStatus, std::string>(
        [this](bool completed, signin::DependencyStatus status, std::string failure) {
            // The failure text is used only when the check itself did not complete. Any status but
            // Available leaves auth null, and SignInWithGoogleOnAuth then returns without doing
            // anything.
            if (!completed)
                AddToInformation("Dependency check was not completed. Error : " + failure);
            else if (status == signin::DependencyStatus::Available)
                auth = &service<signin::AuthService>();
            else
                AddToInformation("Could not resolve all dependencies: " + signin::toText(status));
        }));
}

void GoogleLoginScript::AddToInformation(const std::string& str) {
    if (infoText) infoText->text += "\n" + str;
}

void GoogleLoginScript::OnSignIn() {
    configuration.useGameSignIn = false;
    // The ID token has to be requested, since SignInWithGoogleOnAuth passes it on to the
    // authentication service.
    configuration.requestIdToken = true;
    auto& sdk = service<signin::SignInSdk>();
    sdk.configure(configuration);
    AddToInformation("Calling SignIn");
    sdk.SignIn(completion<signin::SignInResult>([this](signin::SignInResult r) { OnAuthenticationFinished(r); }));
}

void GoogleLoginScript::OnSignInSilently() {
    auto& sdk = service<signin::SignInSdk>();
    sdk.configure(configuration);
    AddToInformation("Calling SignIn Silently");
    sdk.SignInSilently(
        completion<signin::SignInResult>([this](signin::SignInResult r) { OnAuthenticationFinished(r); }));
}

void GoogleLoginScript::OnSignOut() {
    AddToInformation("Calling SignOut");
    service<signin::SignInSdk>().SignOut();
}

void GoogleLoginScript::OnDisconnect() {
    AddToInformation("Calling Disconnect");
    service<signin::SignInSdk>().Disconnect();
}

// Both the normal and the silent sign-in end here. Failure and cancellation only add a status
// line; of several inner failures, just the first is shown.
void GoogleLoginScript::OnAuthenticationFinished(const signin::SignInResult& result) {
    using Kind = signin::SignInResult::Kind;
    if (result.kind == Kind::Failed) {
        if (!result.innerFailures.empty()) {
            const auto& f = result.innerFailures.front();
            AddToInformation("Got Error: " + std::to_string(f.statusCode) + " " + f.message);
        } else {
            AddToInformation("Got Unexpected Exception?!?" + result.failure);
        }
        return;
    }
    if (result.kind == Kind::Cancelled) {
        AddToInformation("Canceled");
        return;
    }
    AddToInformation("Welcome: " + result.account.displayName + "!");
    AddToInformation("Email = " + result.account.email);
    // Kept in fields because the authentication completion reads them later, when result is no
    // longer available.
    email = result.account.email;
    name = result.account.displayName;
    SignInWithGoogleOnAuth(result.account.idToken);
}

void GoogleLoginScript::SignInWithGoogleOnAuth(const std::string& idToken) {
    if (!auth) return;
    // idToken is captured by value: the parameter is a reference, and the string behind it may be
    // gone when the completion runs.
    auth->SignInWithGoogleIdToken(idToken, completion<signin::AuthResult>([this, idToken](signin::AuthResult r) {
                                      if (!r.ok) {
                                          // A failure without an authentication error code adds no
                                          // line to the status text.
                                          if (r.authError && r.errorCode != 0)
                                              AddToInformation("\nError code = " + std::to_string(r.errorCode) +
                                                               " Message = " + r.message);
                                          return;
                                      }
                                      AddToInformation("Sign In Successful.");
                                      if (loginAction) loginAction->loginWithGoogle(name, email, idToken);
                                  }));
}

} // namespace talvine::account
