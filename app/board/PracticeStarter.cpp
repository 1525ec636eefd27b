/*
 * Converts the starter to its stored name and back; the three values survive the round trip.
 */
#include "board/PracticeStarter.h"

namespace talvine::board {

std::string starterName(PracticeStarter starter) {
    switch (starter) {
    case PracticeStarter::Computer:
        return "Computer";
    case PracticeStarter::Random:
        return "Random";
    case PracticeStarter::User:
        // Leaves the switch for the return below, which gives the same default as starterFromName.
        break;
    }
    return "User";
}

PracticeStarter starterFromName(std::string_view name) {
    if (name == "Computer") return PracticeStarter::Computer;
    if (name == "Random") return PracticeStarter::Random;
    return PracticeStarter::User;
}

} // namespace talvine::board
