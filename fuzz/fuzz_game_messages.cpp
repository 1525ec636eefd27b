// protocol/messages: the readers of the game messages (the untyped record, the player's messages the arena
// reads, the game server's messages the app reads) take any text without harm; what they read writes back
// to a text that reads the same; and every writer's text, from any field values, reads back equal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "Check.h"
#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageRecord.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"
#include "protocol/rooms/RoomFrames.h"

using namespace talvine::protocol::messages;
using talvine::protocol::rooms::cleanUtf8;

namespace {

const std::vector<std::string> kKeys = {"TAG",    "VALUE",     "PLAYER", "PLAYER_ID",    "player_id", "REASON",
                                        "WINNER", "GAME_OVER", "CELL",   "ROOM_DATA",    "message",   "player",
                                        "row",    "column",    "PIC",    "DISPLAY_NAME", "STAKE",     "PRIZE"};

// Every way a reader asks a record for a value.
void readAll(const MessageRecord& record, int depth) {
    for (const auto& key : kKeys) {
        (void)record.has(key);
        (void)record.text(key);
        (void)record.integer(key);
        (void)record.number(key);
        if (depth > 0)
            if (const auto* entries = record.records(key))
                for (const auto& entry : *entries) readAll(entry, depth - 1);
    }
}

// A message read part way writes only what it read; read again it is whole.
ServerMessage whole(ServerMessage m) {
    if (auto* info = std::get_if<RoomInfo>(&m)) info->complete = true;
    if (auto* won = std::get_if<WinnerPlayer>(&m)) won->complete = true;
    return m;
}

// What a reader made of a text reads the same once written again.
void writesBack(std::string_view text) {
    if (auto server = readServerMessage(text)) {
        const ServerMessage again = whole(*server);
        FUZZ_CHECK(readServerMessage(write(again)) == again);
    }
    if (auto player = readPlayerMessage(text)) {
        FUZZ_CHECK(tags::sentByPlayer(TaggedRecord::read(text)->tag()));
        FUZZ_CHECK(readPlayerMessage(write(*player)) == player);
    }
}

std::string text(FuzzedDataProvider& in, std::size_t most = 64) {
    return in.ConsumeRandomLengthString(most);
}

// Values whose texts are not UTF-8 are repaired by the writer, so only clean ones must come back equal.
bool clean(std::initializer_list<const std::string*> texts) {
    for (const std::string* t : texts)
        if (!cleanUtf8(*t)) return false;
    return true;
}

void roundTrips(FuzzedDataProvider& in) {
    const std::string name = text(in), line = text(in, 200), pic = text(in);
    const std::int64_t id = in.ConsumeIntegral<std::int32_t>();
    const int column = in.ConsumeIntegral<int>();
    const bool cleanTexts = clean({&name, &line, &pic});

    const PlayerMessage players[] = {GameRequest{name, pic},
                                     Move{column},
                                     TurnReceived{},
                                     LeaveGame{},
                                     MoveComplete{in.ConsumeBool(), id},
                                     Resign{},
                                     Rematch{in.ConsumeBool()},
                                     Chat{name, line, id}};
    for (const PlayerMessage& m : players) {
        const auto read = readPlayerMessage(write(m));
        FUZZ_CHECK(read.has_value() && read->index() == m.index());
        if (cleanTexts) FUZZ_CHECK(*read == m);
    }

    RoomInfo info;
    for (int i = in.ConsumeIntegralInRange(0, 3); i > 0; --i)
        info.players.push_back({in.ConsumeIntegral<std::int32_t>(), name, pic});
    WinnerPlayer won;
    for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i) won.cells.push_back({in.ConsumeIntegral<int>(), column});
    won.player = id;
    won.reason = static_cast<EndReason>(in.ConsumeIntegralInRange(0, 4));
    StakeSettled settled{column, id, in.ConsumeIntegral<int>(), {}};
    for (int i = in.ConsumeIntegralInRange(0, 2); i > 0; --i)
        settled.ratings.push_back({in.ConsumeIntegral<std::int32_t>(), column, in.ConsumeIntegral<int>()});
    const float seconds = in.ConsumeFloatingPoint<float>();
    const ServerMessage servers[] = {info,
                                     StartDeal{},
                                     Turn{id},
                                     TimeValue{std::isfinite(seconds) ? seconds : 0.0f},
                                     MoveDone{column, id},
                                     won,
                                     DrawGame{static_cast<EndReason>(in.ConsumeIntegralInRange(0, 4))},
                                     settled,
                                     MatchFound{"R" + name},
                                     RematchOffer{column},
                                     RematchAccepted{id},
                                     RematchClosed{static_cast<RematchEnd>(in.ConsumeIntegralInRange(0, 4)), id},
                                     Chat{name, line, id}};
    for (const ServerMessage& m : servers) {
        const auto read = readServerMessage(write(m));
        FUZZ_CHECK(read.has_value() && read->index() == m.index());
        if (cleanTexts) FUZZ_CHECK(*read == m);
    }

    // The text form itself, and the chat length of what was written.
    const std::string written = writeMessage(name, {{"k", line}, {"", pic}});
    const auto record = TaggedRecord::read(written);
    FUZZ_CHECK(record.has_value());
    if (cleanTexts) FUZZ_CHECK(record->tag() == name && record->text("k") == line && record->text("") == pic);
    FUZZ_CHECK(fitsChat(written) == (utf16Length(written) <= 1000));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto record = TaggedRecord::read(input)) {
        (void)record->tag();
        readAll(*record, 1);
    }
    writesBack(input);
    (void)parseInteger(input);
    (void)parseFloat(input);
    FuzzedDataProvider in(data, size);
    roundTrips(in);
    return 0;
}
