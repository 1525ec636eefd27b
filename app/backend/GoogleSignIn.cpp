/*
 * Holds the process-wide sign-in SDK and authentication service behind signIn() and auth(), with
 * fallbacks that refuse every sign-in until others are set. The holders are function-local
 * statics, created on first use, so their users need no start-up order. The setters swap the
 * object inside the holder, and callers reach the new one on their next call to signIn() or
 * auth().
 */
#include "backend/GoogleSignIn.h"

namespace talvine::google {

namespace {
// This device has no Google sign-in: every attempt fails with a clear reason.
class UnavailableSignIn final : public SignInSdk {
public:
    void configure(const SignInConfiguration&) override {}
    void SignIn(Completion done) override { fail(std::move(done)); }
    void SignInSilently(Completion done) override { fail(std::move(done)); }
    void SignOut() override {}
    void Disconnect() override {}

private:
    // Runs the completion before SignIn or SignInSilently returns, so callers must have their
    // state ready beforehand; an empty completion is skipped.
    static void fail(Completion done) {
        SignInResult r;
        r.kind = SignInResult::Kind::Failed;
        r.innerFailures.push_back({10, "Google sign-in is not available on this device"});
        r.failure = "Google sign-in is not available on this device";
        if (done) done(r);
    }
};

class UnavailableAuth final : public AuthService {
public:
    void CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) override {
        // Ready as far as the check goes; the sign-in itself says that it is unavailable.
        if (done) done(true, DependencyStatus::Available, {});
    }
    void SignInWithGoogleIdToken(const std::string&, std::function<void(AuthResult)> done) override {
        if (done) done({false, true, 17, "The authentication service is not available"});
    }
};

std::shared_ptr<SignInSdk>& sdk() {
    static std::shared_ptr<SignInSdk> s = std::make_shared<UnavailableSignIn>();
    return s;
}
std::shared_ptr<AuthService>& service() {
    static std::shared_ptr<AuthService> s = std::make_shared<UnavailableAuth>();
    return s;
}
} // namespace

std::string toText(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    // Reached by a value that none of the cases names.
    return "UnavailableOther";
}

SignInSdk& signIn() { return *sdk(); }
AuthService& auth() { return *service(); }
// Null brings the fallback back, so signIn() has an object to refer to at all times.
void setSignIn(std::shared_ptr<SignInSdk> s) { sdk() = s ? std::move(s) : std::make_shared<UnavailableSignIn>(); }
// A pointer taken from auth() earlier, such as the one GoogleLoginScript keeps, does not follow
// the swap; set the service before such a pointer is taken.
void setAuth(std::shared_ptr<AuthService> s) { service() = s ? std::move(s) : std::make_shared<UnavailableAuth>(); }

} // namespace talvine::google
