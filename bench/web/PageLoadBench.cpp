// The web version on a phone's screen (390 x 844, pixel ratio 3) in headless Chromium, served by a real
// backend on loopback: bytes and time to the first frame on the canvas, cold (a fresh browser profile) and
// warm (a reload: the files revalidated), and the cost of a frame drawn in full (engine, draw list, canvas)
// over 600 frames on the registration screen. Prints one JSON line of medians over the runs.
//   build/bench/talvine-web-bench [RUNS] [PAGES]   (defaults: 3, build-web/web)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BackendProcess.h"
#include "Eventually.h"
#include "HeadlessChromium.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::eventually;
using talvine::test::HeadlessChromium;

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Once the first frame is on the canvas: its time since navigation started, and the bytes that came
// over the network until then (headers included).
const char* kFirstFrame = R"(
    const at = Number(document.documentElement.dataset.firstFrame || 0);
    if (!at) return null;
    let bytes = 0;
    for (const e of performance.getEntriesByType('navigation')) bytes += e.transferSize;
    for (const e of performance.getEntriesByType('resource')) if (e.responseEnd <= at) bytes += e.transferSize;
    return [at, bytes];)";

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::filesystem::path pages = argc > 2 ? argv[2] : TALVINE_WEB_RELEASE_PAGES;
    if (!std::filesystem::exists(pages / "talvine.wasm")) {
        std::cerr << "no web build in " << pages << ": cmake --preset web && cmake --build --preset web\n";
        return 1;
    }
    if (HeadlessChromium::browserPath().empty() || HeadlessChromium::driverPath().empty()) {
        std::cerr << "chromium and chromium-driver are needed\n";
        return 1;
    }
    BackendProcess backend(json{{"play", {{"dir", pages.string()}}}});
    const std::string page = "http://127.0.0.1:" + std::to_string(backend.port()) + "/play/";
    std::vector<double> coldMs, coldBytes, warmMs, warmBytes, p50, p95, worst;
    for (int run = 0; run < runs; ++run) {
        HeadlessChromium web(HeadlessChromium::Phone{});
        if (!web.ready()) {
            std::cerr << "chromedriver could not start a headless Chromium\n";
            return 1;
        }
        for (bool warm : {false, true}) {
            web.open(page);
            json first;
            if (!eventually([&] { return (first = web.script(kFirstFrame)).is_array(); }, std::chrono::seconds(60))) {
                std::cerr << "no first frame within 60 s\n";
                return 1;
            }
            (warm ? warmMs : coldMs).push_back(first[0].get<double>());
            (warm ? warmBytes : coldBytes).push_back(first[1].get<double>());
        }
        // Every frame drawn in full: the canvas is marked stale before each one.
        web.script("window.benchStale = () => { Module._talvine_on_stale(); requestAnimationFrame(benchStale); };"
                   "requestAnimationFrame(benchStale); return 0;");
        const json before = web.script("return Module._talvine_frame_ms(-1) >= 0 ? 1 : 0;");
        eventually([&] { return false; }, std::chrono::seconds(12)); // some 700 frames at 60 a second
        const json costs = web.script("return [50, 95, 100].map(p => Module._talvine_frame_ms(p));");
        if (!costs.is_array() || before != 1) {
            std::cerr << "no frame figures from the page\n";
            return 1;
        }
        p50.push_back(costs[0].get<double>());
        p95.push_back(costs[1].get<double>());
        worst.push_back(costs[2].get<double>());
    }
    const auto size = [&](const char* name) {
        std::error_code ec;
        return static_cast<double>(std::filesystem::file_size(pages / name, ec));
    };
    json out = {{"runs", runs},
                {"viewport", "390x844 at 3x"},
                {"files_bytes",
                 {{"wasm", size("talvine.wasm")},
                  {"wasm_gz", size("talvine.wasm.gz")},
                  {"data", size("talvine.data")},
                  {"data_gz", size("talvine.data.gz")},
                  {"js", size("talvine.js")},
                  {"js_gz", size("talvine.js.gz")}}},
                {"cold_first_frame_ms", median(coldMs)},
                {"cold_bytes_to_first_frame", median(coldBytes)},
                {"warm_first_frame_ms", median(warmMs)},
                {"warm_bytes_to_first_frame", median(warmBytes)},
                {"frame_ms_p50", median(p50)},
                {"frame_ms_p95", median(p95)},
                {"frame_ms_max", median(worst)}};
    std::cout << out.dump() << "\n";
    return 0;
}
