/*
 * Turns one record into a row's four texts for both the payment and the withdrawal cells; the
 * caller's RecordKeys say which members to read and how to caption the id.
 */
#include "wallet/RecordRow.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/Texts.h"

namespace talvine::wallet {

namespace texts = core::texts;

void fillRecordRow(const RecordTexts& row, const nlohmann::json& record, const RecordKeys& keys) {
    using core::reply::text;
    if (!record.is_object() || !record.contains("status")) throw std::invalid_argument("no status");
    const std::string status = text(record, "status");
    const bool cancelled = text(record, "result") == "cancelled";
    // The last reads that can throw; they must stay above the first assignment so that a bad
    // record changes nothing.
    const std::string id = text(record, keys.id), price = text(record, keys.price), date = text(record, keys.date);
    if (row.id) row.id->text = keys.shownId ? keys.shownId(id) : id;
    if (row.price) row.price->text = price;
    if (row.status) {
        // The result counts only when the status is neither "1" nor "0": a cancelled record with
        // status "1" still shows as Paid. The colour below must follow the same order.
        row.status->text = status == "1"   ? texts::history::Paid
                           : status == "0" ? texts::history::Pending
                           : cancelled     ? texts::history::Cancelled
                                           : texts::history::Failed;
        row.status->color = status == "1"   ? colour::good
                            : status == "0" ? colour::waiting
                            : cancelled     ? colour::neutral
                                            : colour::bad;
    }
    if (row.date) row.date->text = date;
}

} // namespace talvine::wallet
