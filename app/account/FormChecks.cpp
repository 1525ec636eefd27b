#include "account/FormChecks.h"

#include "platform/ui/InputField.h"
#include "protocol/Passwords.h"

namespace talvine::account::checks {

namespace {
constexpr const char* kEnterMobile = "Enter your mobile number.";
constexpr const char* kTenDigits = "Enter 10 digit mobile number.";
constexpr const char* kEnterNewPassword = "Enter your new password.";
constexpr const char* kNotTheSame = "The new passwords do not match.";

std::string tooShort() {
    return "The new password needs at least " + std::to_string(protocol::kMinPasswordCharacters) + " characters.";
}
} // namespace

std::string mobileProblem(const ui::InputField* mobile) {
    if (!mobile || mobile->text().empty()) return kEnterMobile;
    if (mobile->length() != 10) return kTenDigits; // characters as typed, whatever they are
    return {};
}

std::string newPasswordProblem(const ui::InputField* password, const ui::InputField* again) {
    if (!password || password->text().empty()) return kEnterNewPassword;
    if (password->length() < protocol::kMinPasswordCharacters) return tooShort();
    if (!again || again->text() != password->text()) return kNotTheSame; // letter case counts
    return {};
}

} // namespace talvine::account::checks
