// server/backend/ReportChat: the chat lines a player sends with a report. Any text is read or refused with
// a reason; what is read keeps the bounds (lines, characters a line), holds only a player and a text a
// line, and reads back as itself once stored.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Check.h"
#include "backend/ReportChat.h"
#include "protocol/Actions.h"
#include "protocol/Passwords.h"

using talvine::backend::readReportChat;
namespace report = talvine::protocol::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto chat = readReportChat(text);
    if (!chat.lines) {
        FUZZ_CHECK(!chat.refusal.empty());
        return 0;
    }
    FUZZ_CHECK(chat.lines->is_array() && chat.lines->size() <= report::MaxChatLines);
    for (const auto& line : *chat.lines) {
        FUZZ_CHECK(line.size() == 2 && line["player"].is_string() && line["text"].is_string());
        FUZZ_CHECK(talvine::protocol::characters(line["text"].get<std::string>()) <= report::MaxChatText);
        FUZZ_CHECK(talvine::protocol::characters(line["player"].get<std::string>()) <= report::MaxChatText);
    }
    const std::string stored = chat.lines->dump();
    const auto again = readReportChat(stored);
    FUZZ_CHECK(again.lines && *again.lines == *chat.lines);
    return 0;
}
