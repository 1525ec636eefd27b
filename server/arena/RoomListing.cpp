/*
 * Mirrors a RoomService's rooms into the directory by filling the registry's three hooks. A new
 * room goes in through announce, whose answer waits for the directory call; later changes gather
 * in due_ and leave in one posted pass; unlisted drops what is pending and removes the room.
 * listed_ tells whether an update needs an insert before it. The hooks capture this, so stop()
 * clears them before the object goes.
 */
#include "arena/RoomListing.h"

#include "arena/GameTable.h"

namespace talvine::arena {

RoomListing::RoomListing(directory::RoomDirectory& directory, server::Clock& wallClock, RoomService& service, Post post)
    : wall_(wallClock), service_(service), post_(post) {
    for (std::size_t i = 0; i < kWorkers; ++i)
        workers_.push_back(std::make_unique<directory::DirectoryLink>(directory, post));
    service_.rooms().listed = [this](const Room& room) { changed(room); };
    service_.rooms().announce = [this](const Room& room, std::function<void()> answer) {
        // Marked before the insert is queued: the change RoomRegistry::create reports next then
        // sends only an update, behind the insert on the same worker.
        listed_.insert(room.info.id);
        const Millis now = wall_.millis();
        worker(room.info.id)
            .call([id = room.info.id, type = room.type, fee = room.fee, seats = room.info.maxUsers,
                   now](directory::RoomDirectory& d) { d.addRoom(id, type, fee, seats, now); },
                  // Not listed (the directory failed): its creator and their gateway still reach it.
                  [answer = std::move(answer)](bool) { answer(); });
    };
    service_.rooms().unlisted = [this](const std::string& roomId) {
        due_.erase(roomId);
        if (!listed_.erase(roomId)) return;
        worker(roomId).call([roomId](directory::RoomDirectory& d) { d.removeRoom(roomId); }, [](bool) {});
    };
}

RoomListing::~RoomListing() {
    stop();
}

// With the hooks cleared, a later create answers its creator directly; the flag turns a pass still
// posted into a no-op.
void RoomListing::stop() {
    *alive_ = false;
    service_.rooms().listed = nullptr;
    service_.rooms().announce = nullptr;
    service_.rooms().unlisted = nullptr;
    for (auto& w : workers_) w->stop();
}

directory::DirectoryLink& RoomListing::worker(const std::string& roomId) {
    return *workers_[std::hash<std::string>{}(roomId) % workers_.size()];
}

void RoomListing::changed(const Room& room) {
    Entry e;
    e.type = room.type;
    e.fee = room.fee;
    e.seats = room.info.maxUsers;
    const int kept = room.keptFor != 0 && !room.has(room.keptFor) ? 1 : 0;
    const bool started = room.game->started();
    // Two seats, one member and one seat kept for a player on the way give 2 - 1 - 1 = 0 free.
    e.seatsFree = started ? 0 : room.info.maxUsers - static_cast<int>(room.members.size()) - kept;
    e.state = room.game->finished() ? directory::RoomState::Closing
              : started             ? directory::RoomState::Playing
                                    : directory::RoomState::Waiting;
    // With the wall clock at 900,000, the scheduler at 50,000 and waitingSince at 20,000, since
    // becomes 870,000. Otherwise the rating stays empty.
    if (room.members.size() == 1 && !started) {
        const Session* member = service_.sessions().ofUser(room.members.front());
        e.rating = member ? member->rating : Session::DefaultRating;
        // The directory counts on the wall clock, the room on the scheduler's.
        e.since = wall_.millis() - (service_.rooms().scheduler().now() - room.waitingSince);
    }
    const bool first = due_.empty();
    due_[room.info.id] = e;
    // A map that was not empty already has its pass posted.
    if (!first) return;
    post_([this, alive = alive_] {
        if (!*alive) return;
        auto due = std::move(due_);
        due_.clear();
        for (auto& [id, entry] : due) {
            const bool add = listed_.insert(id).second;
            const Millis now = wall_.millis();
            worker(id).call(
                [id = id, entry = entry, add, now](directory::RoomDirectory& d) {
                    if (add) d.addRoom(id, entry.type, entry.fee, entry.seats, now);
                    d.updateRoom(id, entry.seatsFree, entry.state);
                    d.setWaiting(id, entry.rating, entry.since);
                },
                [](bool) {});
        }
    });
}

} // namespace talvine::arena
