// The payment gateway's signed callback (payment_callback.php): a form of order id, status, transaction
// id and amount with an HMAC signature. The input chooses the fields, whether the signature is right (so
// the reader past the signature check is reached) and extra raw form bytes. Promises: no internal
// failure; coins are credited only for a rightly signed success of the order's own amount, exactly once
// (a replayed callback credits nothing).
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "BackendFixture.h"
#include "Check.h"
#include "common/Crypto.h"
#include "protocol/FormCodec.h"

using talvine::fuzz::BackendFixture;
namespace crypto = talvine::server::crypto;

namespace {

std::int64_t deposit(BackendFixture& backend) {
    return backend.store().userById(backend.userId)->depositCoin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BackendFixture& backend = BackendFixture::get();
    FuzzedDataProvider in(data, size);
    static std::uint64_t made = 0;

    // A fresh open order for this input, unless the input names its own id.
    const std::int64_t coin = in.ConsumeIntegralInRange<std::int64_t>(1, 100000);
    const bool ownId = in.ConsumeBool();
    std::string id = "FUZZORDER" + std::to_string(++made);
    backend.store().createOrder(id, backend.userId, coin, "gateway", backend.clock.now(), {});
    if (ownId) id = in.ConsumeRandomLengthString(80);
    const int statusChoice = in.ConsumeIntegralInRange(0, 2);
    const std::string status = statusChoice == 0   ? "success"
                               : statusChoice == 1 ? "failed"
                                                   : in.ConsumeRandomLengthString(16);
    const std::string txn = in.ConsumeRandomLengthString(64);
    const std::string amount = in.ConsumeBool() ? std::to_string(coin) : in.ConsumeRandomLengthString(16);
    const bool signedRight = in.ConsumeBool();
    std::string signature = signedRight ? crypto::hmacSha256Hex(BackendFixture::kGatewaySecret,
                                                                id + "|" + status + "|" + txn + "|" + amount)
                                        : in.ConsumeRandomLengthString(70);
    std::string body = talvine::protocol::formEncode(
        {{"order_id", id}, {"status", status}, {"txn_id", txn}, {"amount", amount}, {"signature", signature}});
    const std::string extra = in.ConsumeRemainingBytesAsString();
    if (!extra.empty()) body = in.ConsumeBool() ? body + "&" + extra : extra + "&" + body;

    const std::int64_t before = deposit(backend);
    const auto reply = backend.post("/public/V0.5/payment_callback.php", body);
    FUZZ_CHECK(reply.status != 500);
    FUZZ_CHECK(!nlohmann::json::parse(reply.body, nullptr, false).is_discarded());
    const std::int64_t credited = deposit(backend) - before;
    if (reply.status != 200) FUZZ_CHECK(credited == 0);
    FUZZ_CHECK(credited == 0 || (signedRight && status == "success" && amount == std::to_string(credited)));

    const auto again = backend.post("/public/V0.5/payment_callback.php", body);
    FUZZ_CHECK(again.status != 500);
    FUZZ_CHECK(deposit(backend) - before == credited);
    backend.clock.advance(1);
    return 0;
}
