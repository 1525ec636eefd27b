#pragma once
// Length limits of the account fields. They keep each value within what the backend stores (its
// limits are in bytes; a character takes up to four), and a field says so when one is reached. A
// password field that sets a password and the one that logs in with it share one limit.
#include <string>

#include "core/Texts.h"
#include "platform/ui/InputField.h"

namespace talvine::scenes {

struct FieldLimit {
    int characters = 0;
    std::string (*note)(int characters) = nullptr; // the field's note at the limit, from core::texts::fields
    void applyTo(ui::InputField& field) const {
        field.characterLimit = characters;
        field.limitNote = note ? note(characters) : std::string();
    }
};

inline constexpr FieldLimit kNameLimit{40, core::texts::fields::nameLimit};
inline constexpr FieldLimit kMobileLimit{15, core::texts::fields::mobileLimit};
inline constexpr FieldLimit kPasswordLimit{50, core::texts::fields::passwordLimit};
inline constexpr FieldLimit kReferralLimit{20, core::texts::fields::referralLimit};
inline constexpr FieldLimit kCodeLimit{8, core::texts::fields::codeLimit};

} // namespace talvine::scenes
