/*
 * Builds the JSON texts sent to the game server and measures UTF-8 text in UTF-16 units. The
 * message functions pick a tag and fixed fields and hand them to writeMessage, which joins the
 * parts itself and leaves quoting to appendQuoted. No state is kept between calls.
 */
#include "protocol/messages/GameMessages.h"

#include "protocol/messages/MessageTags.h"

#include <nlohmann/json.hpp>

namespace talvine::protocol::messages {

namespace {

void appendQuoted(std::string& out, std::string_view text) {
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string writeMessage(std::string_view tag, std::initializer_list<Field> fields) {
    std::string out = "{\"TAG\":";
    appendQuoted(out, tag);
    for (const auto& [key, value] : fields) {
        // The tag is already written, so every field can lead with its separator and an empty list
        // needs no special case.
        out += ", ";
        appendQuoted(out, key);
        out += ':';
        appendQuoted(out, value);
    }
    out += '}';
    return out;
}

std::string gameRequest(std::string_view displayName, std::string_view pic) {
    return writeMessage(tags::GameRequest, {{"DISPLAY_NAME", displayName}, {"PIC", pic}});
}

std::string move(int column) {
    // Field holds only views. The to_string temporary lives until this full expression ends, long
    // enough for writeMessage to copy it.
    return writeMessage(tags::Move, {{"VALUE", std::to_string(column)}});
}

std::string turnReceived() {
    return writeMessage(tags::TurnReceived, {});
}

std::string leaveGame() {
    return writeMessage(tags::LeaveGame, {});
}

std::string chat(std::string_view player, std::string_view message, int playerId) {
    return writeMessage(tags::Chat,
                        {{"player", player}, {"message", message}, {"player_id", std::to_string(playerId)}});
}

std::string moveComplete(bool gameOver, int winner) {
    return writeMessage(tags::MoveComplete,
                        {{"GAME_OVER", gameOver ? "True" : "False"}, {"WINNER", std::to_string(winner)}});
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 || lead >= 0xF8 ? 1
                                   : lead >= 0xF0              ? 4
                                   : lead >= 0xE0              ? 3
                                   : lead >= 0xC0              ? 2
                                                               : 1;
        bool whole = i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            // Only the lead byte is passed over, so the bytes after it are examined afresh: a text
            // ending in E2 82 counts 2.
            ++units, ++i;
            continue;
        }
        // Characters past U+FFFF take a surrogate pair: F0 9F 98 80 counts 2, C3 A9 counts 1.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

} // namespace talvine::protocol::messages
