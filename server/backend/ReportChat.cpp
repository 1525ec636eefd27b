/*
 * Turns the chat text of a report into a normalised JSON list, or into a refusal the caller can
 * show. The list is accepted whole or not at all: the first bad line ends the reading, and the
 * lines already gathered are dropped.
 */
#include "backend/ReportChat.h"

#include <cstdint>

#include "protocol/Actions.h"
#include "protocol/Passwords.h"

namespace talvine::backend {

using nlohmann::json;
namespace report = protocol::report;

namespace {

ReportChat refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

} // namespace

ReportChat readReportChat(const std::string& text) {
    // With exceptions off, malformed JSON comes back as a discarded value, which the next check
    // refuses together with valid JSON that is no array.
    json chat = json::parse(text.empty() ? std::string("[]") : text, nullptr, false);
    if (chat.is_discarded() || !chat.is_array()) return refused("The chat must be a list of lines.");
    if (chat.size() > report::MaxChatLines)
        return refused("A report may carry at most " + std::to_string(report::MaxChatLines) + " chat lines.");
    json lines = json::array();
    for (const auto& line : chat) {
        const json* player = line.is_object() && line.contains("player") ? &line["player"] : nullptr;
        const json* said = line.is_object() && line.contains("text") ? &line["text"] : nullptr;
        if (!player || !said || !said->is_string() || !(player->is_string() || player->is_number_integer()))
            return refused("Each chat line must have a player and a text.");
        // A numeric id becomes text, 42 turning into "42", so stored lines have one type for
        // player.
        const std::string who =
            player->is_string() ? player->get<std::string>() : std::to_string(player->get<std::int64_t>());
        const std::string& words = said->get_ref<const std::string&>();
        if (protocol::characters(words) > report::MaxChatText || protocol::characters(who) > report::MaxChatText)
            return refused("A chat line may have at most " + std::to_string(report::MaxChatText) + " characters.");
        // Building a new object keeps just these two fields; extra ones the client sent are not
        // stored.
        lines.push_back({{"player", who}, {"text", words}});
    }
    return {std::move(lines), {}};
}

} // namespace talvine::backend
