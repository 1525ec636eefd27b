/*
 * Fills a payment row through fillRecordRow, choosing the payment record's keys and the order
 * caption for the id.
 */
#include "wallet/PaymentCell.h"

#include "core/Texts.h"
#include "wallet/RecordRow.h"

namespace talvine::wallet {

void PaymentCell::UpdateCell(const nlohmann::json& record) {
    fillRecordRow({OrderID, Price, Status, Date}, record,
                  {"request_id", "payed_amount", "payment_date", core::texts::history::order});
}

} // namespace talvine::wallet
