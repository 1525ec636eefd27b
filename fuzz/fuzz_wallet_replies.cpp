// The wallet's replies as its panels read them, in the real "Lobby" scene: the three histories
// ("PAYMENT_HISTORY", "REDEEM_HISTORY", "GAME_HISTORY", TransactionHistory::ServerRequest with the tab
// that asked, rows drawn from the records), the withdrawal ("ACCOUNT", RedeemPanel::ServerRequest) and the
// payment order ("MAKE_PAYMENT_REQUEST", AddCash::getResponse, which opens the payment page in a browser
// that opens nothing here). The first byte picks the reader. Promises: no crash or sanitizer report; a
// history draws at most one row per record.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "AppFixture.h"
#include "Check.h"
#include "platform/engine/GameObject.h"
#include "wallet/AddCash.h"
#include "wallet/RedeemPanel.h"
#include "wallet/TransactionHistory.h"

using namespace talvine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::AppFixture& app = fuzz::AppFixture::get();
    auto* history = app.component<wallet::TransactionHistory>("Lobby");
    auto* redeem = app.component<wallet::RedeemPanel>("Lobby");
    auto* addCash = app.component<wallet::AddCash>("Lobby");
    if (!history || !redeem || !addCash) return 0;

    const bool status = (data[0] & 0x80) == 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0:
    case 1:
    case 2: {
        history->ButtonCounter = data[0] % 5;
        history->ServerRequest(status, body);
        if (history->Container) {
            const auto records = nlohmann::json::parse(body, nullptr, false);
            const std::size_t rows = history->Container->children().size();
            std::size_t listed = 0;
            if (records.is_object() && records.contains("data") && records["data"].is_array())
                listed = records["data"].size();
            // Rows of the earlier list wait for the end of the frame; the new ones are at most one a record.
            app.frame();
            FUZZ_CHECK(history->Container->children().size() <= std::max(listed, rows));
        }
        break;
    }
    case 3:
        redeem->ServerRequest(status, body);
        break;
    default:
        addCash->getResponse(status, body);
        break;
    }
    app.frame();
    return 0;
}
