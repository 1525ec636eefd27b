/*
 * Draws six random characters at a time and repeats the whole draw while the caller's check says
 * the code is taken.
 */
#include "arena/RoomCodes.h"

#include <cstring>

#include "common/Crypto.h"

namespace talvine::arena {

std::string newRoomCode(const std::function<bool(const std::string&)>& taken) {
    const auto size = static_cast<std::uint32_t>(std::strlen(kRoomCodeAlphabet));
    for (;;) {
        std::string code(6, ' ');
        for (char& c : code) c = kRoomCodeAlphabet[server::crypto::randomBelow(size)];
        if (!taken(code)) return code;
    }
}

} // namespace talvine::arena
