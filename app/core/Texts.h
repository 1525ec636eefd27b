#pragma once
// The texts the player reads, one key per text, grouped by the screen that shows them. Wording is
// changed here and nowhere else; a text with a number or a name in it is a function of that value.
#include <string_view>

namespace talvine::core::texts {

} // namespace talvine::core::texts
