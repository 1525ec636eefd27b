#pragma once
// The Google button of the login panel: signs the account in on the device, has the authentication
// service accept its ID token, then hands the account to the login panel. infoText shows one line of
// where the sign-in stands, in plain words; the services' codes go to the log, the ID token nowhere.
#include <string>

#include "platform/engine/Component.h"
#include "platform/signin/GoogleSignIn.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::account {
class LoginScript;

class GoogleLoginScript : public engine::Component {
public:
    ui::Text* infoText = nullptr;
    std::string webClientId;
    LoginScript* loginAction = nullptr;
    signin::AuthService* auth = nullptr; // set once the dependency check succeeded
    signin::SignInConfiguration configuration;
    std::string email;
    std::string name;

    void SignInWithGoogle() { OnSignIn(); }
    void OnSignIn();
    void OnSignInSilently();
    void SignOutFromGoogle() { OnSignOut(); }
    void OnSignOut();
    void OnDisconnect();
    void showStatus(const std::string& line);

    void awake() override;

private:
    void OnAuthenticationFinished(const signin::SignInResult& result);
    void SignInWithGoogleOnAuth(const std::string& idToken);
    // A completion the services may call on any thread: it reaches this component on the main
    // thread, and only while the component exists.
    template <class... Args, class F> std::function<void(Args...)> completion(F handler);
};

} // namespace talvine::account
