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
    // Matchmaking at a stake table: since when its one member waits, the seat kept for the player it was
    // matched with (who comes from a room of their own), and, in that player's room, where they are going.
    Millis waitingSince = 0;
    std::int64_t keptFor = 0;
    TimerId keptUntil = 0;
    std::string movingTo;

    bool has(std::int64_t user) const;
    // A kept seat counts as taken for everyone but the player it is kept for.
    bool full(std::int64_t forUser = 0) const {
        const std::size_t kept = keptFor != 0 && keptFor != forUser && !has(keptFor) ? 1 : 0;
        return members.size() + kept >= static_cast<std::size_t>(info.maxUsers);
    }
};

} // namespace talvine::arena
