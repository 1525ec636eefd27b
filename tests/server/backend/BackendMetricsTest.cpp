// The backend's metrics page: the ledger's flows read from the store at a scrape, refusals counted by
// the limit that refused, the waits for a store connection, and text Prometheus's checker accepts.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendProcess.h"
#include "Promtool.h"
#include "common/LoopbackClient.h"

namespace talvine::test {
namespace {

// Drives a running backend through a won game, one paid and one pending withdrawal, and a burst of
// requests from one device, then scrapes its metrics port once. The expected figures follow from
// those steps, so changing an amount or the configured limit means changing the lines compared
// below.
TEST(BackendMetrics, LedgerFlowsRefusalsByLimitAndStoreWaitsArePublished) {
    BackendProcess b(nlohmann::json{{"rate", {{"user_exist_per_device", 3}}}});
    auto a = b.registerUser("9000000090");
    b.winCoins(a, 360); // both players deposit 200; the house keeps 40 of the pot
    auto withdraw = [&](const std::string& amount) {
        return b.action("ACCOUNT",
                        {{"transfer_type", "1"}, {"user_id", uid(a)}, {"mobile", a.mobile}, {"amount", amount}},
                        a.token);
    };
    ASSERT_EQ(withdraw("200")["status"], "OK");
    std::string listed;
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "list", "pending"}, &listed), 0);
    // The list prints one JSON object per line. Only the 200 withdrawal exists yet, so the first
    // line is the one to mark paid.
    const auto first = nlohmann::json::parse(listed.substr(0, listed.find('\n')));
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", std::to_string(first["id"].get<int>())}),
              0);
    // The rest of the winnings, 360 - 200 = 160, is left pending and so counts as held, not
    // withdrawn.
    ASSERT_EQ(withdraw("160")["status"], "OK");
    // With a limit of 3 per device, the fourth request is the single device_rate refusal.
    for (int i = 0; i < 4; ++i) b.action("USER_EXIST", {{"mobile", "9000000099"}}, "", "flood-device");

    const std::string page = server::LoopbackClient("127.0.0.1", b.metricsPort()).request("GET", "/metrics").body;
    // The newline ending each string pins the whole value, so 40 cannot match the start of 400.
    for (const char* line : {
             "talvine_backend_ledger_flow_coins{flow=\"deposited\"} 400\n",
             "talvine_backend_ledger_flow_coins{flow=\"withdrawn\"} 200\n",
             "talvine_backend_ledger_flow_coins{flow=\"held\"} 160\n",
             "talvine_backend_ledger_flow_coins{flow=\"commission\"} 40\n",
             "talvine_backend_limits_refused_total{limit=\"device_rate\"} 1\n",
             "talvine_backend_limits_refused_total{limit=\"address_rate\"} 0\n",
         })
        EXPECT_NE(page.find(line), std::string::npos) << line << page;
    const std::string count = "talvine_backend_store_connection_wait_seconds_count ";
    const auto waits = page.find(count);
    ASSERT_NE(waits, std::string::npos) << page;
    // std::stol stops at the line's end, so the rest of the page is ignored.
    EXPECT_GT(std::stol(page.substr(waits + count.size())), 10) << "every store call waits, if only for its lock";
    EXPECT_EQ(promtool(page, "backend-metrics.txt"), "") << page;
}

} // namespace
} // namespace talvine::test
