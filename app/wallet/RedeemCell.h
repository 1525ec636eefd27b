#pragma once
// One row of the withdrawals tab: the wallet's mobile number, the coins withdrawn, the state of
// the withdrawal and its date.
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class RedeemCell : public engine::Component {
public:
    ui::Text* OrderID = nullptr; // shows the wallet's mobile number
    ui::Text* Price = nullptr;
    ui::Text* Status = nullptr;
    ui::Text* Date = nullptr;

    // Fills the row from a "REDEEM_HISTORY" record; throws std::invalid_argument (touching no
    // text) for a record it cannot read.
    void UpdateCell(const nlohmann::json& record);
};

} // namespace talvine::wallet
