#pragma once
// The Google button of the login panel: signs the account in on the device, has the authentication
// service accept its ID token, then hands the account to the login panel. Status lines go to
// infoText; the ID token never does.
#include <string>

#include "backend/GoogleSignIn.h"
#include "platform/engine/Component.h"

namespace talvine {
namespace ui {
class Text;
}
class LoginScript;

class GoogleLoginScript : public engine::Component {
public:
    ui::Text* infoText = nullptr;
    std::string webClientId;
    LoginScript* loginAction = nullptr;
    google::AuthService* auth = nullptr; // set once the dependency check succeeded
    google::SignInConfiguration configuration;
    std::string email;
    std::string name;

    void SignInWithGoogle() { OnSignIn(); }
    void OnSignIn();
    void OnSignInSilently();
    void SignOutFromGoogle() { OnSignOut(); }
    void OnSignOut();
    void OnDisconnect();
    void AddToInformation(const std::string& str);

    void awake() override;
    void onDestroy() override;

private:
    void OnAuthenticationFinished(const google::SignInResult& result);
    void SignInWithGoogleOnAuth(const std::string& idToken);
    // Runs work on the main thread, and only while this component still exists.
    void onMainThread(std::function<void(GoogleLoginScript&)> work);
};

} // namespace talvine
