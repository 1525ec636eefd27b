#include "account/FormChecks.h"

#include "core/Texts.h"
#include "platform/ui/InputField.h"
#include "protocol/Passwords.h"

namespace talvine::account::checks {

namespace texts = core::texts;

std::string mobileProblem(const ui::InputField* mobile) {
    if (!mobile || mobile->text().empty()) return texts::formChecks::EnterMobile;
    if (mobile->length() != 10) return texts::formChecks::TenDigits; // characters as typed, whatever they are
    return {};
}

std::string newPasswordProblem(const ui::InputField* password, const ui::InputField* again) {
    if (!password || password->text().empty()) return texts::formChecks::EnterNewPassword;
    if (password->length() < protocol::kMinPasswordCharacters)
        return texts::formChecks::passwordTooShort(protocol::kMinPasswordCharacters);
    if (!again || again->text() != password->text()) return texts::formChecks::NotTheSame; // letter case counts
    return {};
}

} // namespace talvine::account::checks
