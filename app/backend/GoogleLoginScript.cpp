/*
 * Chains two asynchronous steps into one login: the device sign-in yields an account with an ID
 * token, the authentication service accepts that token, and the login panel then gets name, email
 * and token. Completions go through onMainThread, which posts the work and runs it only if the
 * component is still listed in alive(). awake() must have run first, as it enters the component in
 * that list and starts the check that fills auth.
 */
#include "backend/GoogleLoginScript.h"

#include <memory>

#include "backend/LoginScript.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace talvine {

namespace {
// The scripts alive now; a completion for one that is gone is dropped.
std::vector<GoogleLoginScript*>& alive() {
    static std::vector<GoogleLoginScript*> v;
    return v;
}
} // namespace

// The lookup happens inside the posted task, not before posting, so a component destroyed in
// between is noticed. self is compared with the list before it is dereferenced.
void GoogleLoginScript::onMainThread(std::function<void(GoogleLoginScript&)> work) {
    GoogleLoginScript* self = this;
    engine().post([self, work = std::move(work)] {
        auto& list = alive();
        if (std::find(list.begin(), list.end(), self) != list.end()) work(*self);
    });
}

void GoogleLoginScript::awake() {
    alive().push_back(this);
    // Built once from webClientId, so that field has to be filled in before awake() runs; OnSignIn
    // later changes two flags only.
    configuration = {webClientId, true, true, false};
    google::auth().CheckAuthDependencies([this](bool completed, google::DependencyStatus status, std::string failure) {
        onMainThread([=](GoogleLoginScript& s) {
            if (!completed) s.AddToInformation("Dependency check was not completed. Error : " + failure);
            else if (status == google::DependencyStatus::Available) s.auth = &google::auth();
            else s.AddToInformation("Could not resolve all dependencies: " + google::toText(status));
        });
    });
}

void GoogleLoginScript::onDestroy() { std::erase(alive(), this); }

void GoogleLoginScript::AddToInformation(const std::string& str) {
    if (infoText) infoText->text += "\n" + str;
}

void GoogleLoginScript::OnSignIn() {
    configuration.useGameSignIn = false;
    configuration.requestIdToken = true;
    google::signIn().configure(configuration);
    AddToInformation("Calling SignIn");
    google::signIn().SignIn([this](google::SignInResult r) {
        onMainThread([r = std::move(r)](GoogleLoginScript& s) { s.OnAuthenticationFinished(r); });
    });
}

void GoogleLoginScript::OnSignInSilently() {
    // Uses the configuration as awake() or an earlier OnSignIn left it.
    google::signIn().configure(configuration);
    AddToInformation("Calling SignIn Silently");
    google::signIn().SignInSilently([this](google::SignInResult r) {
        onMainThread([r = std::move(r)](GoogleLoginScript& s) { s.OnAuthenticationFinished(r); });
    });
}

void GoogleLoginScript::OnSignOut() {
    AddToInformation("Calling SignOut");
    google::signIn().SignOut();
}

void GoogleLoginScript::OnDisconnect() {
    AddToInformation("Calling Disconnect");
    google::signIn().Disconnect();
}

void GoogleLoginScript::OnAuthenticationFinished(const google::SignInResult& result) {
    using Kind = google::SignInResult::Kind;
    if (result.kind == Kind::Failed) {
        if (!result.innerFailures.empty()) {
            // Only the first inner failure is shown, for example "Got Error: 10 Google sign-in is
            // not available on this device".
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
    // Kept in the component because the work posted by the service's completion reads them later;
    // the token travels in the lambda instead.
    email = result.account.email;
    name = result.account.displayName;
    SignInWithGoogleOnAuth(result.account.idToken);
}

void GoogleLoginScript::SignInWithGoogleOnAuth(const std::string& idToken) {
    // While auth is null, before the dependency check has reported Available, the chain stops here
    // and the login panel is not called.
    if (!auth) return;
    auth->SignInWithGoogleIdToken(idToken, [this, idToken](google::AuthResult r) {
        onMainThread([r, idToken](GoogleLoginScript& s) {
            if (!r.ok) {
                if (r.authError && r.errorCode != 0)
                    s.AddToInformation("\nError code = " + std::to_string(r.errorCode) + " Message = " + r.message);
                return;
            }
            s.AddToInformation("Sign In Successful.");
            if (s.loginAction) s.loginAction->loginWithGoogle(s.name, s.email, idToken);
        });
    });
}

} // namespace talvine
