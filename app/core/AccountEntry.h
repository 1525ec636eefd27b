#pragma once
// Where the first scene opens while nobody is logged in: the registration form for a new player, or
// the login panel (its number filled in) once a player has logged out or changed the password in this
// run. Written only by the account layer (its log-out and password screens); the start screen reads it.
#include <string>

namespace talvine::core {

struct AccountEntry {
    bool loginFirst = false;
    std::string mobile; // the number to log in with; empty when not known
};

} // namespace talvine::core
