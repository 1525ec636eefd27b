/*
 * Checks metrics on their way from a Registry to a scraper. Counters, gauges and histograms are
 * registered as families, with() picks the child for one set of label values, and text() renders
 * them in the order of registration. MetricsServer serves that text over HTTP and runs the
 * beforeScrape hook for the request. Each test builds its own Registry, so no counts carry over
 * between tests.
 */
#include "common/Metrics.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/LoopbackClient.h"
#include "common/MetricsServer.h"

namespace talvine::testing {
namespace {

using namespace server::metrics;

TEST(Metrics, TheTextIsTheExpositionFormatWithEscapedLabelsAndCumulativeBuckets) {
    Registry r;
    auto& requests = r.counter("talvine_requests_total", "Requests answered.\nBy action.", {"action", "status"});
    requests.with({"USER_INFO", "OK"}).inc(3);
    requests.with({"say \"hi\"\\", "NOT_OK"}).inc();
    r.gauge("talvine_rooms", "Rooms open.").with().set(2.5);
    auto& latency = r.histogram("talvine_request_duration_seconds", "Time to answer.", {0.01, 0.1}, {"action"});
    // Bounds are inclusive and buckets cumulative: 0.005 and 0.01 fall under 0.01 (2), 0.05 joins
    // them under 0.1 (3), and 2.0 is counted only in +Inf (4). The sum is 2.065.
    for (double v : {0.005, 0.01, 0.05, 2.0}) latency.with({"LOGIN"}).observe(v);
    EXPECT_EQ(r.text(), "# HELP talvine_requests_total Requests answered.\\nBy action.\n"
                        "# TYPE talvine_requests_total counter\n"
                        "talvine_requests_total{action=\"USER_INFO\",status=\"OK\"} 3\n"
                        "talvine_requests_total{action=\"say \\\"hi\\\"\\\\\",status=\"NOT_OK\"} 1\n"
                        "# HELP talvine_rooms Rooms open.\n"
                        "# TYPE talvine_rooms gauge\n"
                        "talvine_rooms 2.5\n"
                        "# HELP talvine_request_duration_seconds Time to answer.\n"
                        "# TYPE talvine_request_duration_seconds histogram\n"
                        "talvine_request_duration_seconds_bucket{action=\"LOGIN\",le=\"0.01\"} 2\n"
                        "talvine_request_duration_seconds_bucket{action=\"LOGIN\",le=\"0.1\"} 3\n"
                        "talvine_request_duration_seconds_bucket{action=\"LOGIN\",le=\"+Inf\"} 4\n"
                        "talvine_request_duration_seconds_sum{action=\"LOGIN\"} 2.065\n"
                        "talvine_request_duration_seconds_count{action=\"LOGIN\"} 4\n");
}

TEST(Metrics, NamesFollowTheConventionsAndLabelSetsStayBounded) {
    Registry r;
    EXPECT_THROW(r.counter("requests", "no _total"), std::invalid_argument);
    EXPECT_THROW(r.gauge("2rooms", "starts with a digit"), std::invalid_argument);
    // "le" is the label a histogram puts its bucket bounds in, so a caller may not use it.
    EXPECT_THROW(r.gauge("rooms", "a reserved label", {"le"}), std::invalid_argument);
    r.gauge("rooms", "once");
    EXPECT_THROW(r.gauge("rooms", "twice"), std::invalid_argument);
    auto& byUser = r.counter("talvine_by_user_total", "a label a caller should not have made", {"user"});
    // The first kMaxChildren users get a child each and every later one is counted in a shared
    // child labelled "other", so no increment is lost while the text stays bounded.
    for (int i = 0; i < 2000; ++i) byUser.with({std::to_string(i)}).inc();
    const std::string text = r.text();
    EXPECT_NE(
        text.find("talvine_by_user_total{user=\"other\"} " + std::to_string(2000 - Family<Counter>::kMaxChildren)),
        std::string::npos);
    EXPECT_EQ(text.find("user=\"1999\""), std::string::npos);
}

TEST(MetricsServer, ServesTheTextThatPromtoolAcceptsAndRefusesEverythingElse) {
    Registry r;
    r.counter("talvine_games_finished_total", "Games finished, by how they ended.", {"outcome"}).with({"won"}).inc();
    r.histogram("talvine_match_wait_seconds", "Waiting for an opponent.", exponentialBuckets(0.5, 2, 8))
        .with()
        .observe(3);
    int refreshed = 0;
    r.beforeScrape([&] { ++refreshed; });
    // Port 0 lets the system choose a free port, so the real one has to be read back from
    // address(), after its last colon.
    MetricsServer server("127.0.0.1:0", r);
    const std::string at = server.address();
    const auto port = static_cast<unsigned short>(std::stoi(at.substr(at.rfind(':') + 1)));
    server::LoopbackClient client("127.0.0.1", port);
    const auto page = client.request("GET", "/metrics");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_NE(page.body.find("talvine_games_finished_total{outcome=\"won\"} 1\n"), std::string::npos);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(server::LoopbackClient("127.0.0.1", port).request("GET", "/").status, 404);
    EXPECT_EQ(server::LoopbackClient("127.0.0.1", port).request("POST", "/metrics", "x").status, 405);
    EXPECT_THROW(MetricsServer("nowhere", r), std::runtime_error);

    // The checker that ships with Prometheus: the format and the naming conventions.
    const std::string file = ::testing::TempDir() + "/metrics.txt";
    // The temporary stream closes at the end of this statement, which flushes the page before
    // promtool reads it.
    std::ofstream(file) << page.body;
    // promtool must be on the PATH. Its stderr is merged into the pipe because popen reads only
    // stdout, and its complaints have to end up in the text checked below.
    const std::string command = "promtool check metrics < " + file + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) said += buffer;
    // pclose gives the shell's exit status, nonzero too when promtool is not installed. The output
    // must be empty as well, so that a remark made with a successful exit still fails the test.
    EXPECT_EQ(pclose(pipe), 0) << said;
    EXPECT_EQ(said, "");
}

} // namespace
} // namespace talvine::testing
