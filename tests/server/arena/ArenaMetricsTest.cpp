/*
 * Plays one real game through the arena and its backend, then reads the metrics of both over HTTP
 * and compares whole sample lines with the counts that game must leave. The page ports are known
 * only once the servers run, so they are read back first and then handed to a Prometheus child
 * process as its two jobs. The text checks come before the Prometheus queries, which wait on its
 * own scraping. A separate test runs promtool on the sample files and needs no server.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ArenaFixture.h"
#include "Eventually.h"
#include "PrometheusProcess.h"
#include "Promtool.h"
#include "common/LoopbackClient.h"

namespace talvine::test {
namespace {

unsigned short portOf(const std::string& hostPort) {
    return static_cast<unsigned short>(std::stoi(hostPort.substr(hostPort.rfind(':') + 1)));
}

std::string scrape(unsigned short port) {
    return server::LoopbackClient("127.0.0.1", port).request("GET", "/metrics").body;
}

// A game played to its end is counted on both servers' metrics pages, whose text Prometheus's checker
// takes as it is, and Prometheus scraping both finds it.
TEST_F(ArenaFixture, AFinishedGameIsCountedOnBothMetricsPagesAndPrometheusScrapesThem) {
    startArena(relaxed(), "127.0.0.1:0");
    const unsigned short arenaPage = portOf(hall->metricsAddress());
    const unsigned short backendPage = backend.metricsPort();
    ASSERT_NE(backendPage, 0) << backend.log();

    PrometheusProcess prometheus(std::filesystem::path(::testing::TempDir()) /
                                     ("prometheus-" + std::to_string(arenaPage)),
                                 {{"arena", arenaPage}, {"backend", backendPage}});
    ASSERT_TRUE(prometheus.started()) << prometheus.output();

    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = seat(a, b, 50);
    Player& first = firstTurn(a, b);
    Player& second = &first == &a ? b : a;
    // Three rounds stack three pieces of the first player in column 0 and three of the second in
    // column 1; the move after the loop is the fourth in column 0 and wins.
    for (int i = 0; i < 3; ++i) {
        play(first, second, room, 0);
        play(second, first, room, 1);
    }
    play(first, second, room, 0);
    // The count may lag behind the last move, so it is polled before the pages are read once for
    // the checks below. The newline in the searched text keeps 1 from matching 10.
    ASSERT_TRUE(eventually([&] {
        return scrape(arenaPage).find("talvine_arena_games_finished_total{outcome=\"win\"} 1\n") != std::string::npos;
    })) << scrape(arenaPage);

    const std::string arenaText = scrape(arenaPage), backendText = scrape(backendPage);
    EXPECT_EQ(promtool(arenaText), "") << arenaText;
    EXPECT_EQ(promtool(backendText), "") << backendText;
    EXPECT_NE(arenaText.find("talvine_arena_games_started_total 1\n"), std::string::npos) << arenaText;
    EXPECT_NE(arenaText.find("talvine_arena_sessions 2\n"), std::string::npos) << arenaText;
    EXPECT_NE(arenaText.find("talvine_arena_rooms{state=\"finished\"} 1\n"), std::string::npos) << arenaText;
    EXPECT_NE(arenaText.find("talvine_arena_rooms{state=\"playing\"} 0\n"), std::string::npos) << arenaText;
    EXPECT_NE(arenaText.find("talvine_arena_match_wait_seconds_count 1\n"), std::string::npos) << arenaText;
    EXPECT_NE(arenaText.find("talvine_arena_backend_calls_total{operation=\"token\",result=\"ok\"} 2\n"),
              std::string::npos)
        << arenaText;
    EXPECT_NE(backendText.find("talvine_backend_requests_total{action=\"LOGIN\",status=\"OK\"} 2\n"), std::string::npos)
        << backendText;
    EXPECT_NE(backendText.find("talvine_backend_ledger_mismatched_users 0\n"), std::string::npos) << backendText;

    // The sum folds the labelled outcomes into one value, and the long wait leaves time for a
    // scrape to happen.
    EXPECT_TRUE(eventually([&] { return prometheus.query("sum(talvine_arena_games_finished_total)") == "1"; },
                           std::chrono::seconds(30)))
        << prometheus.output();
    EXPECT_TRUE(eventually([&] { return prometheus.query("up{job=\"backend\"}") == "1"; }, std::chrono::seconds(30)));
}

// The sample scrape configuration and alert rules of docs/prometheus are what Prometheus reads.
TEST(PrometheusFiles, TheSampleConfigurationAndAlertRulesPassPromtool) {
    const std::string dir = std::string(TALVINE_SOURCE_DIR) + "/docs/prometheus/";
    for (const std::string& check : {"config " + dir + "prometheus.yml", "rules " + dir + "alerts.yml"})
        EXPECT_EQ(std::system(("promtool check " + check + " > /dev/null 2>&1").c_str()), 0) << check;
}

} // namespace
} // namespace talvine::test
