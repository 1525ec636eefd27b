// protocol/rooms: the frames of the room service, read on both sides: decodeRequest is what the arena
// reads from a client, decodeServiceFrame what the app's room client reads from the arena. Any bytes are
// read or refused without harm, and whatever was read is written again and reads back equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "Check.h"
#include "protocol/rooms/RoomFrames.h"

using namespace talvine::protocol::rooms;

namespace {

auto fieldsOf(const Request& r) {
    return std::tie(r.op, r.id, r.user, r.auth, r.key, r.session, r.seq, r.room, r.name, r.owner, r.maxUsers,
                    r.properties, r.hasProperties, r.text);
}

// A frame as the arena's connection writes it: the opening, then the body.
std::string written(const ServiceFrame& f, std::uint64_t seq) {
    char opening[maxOpening];
    return std::string(opening, writeOpening(seq, opening)) + frameBody(f);
}

auto fieldsOf(const ServiceFrame& f) {
    return std::tie(f.seq, f.re, f.ev, f.code, f.room, f.session, f.lastRequest, f.error, f.roomId, f.sender, f.text,
                    f.properties, f.locked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);

    std::string why;
    if (auto request = decodeRequest(frame, why)) {
        const std::string written = encode(*request);
        std::string again;
        const auto reread = decodeRequest(written, again);
        FUZZ_CHECK(reread.has_value());
        FUZZ_CHECK(fieldsOf(*reread) == fieldsOf(*request));
    } else {
        FUZZ_CHECK(!why.empty());
    }

    if (auto reply = decodeServiceFrame(frame)) {
        // Only chat and properties events have a sender: the writer leaves it out of every other event.
        if (!reply->isReply() && reply->ev != event::Chat && !reply->aboutProperties()) reply->sender.clear();
        const auto reread = decodeServiceFrame(written(*reply, reply->seq));
        FUZZ_CHECK(reread.has_value());
        // Texts that are not clean UTF-8 are written with replacement characters: compare the rest.
        if (cleanUtf8(reply->ev) && cleanUtf8(reply->roomId) && cleanUtf8(reply->sender) && cleanUtf8(reply->text) &&
            cleanUtf8(reply->session) && cleanUtf8(reply->error) &&
            (!reply->room ||
             (cleanUtf8(reply->room->id) && cleanUtf8(reply->room->owner) && cleanUtf8(reply->room->name))))
            FUZZ_CHECK(fieldsOf(*reread) == fieldsOf(*reply));
        else
            FUZZ_CHECK(reread->seq == reply->seq && reread->re == reply->re && reread->code == reply->code);
        // Numbered for another receiver, the same body reads the same.
        const auto renumbered = decodeServiceFrame(written(*reply, reply->seq + 1));
        FUZZ_CHECK(renumbered && renumbered->re == reply->re && renumbered->seq == reply->seq + 1);
    }
    return 0;
}
