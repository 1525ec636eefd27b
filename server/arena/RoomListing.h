#pragma once
// A room host's rooms in the directory, so that gateways find them: a room made is inserted, and after each
// change (members, a kept seat, the game's phase) its free seats, state and the rating of who waits alone
// are written, the host's own word over every claim; a room gone is removed. The writes run in order on a
// room's worker (DirectoryLink); several changes of one room in one turn of the event loop make one write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "arena/RoomService.h"
#include "arena/directory/DirectoryLink.h"
#include "common/ServerClock.h"

namespace talvine::arena {

class RoomListing {
public:
    static constexpr std::size_t kWorkers = 4;
    using Post = std::function<void(std::function<void()>)>;
    RoomListing(directory::RoomDirectory& directory, server::Clock& wallClock, RoomService& service, Post post);
    ~RoomListing();
    RoomListing(const RoomListing&) = delete;
    RoomListing& operator=(const RoomListing&) = delete;
    void stop();

private:
    struct Entry {
        int type = 0, seats = 0, seatsFree = 0;
        std::int64_t fee = 0;
        directory::RoomState state = directory::RoomState::Waiting;
        std::optional<int> rating;
        Millis since = 0;
    };
    void changed(const Room& room);

    server::Clock& wall_;
    RoomService& service_;
    Post post_;
    std::unordered_map<std::string, Entry> due_; // rooms to write after this turn
    std::unordered_set<std::string> listed_;     // inserted already
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The room's worker: each room's writes go in order on one of kWorkers, each with a connection of its own.
    directory::DirectoryLink& worker(const std::string& roomId);
    // Last: they deliver into the members above.
    std::vector<std::unique_ptr<directory::DirectoryLink>> workers_;
};

} // namespace talvine::arena
