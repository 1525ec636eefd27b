#pragma once
// What the payment and withdrawal rows share: four texts filled from one record, whose "status" is
// shown as Paid ("1"), Pending ("0") or Failed (anything else; Cancelled for an order whose
// "result" says the player cancelled it), each in its own colour.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Math.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

namespace colour {
inline constexpr engine::Color good = engine::Color::rgb(0x23965a);
inline constexpr engine::Color waiting = engine::Color::rgb(0xd9801a);
inline constexpr engine::Color bad = engine::Color::rgb(0xd63b45);
inline constexpr engine::Color neutral = engine::Color::rgb(0x7d7096);
} // namespace colour

struct RecordTexts {
    ui::Text* id = nullptr;
    ui::Text* price = nullptr;
    ui::Text* status = nullptr;
    ui::Text* date = nullptr;
};
struct RecordKeys {
    const char* id;
    const char* price;
    const char* date;
    std::string (*shownId)(const std::string& id); // the line under the row's title
};

// Reads the whole record first, so a record it cannot read (no "status", a member that is not a
// text or a number) throws std::invalid_argument with no text touched.
void fillRecordRow(const RecordTexts& row, const nlohmann::json& record, const RecordKeys& keys);

} // namespace talvine::wallet
