#pragma once
// The room service's outcome of a room operation: a result code (0 = success) and the room data.
#include <cstdint>
#include <map>
#include <string>

namespace talvine::core {

struct RoomData {
    std::string id;
    std::string owner;
    std::int32_t maxUsers = 0;
    std::string name;
    std::map<std::string, std::int32_t> properties; // "FEE" (the stake) and "ROOM_TYPE", as the room was made
};

struct RoomResult {
    std::uint8_t result = 0;
    RoomData data;
};

} // namespace talvine::core
