#pragma once
// The checks the account forms make before they send anything. Each gives the message the player is
// shown, or the empty text when the fields will do.
#include <string>

namespace talvine::ui {
class InputField;
} // namespace talvine::ui

namespace talvine::account::checks {

// A mobile number: typed, and exactly 10 characters long (only the length counts).
std::string mobileProblem(const ui::InputField* mobile);
// A new password typed twice: present, long enough (protocol/Passwords.h), the same both times.
std::string newPasswordProblem(const ui::InputField* password, const ui::InputField* again);

} // namespace talvine::account::checks
