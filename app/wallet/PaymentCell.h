#pragma once
// One row of the payments tab: the order id, the coins paid in, the order's state and its date.
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class PaymentCell : public engine::Component {
public:
    ui::Text* OrderID = nullptr;
    ui::Text* Price = nullptr;
    ui::Text* Status = nullptr;
    ui::Text* Date = nullptr;

    // Fills the row from a "PAYMENT_HISTORY" record; throws std::invalid_argument (touching no
    // text) for a record it cannot read.
    void UpdateCell(const nlohmann::json& record);
};

} // namespace talvine::wallet
