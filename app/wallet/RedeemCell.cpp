/*
 * Fills a withdrawal row through fillRecordRow, with the mobile number standing where a payment
 * has its order id.
 */
#include "wallet/RedeemCell.h"

#include "core/Texts.h"
#include "wallet/RecordRow.h"

namespace talvine::wallet {

void RedeemCell::UpdateCell(const nlohmann::json& record) {
    fillRecordRow({OrderID, Price, Status, Date}, record,
                  {"mobile_number", "amount", "date", core::texts::history::toWallet});
}

} // namespace talvine::wallet
