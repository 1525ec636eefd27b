#pragma once
// Length limits of the account fields. They keep each value within what the backend stores (its
// limits are in bytes; a character takes up to four), and a field says so when one is reached. A
// password field that sets a password and the one that logs in with it share one limit.
#include "platform/ui/InputField.h"

namespace talvine::scenes {

struct FieldLimit {
    int characters = 0;
    const char* note = "";
    void applyTo(ui::InputField& field) const {
        field.characterLimit = characters;
        field.limitNote = note;
    }
};

inline constexpr FieldLimit kNameLimit{40, "Names have at most 40 characters"};
inline constexpr FieldLimit kMobileLimit{15, "Mobile numbers have at most 15 characters"};
inline constexpr FieldLimit kPasswordLimit{50, "Passwords have at most 50 characters"};
inline constexpr FieldLimit kReferralLimit{20, "Referral codes have at most 20 characters"};
inline constexpr FieldLimit kCodeLimit{8, "Codes have at most 8 characters"};

} // namespace talvine::scenes
