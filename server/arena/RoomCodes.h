#pragma once
// Room ids a person can read out and type: a private table's code is its id.
#include <functional>
#include <string>

namespace talvine::arena {

// Six characters from an alphabet without look-alikes (no 0/O, 1/I/L, 5/S, 2/Z, 8/B), drawn at random
// until `taken` says no live room has it.
std::string newRoomCode(const std::function<bool(const std::string&)>& taken);

inline constexpr const char* kRoomCodeAlphabet = "ACDEFGHJKMNPQRTUVWXY34679";

} // namespace talvine::arena
