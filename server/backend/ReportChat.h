#pragma once
// The chat lines a player sends with a report ("chat" of REPORT_PLAYER): a JSON list of at most
// protocol::report::MaxChatLines objects {"player", "text"}, "player" a name or a user id, each text of at
// most MaxChatText characters.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace talvine::backend {

struct ReportChat {
    std::optional<nlohmann::json> lines; // as stored: [{"player": text, "text": text}]
    std::string refusal;                 // why not, when there are no lines
};

// Empty text is no lines.
ReportChat readReportChat(const std::string& text);

} // namespace talvine::backend
