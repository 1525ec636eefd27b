#pragma once
// The two platform services a Google login goes through: the Google sign-in SDK (signs the account
// in on the device and returns its name, e-mail and an ID token) and the authentication service
// (accepts the ID token as a credential). Completions may arrive on any thread; callers hand them
// to the main thread. Both are services of the run: desktop builds get the ones that report sign-in
// as unavailable; tests provide scripted ones.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvine::signin {

struct SignInConfiguration {
    std::string webClientId;
    bool requestEmail = false;
    bool requestIdToken = false;
    bool useGameSignIn = false;
};

struct GoogleAccount {
    std::string displayName;
    std::string email;
    std::string idToken; // a secret: never shown or logged
};

struct SignInFailure {
    int statusCode = 0;
    std::string message;
};

struct SignInResult {
    enum class Kind { Succeeded, Failed, Cancelled } kind = Kind::Failed;
    GoogleAccount account;
    std::vector<SignInFailure> innerFailures; // failed: the causes, first one first
    std::string failure;                      // failed: the failure as text
};

class SignInSdk {
public:
    using Completion = std::function<void(SignInResult)>;
    virtual ~SignInSdk() = default;
    virtual void configure(const SignInConfiguration& configuration) = 0;
    virtual void SignIn(Completion done) = 0;
    virtual void SignInSilently(Completion done) = 0;
    virtual void SignOut() = 0;
    virtual void Disconnect() = 0;
};

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailableOther
};
std::string toText(DependencyStatus status);

struct AuthResult {
    bool ok = false;
    bool authError = false; // the failure is the service's own kind
    int errorCode = 0;
    std::string message;
};

class AuthService {
public:
    virtual ~AuthService() = default;
    // Completes with the status, or with a failure message when the check itself failed.
    virtual void
    CheckAuthDependencies(std::function<void(bool completed, DependencyStatus, std::string failure)> done) = 0;
    virtual void SignInWithGoogleIdToken(const std::string& idToken, std::function<void(AuthResult)> done) = 0;
};

// The desktop has neither: every sign-in fails with a clear reason.
class UnavailableSignIn final : public SignInSdk {
public:
    void configure(const SignInConfiguration&) override {}
    void SignIn(Completion done) override;
    void SignInSilently(Completion done) override;
    void SignOut() override {}
    void Disconnect() override {}
};

class UnavailableAuth final : public AuthService {
public:
    void CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) override;
    void SignInWithGoogleIdToken(const std::string& idToken, std::function<void(AuthResult)> done) override;
};

} // namespace talvine::signin
