/*
 * Stands in for Google sign-in where there is none: both sign-in calls end in one shared failed
 * result, while the dependency check reports ready so that the refusal comes from the sign-in
 * itself. Completions run before the call returns, on the caller's thread, and an empty one is
 * skipped.
 */
#include "platform/signin/GoogleSignIn.h"

namespace talvine::signin {

namespace {
void unavailable(SignInSdk::Completion done) {
    SignInResult r;
    r.kind = SignInResult::Kind::Failed;
    r.innerFailures.push_back({10, "Google sign-in is not available on this device"});
    r.failure = "Google sign-in is not available on this device";
    if (done) done(r);
}
} // namespace

void UnavailableSignIn::SignIn(Completion done) {
    unavailable(std::move(done));
}
void UnavailableSignIn::SignInSilently(Completion done) {
    unavailable(std::move(done));
}

void UnavailableAuth::CheckAuthDependencies(std::function<void(bool, DependencyStatus, std::string)> done) {
    // Ready as far as the check goes; the sign-in itself says that it is unavailable.
    if (done) done(true, DependencyStatus::Available, {});
}

void UnavailableAuth::SignInWithGoogleIdToken(const std::string&, std::function<void(AuthResult)> done) {
    // The values fill AuthResult in order: ok false, authError true, errorCode 17, then the
    // message.
    if (done) done({false, true, 17, "The authentication service is not available"});
}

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
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a missing case.
    return "UnavailableOther";
}

} // namespace talvine::signin
