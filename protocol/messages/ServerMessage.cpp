/*
 * Converts between the game server's message structs and their chat text. Flat messages go through
 * writeMessage, while those carrying lists are built as JSON documents; the readers look fields up
 * by key and accept both forms. Reading starts from the tag. A missing required field gives no
 * message, but a damaged list may still give a partial one, marked incomplete. The tables of
 * reason names serve both directions.
 */
#include "protocol/messages/ServerMessage.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageKeys.h"
#include "protocol/messages/MessageTags.h"

namespace talvine::protocol::messages {

namespace {

struct ReasonName {
    EndReason reason;
    std::string_view text;
};
// Played has no entry: the writers leave REASON out for it, and readReason falls back to it.
constexpr ReasonName kReasons[] = {
    {EndReason::Left, "LEFT"},
    {EndReason::OutOfTime, "OUT_OF_TIME"},
    {EndReason::Stopped, "STOPPED"},
    {EndReason::Resigned, "RESIGNED"},
};

struct RematchEndName {
    RematchEnd reason;
    std::string_view text;
};
constexpr RematchEndName kRematchEnds[] = {
    {RematchEnd::Declined, "DECLINED"}, {RematchEnd::Left, "LEFT"},     {RematchEnd::TimedOut, "TIMED_OUT"},
    {RematchEnd::NoCoins, "NO_COINS"},  {RematchEnd::Failed, "FAILED"},
};

// Gives an empty text for a reason outside the table, so callers test for Played first.
std::string_view reasonText(EndReason reason) {
    for (const auto& r : kReasons)
        if (r.reason == reason) return r.text;
    return {};
}

// A missing or unknown REASON reads as Played, so a new reason sent to an older reader still ends
// the game.
EndReason readReason(const MessageRecord& r) {
    const std::string text = r.text(keys::Reason);
    for (const auto& known : kReasons)
        if (known.text == text) return known.reason;
    return EndReason::Played;
}

// Whole seconds as digits, anything else in its shortest form.
std::string secondsText(float seconds) {
    // The bound keeps the cast in range. 30.0 gives "30" and 12.5 goes on to the shortest form,
    // "12.5"; 1e9 does too, as "1e+09", which parseFloat reads back.
    if (std::isfinite(seconds) && seconds == std::trunc(seconds) && std::fabs(seconds) < 1e9f)
        return std::to_string(static_cast<long long>(seconds));
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr;
    return std::string(buffer, end);
}

// The messages with lists are written as a JSON document writes them: keys in order, no spaces.
std::string compact(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Without a ROOM_DATA list there is no message; an empty list is a valid room without players.
std::optional<ServerMessage> readRoomInfo(const TaggedRecord& r) {
    const auto* entries = r.records(keys::RoomData);
    if (!entries) return std::nullopt;
    RoomInfo info;
    for (const MessageRecord& entry : *entries) {
        const auto id = entry.integer(keys::PlayerId);
        if (!id) {
            // Reading stops at the first entry without a usable id, keeping those before it: of 7,
            // a broken entry and 9, only 7 is kept.
            info.complete = false;
            break;
        }
        info.players.push_back({*id, entry.text(keys::DisplayName), entry.text(keys::Pic)});
    }
    return info;
}

std::optional<ServerMessage> readWinner(const TaggedRecord& r) {
    const auto* entries = r.records(keys::Cells);
    if (!entries) return std::nullopt;
    WinnerPlayer won;
    // Read before the cells, so that the early return below still carries the reason.
    won.reason = readReason(r);
    for (const MessageRecord& entry : *entries) {
        const auto row = entry.integer(keys::Row), column = entry.integer(keys::Column);
        if (!row || !column) {
            // Cells already read are kept, but PLAYER is not looked at, so only the flag tells
            // that the winner is unset.
            won.complete = false;
            return won;
        }
        won.cells.push_back({*row, *column});
    }
    // A win without a readable player is still reported, with its cells, as incomplete.
    if (auto player = r.integer(keys::Player))
        won.player = *player;
    else
        won.complete = false;
    return won;
}

// The three amounts are required and 32-bit; ratings are an extra that cannot make the message
// fail.
std::optional<ServerMessage> readStakeSettled(const TaggedRecord& r) {
    const auto stake = r.integer(keys::Stake), winner = r.integer(keys::Winner), prize = r.integer(keys::Prize);
    if (!stake || !winner || !prize) return std::nullopt;
    StakeSettled settled{*stake, *winner, *prize, {}};
    if (const auto* entries = r.records(keys::Ratings))
        for (const MessageRecord& entry : *entries) {
            const auto player = entry.integer(keys::PlayerId), rating = entry.integer(keys::Rating),
                       change = entry.integer(keys::Change);
            // A damaged rating is skipped alone and later ones still count, unlike in
            // readRoomInfo, where the first bad entry ends the list.
            if (player && rating && change) settled.ratings.push_back({*player, *rating, *change});
        }
    return settled;
}

std::optional<ServerMessage> readRematchClosed(const TaggedRecord& r) {
    const auto player = r.integer(keys::Player);
    if (!player) return std::nullopt;
    // Failed stands unless REASON matches a table entry, so an unknown text still closes the
    // offer.
    RematchClosed closed{RematchEnd::Failed, *player};
    const std::string text = r.text(keys::Reason);
    for (const auto& known : kRematchEnds)
        if (known.text == text) closed.reason = known.reason;
    return closed;
}

} // namespace

// Ids go out as strings and keys in sorted order. Player 7 named Ann with picture a1 gives
// {"ROOM_DATA":[{"DISPLAY_NAME":"Ann","PIC":"a1","PLAYER_ID":"7"}],"TAG":"ROOM_INFO"}.
std::string write(const RoomInfo& m) {
    nlohmann::json players = nlohmann::json::array();
    for (const RoomPlayer& p : m.players)
        players.push_back(
            {{keys::PlayerId, std::to_string(p.playerId)}, {keys::DisplayName, p.displayName}, {keys::Pic, p.pic}});
    return compact({{keys::Tag, tags::RoomInfo}, {keys::RoomData, players}});
}

std::string write(const StartDeal&) {
    return writeMessage(tags::StartDeal, {});
}

std::string write(const Turn& m) {
    return writeMessage(tags::Turn, {{keys::Player, std::to_string(m.player)}});
}

std::string write(const TimeValue& m) {
    return writeMessage(tags::TimeValue, {{keys::Value, secondsText(m.seconds)}});
}

std::string write(const MoveDone& m) {
    return writeMessage(tags::MoveDone,
                        {{keys::Value, std::to_string(m.column)}, {keys::Player, std::to_string(m.player)}});
}

// CELL is written as [] when there are no cells, because readWinner refuses a message without the
// list.
std::string write(const WinnerPlayer& m) {
    nlohmann::json cells = nlohmann::json::array();
    for (const Cell& c : m.cells)
        cells.push_back({{keys::Row, std::to_string(c.row)}, {keys::Column, std::to_string(c.column)}});
    nlohmann::json message = {
        {keys::Tag, tags::WinnerPlayer}, {keys::Cells, cells}, {keys::Player, std::to_string(m.player)}};
    if (m.reason != EndReason::Played) message[keys::Reason] = reasonText(m.reason);
    return compact(message);
}

// A draw that was played out carries only its tag, which reads back as Played.
std::string write(const DrawGame& m) {
    if (m.reason == EndReason::Played) return writeMessage(tags::DrawGame, {});
    return writeMessage(tags::DrawGame, {{keys::Reason, reasonText(m.reason)}});
}

std::string write(const StakeSettled& m) {
    // Without ratings the pair form is enough, and a missing RATINGS reads back as an empty list.
    // With them the message becomes a JSON document, since writeMessage can only write string
    // values.
    if (m.ratings.empty())
        return writeMessage(tags::StakeSettled, {{keys::Stake, std::to_string(m.stake)},
                                                 {keys::Winner, std::to_string(m.winner)},
                                                 {keys::Prize, std::to_string(m.prize)}});
    nlohmann::json ratings = nlohmann::json::array();
    for (const PlayerRating& p : m.ratings)
        ratings.push_back({{keys::PlayerId, std::to_string(p.player)},
                           {keys::Rating, std::to_string(p.rating)},
                           {keys::Change, std::to_string(p.change)}});
    return compact({{keys::Tag, tags::StakeSettled},
                    {keys::Stake, std::to_string(m.stake)},
                    {keys::Winner, std::to_string(m.winner)},
                    {keys::Prize, std::to_string(m.prize)},
                    {keys::Ratings, ratings}});
}

std::string write(const MatchFound& m) {
    return writeMessage(tags::MatchFound, {{keys::Room, m.room}});
}

std::string write(const RematchOffer& m) {
    return writeMessage(tags::RematchOffer, {{keys::Seconds, std::to_string(m.seconds)}});
}

std::string write(const RematchAccepted& m) {
    return writeMessage(tags::RematchAccepted, {{keys::Player, std::to_string(m.player)}});
}

std::string write(const RematchClosed& m) {
    // Stays empty for a value outside the table, which the reader then takes as Failed.
    std::string_view reason;
    for (const auto& known : kRematchEnds)
        if (known.reason == m.reason) reason = known.text;
    return writeMessage(tags::RematchClosed, {{keys::Reason, reason}, {keys::Player, std::to_string(m.player)}});
}

std::string write(const ServerMessage& message) {
    // A new alternative needs its own write overload, or it would convert to ServerMessage and
    // recurse here without end. Chat uses the one declared with the player messages.
    return std::visit([](const auto& m) { return write(m); }, message);
}

// Tags that only players send fall through to the empty result at the end.
std::optional<ServerMessage> readServerMessage(const TaggedRecord& r) {
    if (r.is(tags::RoomInfo)) return readRoomInfo(r);
    if (r.is(tags::StartDeal)) return StartDeal{};
    if (r.is(tags::Turn)) {
        if (auto player = r.integer(keys::Player)) return Turn{*player};
        return std::nullopt;
    }
    if (r.is(tags::TimeValue)) {
        if (auto seconds = r.number(keys::Value)) return TimeValue{*seconds};
        return std::nullopt;
    }
    if (r.is(tags::MoveDone)) {
        const auto column = r.integer(keys::Value), player = r.integer(keys::Player);
        if (column && player) return MoveDone{*column, *player};
        return std::nullopt;
    }
    if (r.is(tags::WinnerPlayer)) return readWinner(r);
    if (r.is(tags::DrawGame)) return DrawGame{readReason(r)};
    if (r.is(tags::StakeSettled)) return readStakeSettled(r);
    if (r.is(tags::MatchFound)) {
        std::string room = r.text(keys::Room);
        // Catches both a missing ROOM and an empty one, as text() gives "" for either.
        if (room.empty()) return std::nullopt;
        return MatchFound{std::move(room)};
    }
    if (r.is(tags::RematchOffer)) {
        if (auto seconds = r.integer(keys::Seconds)) return RematchOffer{*seconds};
        return std::nullopt;
    }
    if (r.is(tags::RematchAccepted)) {
        if (auto player = r.integer(keys::Player)) return RematchAccepted{*player};
        return std::nullopt;
    }
    if (r.is(tags::RematchClosed)) return readRematchClosed(r);
    if (r.is(tags::Chat)) {
        // With this tag readPlayerMessage returns a Chat or nothing, so std::get cannot throw.
        if (auto chat = readPlayerMessage(r)) return std::get<Chat>(*chat);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ServerMessage> readServerMessage(std::string_view text) {
    auto record = TaggedRecord::read(text);
    return record ? readServerMessage(*record) : std::nullopt;
}

} // namespace talvine::protocol::messages
