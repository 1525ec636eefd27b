// protocol/messages: the reader of the game server's chat texts takes any text without harm, and every
// field of what it read converts or refuses cleanly; what the writers write reads back equal.
#include "protocol/messages/GameMessages.h"
#include "protocol/messages/ServerMessage.h"
#include "protocol/rooms/RoomFrames.h"

#include "Check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace talvine::protocol::messages;
using talvine::protocol::rooms::cleanUtf8;

namespace {

// Every way the app asks a message for a value.
void readAll(const MessageRecord& record, const std::vector<std::string>& keys, int depth) {
    for (const auto& key : keys) {
        (void)record.has(key);
        (void)record.text(key);
        (void)record.tryInteger(key);
        // Each throwing getter has its own try, so a refused integer doesn't skip number or
        // records for the same key. Only MessageError counts as a clean refusal; any other
        // exception escapes.
        try {
            (void)record.integer(key);
        } catch (const MessageError&) {
        }
        try {
            (void)record.number(key);
        } catch (const MessageError&) {
        }
        // The depth bounds the recursion: called with 1, it reads the message and its direct
        // entries, whose own nested records are left alone at 0.
        if (depth > 0) try {
                for (const auto& entry : record.records(key)) readAll(entry, keys, depth - 1);
            } catch (const MessageError&) {
            }
    }
}

// Every name is asked of each record, present or not, so missing fields are exercised too.
const std::vector<std::string> kKeys = {"TAG",    "VALUE",     "PLAYER",  "PLAYER_ID", "player_id", "TIME",
                                        "WINNER", "GAME_OVER", "players", "CELLS",     "message",   "player",
                                        "ROW",    "COLUMN",    "NAME",    "PIC",       "FEE",       "DISPLAY_NAME"};

// The writers' texts read back: tag and every field equal.
void roundTrip(FuzzedDataProvider& in) {
    const std::string tag = in.ConsumeRandomLengthString(64);
    std::vector<std::string> keys, values;
    // Seeded with TAG so that a generated field can't clash with the message's own tag.
    std::set<std::string> seen{"TAG"};
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        std::string key = in.ConsumeRandomLengthString(16), value = in.ConsumeRandomLengthString(64);
        if (!seen.insert(key).second) continue; // a repeated name keeps one of its values
        keys.push_back(std::move(key));
        values.push_back(std::move(value));
    }
    std::vector<Field> fields;
    for (std::size_t i = 0; i < keys.size(); ++i) fields.emplace_back(keys[i], values[i]);
    std::string text;
    // The list's length is fixed at compile time, so three to six fields share the default case,
    // which writes the first three. With five distinct keys, indexes 3 and 4 are not written, and
    // the check loop below stops at 3 to match.
    switch (fields.size()) { // writeMessage takes an initializer list
    case 0:
        text = writeMessage(tag, {});
        break;
    case 1:
        text = writeMessage(tag, {fields[0]});
        break;
    case 2:
        text = writeMessage(tag, {fields[0], fields[1]});
        break;
    default:
        text = writeMessage(tag, {fields[0], fields[1], fields[2]});
        break;
    }
    const auto read = ServerMessage::parse(text);
    FUZZ_CHECK(read.has_value());
    // Text that isn't clean UTF-8 need only parse; equality is asked of clean text alone.
    if (cleanUtf8(tag)) FUZZ_CHECK(read->tag() == tag);
    for (std::size_t i = 0; i < fields.size() && i < 3; ++i)
        if (cleanUtf8(keys[i]) && cleanUtf8(values[i])) FUZZ_CHECK(read->text(keys[i]) == values[i]);

    // Any int may come, negatives included; once the input is used up the provider returns the
    // lowest int.
    const int column = in.ConsumeIntegral<int>();
    // This move is the protocol's writer, not std::move, which is spelled out in full above.
    const auto moved = ServerMessage::parse(move(column));
    FUZZ_CHECK(moved && moved->is("Move") && moved->integer("VALUE") == column);
    const std::string name = in.ConsumeRandomLengthString(64), line = in.ConsumeRandomLengthString(200);
    const int id = in.ConsumeIntegral<int>();
    const auto chatted = ServerMessage::parse(chat(name, line, id));
    // The id must survive even when the name or line is not clean.
    FUZZ_CHECK(chatted && chatted->is("CHAT") && chatted->integer("player_id") == id);
    if (cleanUtf8(name) && cleanUtf8(line))
        FUZZ_CHECK(chatted->text("player") == name && chatted->text("message") == line);
    const bool over = in.ConsumeBool();
    const auto done = ServerMessage::parse(moveComplete(over, id));
    FUZZ_CHECK(done && done->integer("WINNER") == id && done->text("GAME_OVER") == (over ? "True" : "False"));
    // Only the tag is compared here, so name and line may hold any bytes.
    const auto request = ServerMessage::parse(gameRequest(name, line));
    FUZZ_CHECK(request && request->is("GAME_REQUEST"));
    (void)utf16Length(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto message = ServerMessage::parse(text)) {
        (void)message->tag();
        readAll(*message, kKeys, 1);
    }
    (void)parseInteger(text);
    (void)parseFloat(text);
    // The provider starts again from the bytes just parsed, so one input drives both the reader
    // and the writers.
    FuzzedDataProvider in(data, size);
    roundTrip(in);
    return 0;
}
