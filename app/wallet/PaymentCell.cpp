/*
 * Fills a payment row by passing its texts and key names to fillRecordRow.
 */
#include "wallet/PaymentCell.h"

#include "wallet/RecordRow.h"

namespace talvine::wallet {

void PaymentCell::UpdateCell(const nlohmann::json& record) {
    fillRecordRow({OrderID, Price, Status, Date}, record, {"request_id", "payed_amount", "payment_date"});
}

} // namespace talvine::wallet
