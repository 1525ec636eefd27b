/*
 * Writes a scrape configuration, runs Prometheus through the shared child-process helper and reads
 * single values back over HTTP. The port taken from the child's output decides everything later:
 * while it is 0, queries return "" without touching the network. Destruction runs in the opposite
 * order, process first and folder second.
 */
#include "PrometheusProcess.h"

#include <csignal>
#include <fstream>

#include <nlohmann/json.hpp>

#include "LoopbackPort.h"
#include "common/LoopbackClient.h"
#include "protocol/FormCodec.h"

namespace talvine::test {
PrometheusProcess::PrometheusProcess(const std::filesystem::path& dir, const std::vector<Target>& targets) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    {
        // The inner block closes the stream, so the whole configuration is flushed before
        // Prometheus opens it.
        std::ofstream config(dir_ / "prometheus.yml");
        config << "global:\n  scrape_interval: 1s\nscrape_configs:\n";
        for (const auto& t : targets)
            config << "  - job_name: " << t.job << "\n    static_configs:\n      - targets: ['127.0.0.1:" << t.port
                   << "']\n";
    }
    const unsigned short web = freeLoopbackPort();
    // It announces no "listening on" line of ours: say it for it, then become it.
    port_ = child_.start({"sh", "-c",
                          "echo listening on 127.0.0.1:" + std::to_string(web) + "; exec prometheus --config.file=" +
                              (dir_ / "prometheus.yml").string() + " --storage.tsdb.path=" + (dir_ / "data").string() +
                              " --web.listen-address=127.0.0.1:" + std::to_string(web)});
}

PrometheusProcess::~PrometheusProcess() {
    // stop() waits for the exit, so nothing is still writing into the folder when it is removed.
    child_.stop(SIGTERM);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string PrometheusProcess::query(const std::string& expression) {
    if (!port_) return {};
    try {
        auto reply = server::LoopbackClient("127.0.0.1", port_)
                         .request("GET", "/api/v1/query?query=" + protocol::formEscape(expression));
        // With exceptions off, a body that is not JSON becomes a discarded value; indexing it
        // throws, and the catch below turns that into "".
        auto j = nlohmann::json::parse(reply.body, nullptr, false);
        // A JSON reply without these keys yields null here, which the array test rejects.
        const auto& result = j["data"]["result"];
        // Each sample is a pair of time and text: "value":[1700000000,"3"] gives "3".
        return result.is_array() && !result.empty() ? result[0]["value"][1].get<std::string>() : "";
    } catch (const std::exception&) {
        return {}; // not up yet
    }
}

} // namespace talvine::test
