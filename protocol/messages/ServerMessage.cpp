#include "protocol/messages/ServerMessage.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageTags.h"

namespace talvine::protocol::messages {

namespace {

namespace key {
constexpr const char* RoomData = "ROOM_DATA";
constexpr const char* PlayerId = "PLAYER_ID";
constexpr const char* DisplayName = "DISPLAY_NAME";
constexpr const char* Pic = "PIC";
constexpr const char* Player = "PLAYER";
constexpr const char* Value = "VALUE";
constexpr const char* Cells = "CELL";
constexpr const char* Row = "row";
constexpr const char* Column = "column";
constexpr const char* Reason = "REASON";
constexpr const char* Tag = "TAG";
} // namespace key

struct ReasonName {
    EndReason reason;
    std::string_view text;
};
constexpr ReasonName kReasons[] = {
    {EndReason::Left, "LEFT"},
    {EndReason::OutOfTime, "OUT_OF_TIME"},
    {EndReason::Stopped, "STOPPED"},
};

std::string_view reasonText(EndReason reason) {
    for (const auto& r : kReasons)
        if (r.reason == reason) return r.text;
    return {};
}

EndReason readReason(const MessageRecord& r) {
    const std::string text = r.text(key::Reason);
    for (const auto& known : kReasons)
        if (known.text == text) return known.reason;
    return EndReason::Played;
}

// Whole seconds as digits, anything else in its shortest form.
std::string secondsText(float seconds) {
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

std::optional<ServerMessage> readRoomInfo(const TaggedRecord& r) {
    const auto* entries = r.records(key::RoomData);
    if (!entries) return std::nullopt;
    RoomInfo info;
    for (const MessageRecord& entry : *entries) {
        const auto id = entry.integer(key::PlayerId);
        if (!id) {
            info.complete = false;
            break;
        }
        info.players.push_back({*id, entry.text(key::DisplayName), entry.text(key::Pic)});
    }
    return info;
}

std::optional<ServerMessage> readWinner(const TaggedRecord& r) {
    const auto* entries = r.records(key::Cells);
    if (!entries) return std::nullopt;
    WinnerPlayer won;
    won.reason = readReason(r);
    for (const MessageRecord& entry : *entries) {
        const auto row = entry.integer(key::Row), column = entry.integer(key::Column);
        if (!row || !column) {
            won.complete = false;
            return won;
        }
        won.cells.push_back({*row, *column});
    }
    if (auto player = r.integer(key::Player))
        won.player = *player;
    else
        won.complete = false;
    return won;
}

} // namespace

std::string write(const RoomInfo& m) {
    nlohmann::json players = nlohmann::json::array();
    for (const RoomPlayer& p : m.players)
        players.push_back(
            {{key::PlayerId, std::to_string(p.playerId)}, {key::DisplayName, p.displayName}, {key::Pic, p.pic}});
    return compact({{key::Tag, tags::RoomInfo}, {key::RoomData, players}});
}

std::string write(const StartDeal&) {
    return writeMessage(tags::StartDeal, {});
}

std::string write(const Turn& m) {
    return writeMessage(tags::Turn, {{key::Player, std::to_string(m.player)}});
}

std::string write(const TimeValue& m) {
    return writeMessage(tags::TimeValue, {{key::Value, secondsText(m.seconds)}});
}

std::string write(const MoveDone& m) {
    return writeMessage(tags::MoveDone,
                        {{key::Value, std::to_string(m.column)}, {key::Player, std::to_string(m.player)}});
}

std::string write(const WinnerPlayer& m) {
    nlohmann::json cells = nlohmann::json::array();
    for (const Cell& c : m.cells)
        cells.push_back({{key::Row, std::to_string(c.row)}, {key::Column, std::to_string(c.column)}});
    nlohmann::json message = {
        {key::Tag, tags::WinnerPlayer}, {key::Cells, cells}, {key::Player, std::to_string(m.player)}};
    if (m.reason != EndReason::Played) message[key::Reason] = reasonText(m.reason);
    return compact(message);
}

std::string write(const DrawGame& m) {
    if (m.reason == EndReason::Played) return writeMessage(tags::DrawGame, {});
    return writeMessage(tags::DrawGame, {{key::Reason, reasonText(m.reason)}});
}

std::string write(const ServerMessage& message) {
    return std::visit([](const auto& m) { return write(m); }, message);
}

std::optional<ServerMessage> readServerMessage(const TaggedRecord& r) {
    if (r.is(tags::RoomInfo)) return readRoomInfo(r);
    if (r.is(tags::StartDeal)) return StartDeal{};
    if (r.is(tags::Turn)) {
        if (auto player = r.integer(key::Player)) return Turn{*player};
        return std::nullopt;
    }
    if (r.is(tags::TimeValue)) {
        if (auto seconds = r.number(key::Value)) return TimeValue{*seconds};
        return std::nullopt;
    }
    if (r.is(tags::MoveDone)) {
        const auto column = r.integer(key::Value), player = r.integer(key::Player);
        if (column && player) return MoveDone{*column, *player};
        return std::nullopt;
    }
    if (r.is(tags::WinnerPlayer)) return readWinner(r);
    if (r.is(tags::DrawGame)) return DrawGame{readReason(r)};
    if (r.is(tags::Chat)) {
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
