/*
 * Copies one history record into a row's texts, with the caller's keys naming the members to read.
 */
#include "wallet/RecordRow.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"

namespace talvine::wallet {

void fillRecordRow(const RecordTexts& row, const nlohmann::json& record, const RecordKeys& keys) {
    using core::reply::text;
    if (!record.is_object() || !record.contains("status")) throw std::invalid_argument("no status");
    const std::string status = text(record, "status");
    const std::string id = text(record, keys.id), price = text(record, keys.price), date = text(record, keys.date);
    // A null text is skipped, so a row may leave out any of the four.
    if (row.id) row.id->text = id;
    if (row.price) row.price->text = price;
    if (row.status) {
        // The status is compared as text, so "01" would show as "Failed".
        row.status->text = status == "1" ? "success" : status == "0" ? "Pending" : "Failed";
        row.status->color = status == "1" ? colour::good : status == "0" ? colour::waiting : colour::bad;
    }
    if (row.date) row.date->text = date;
}

} // namespace talvine::wallet
