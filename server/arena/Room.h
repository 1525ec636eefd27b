#pragma once
// A room of the room service: its data and properties, who is in it, who receives its chat, and the game
// server that plays its one game.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "arena/Scheduler.h"
#include "protocol/rooms/RoomProtocol.h"

namespace talvine::arena {

class GameTable;

struct Room {
    Room();
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    protocol::rooms::RoomInfo info; // with its properties, told to whoever joins
    std::int64_t fee = 0;
    int type = 0;                      // 1 stake table (matched by properties), 2 private table (by id only)
    std::string creatorSession;        // until its first member joins or its creator's session ends
    std::int64_t creator = 0;          // the user who created it
    bool creatorGone = false;          // the creator left it, or their session ended
    bool closing = false;              // closes after the current event: no longer joinable
    std::vector<std::int64_t> members; // users, in joining order
    std::set<std::string> subscribers; // session ids
    std::unique_ptr<GameTable> game;
    Millis createdAt = 0;
    TimerId closer = 0; // empty, lone private or finished room closing

    bool has(std::int64_t user) const;
    bool full() const { return members.size() >= static_cast<std::size_t>(info.maxUsers); }
};

} // namespace talvine::arena
