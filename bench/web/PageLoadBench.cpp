// The web version on a phone's screen (390 x 844, pixel ratio 3) in headless Chromium, served by a real
// backend on loopback: bytes and time to the first frame on the canvas, cold (a fresh browser profile) and
// warm (a reload: the files revalidated); when the assets that follow the first frame are in; the time
// to the lobby's first frame for a player who is logged in (a reload with the login kept); and the cost
// of a frame drawn in full (engine, draw list, canvas) over 600 frames on the registration screen and on
// the board mid-match (a practice game set up through the test build's page, build-web/web-test, then
// left to real time; pictured in build/screenshots/web-bench-board.png). Prints one JSON line of medians
// over the runs.
//   build/bench/talvine-web-bench [RUNS] [PAGES]   (defaults: 3, build-web/web)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Once the assets after the first frame are in: when, and the bytes of that package.
const char* kLaterAssets = R"(
    const at = Number(document.documentElement.dataset.laterAssetsAt || 0);
    if (!at) return null;
    let bytes = 0;
    for (const e of performance.getEntriesByType('resource'))
        if (e.name.endsWith('/talvine-later.data')) bytes += e.transferSize;
    return [at, bytes];)";

// The time since navigation started at which a scene's first frame was drawn; null until it was.
const char* kSceneShown = R"(
    const marks = document.documentElement.dataset;
    return marks.scene === arguments[0] ? Number(marks.sceneAt) : null;)";

// Every frame drawn in full for some 12 s (the canvas marked stale before each one): the page's frame
// cost at the 50th, 95th and 100th percentiles, or null.
nlohmann::json frameCosts(HeadlessChromium& web) {
    web.script("window.benchStale = () => { Module._talvine_on_stale(); requestAnimationFrame(benchStale); };"
               "requestAnimationFrame(benchStale); return 0;");
    eventually([&] { return false; }, std::chrono::seconds(12)); // some 700 frames at 60 a second
    const json costs = web.script("return [50, 95, 100].map(p => Module._talvine_frame_ms(p));");
    return costs.is_array() && costs.size() == 3 && costs[0].is_number() && costs[0].get<double>() >= 0 ? costs
                                                                                                        : json();
}

// One automation command in the test build's page; null until the app runs.
json command(HeadlessChromium& web, const json& c) {
    const json answer = web.script("return window.talvineAutomation ? window.talvineAutomation(arguments[0]) : null;",
                                   json::array({c.dump()}));
    const json parsed = answer.is_string() ? json::parse(answer.get<std::string>(), nullptr, false) : json();
    return parsed.is_object() ? parsed : json::object();
}

bool shownIn(const json& nodes, const std::string& path, const std::string& at = "") {
    if (!nodes.is_array()) return false;
    for (const json& n : nodes) {
        const std::string here = at.empty() ? n.value("name", "") : at + "/" + n.value("name", "");
        if (here == path) return true;
        if (path.rfind(here + "/", 0) == 0 && shownIn(n.value("children", json::array()), path, here)) return true;
    }
    return false;
}

// A practice game against the computer on the test build's page, some tokens down, then the clock handed
// back to real time: the board as a player sees it mid-match. False when it could not be set up.
bool practiceMidMatch(HeadlessChromium& web, const std::string& page, const std::string& token) {
    const auto shown = [&](const std::string& path) {
        const json d = command(web, {{"cmd", "dump"}});
        return shownIn(d.value("objects", json::array()), path);
    };
    const auto settle = [&](const std::function<bool()>& done) {
        return eventually(done, std::chrono::seconds(30), [&] {
            command(web, {{"cmd", "advance"}, {"seconds", 0.05}});
        });
    };
    web.open(page);
    if (!eventually([&] { return command(web, {{"cmd", "dump"}}).contains("scene"); }, std::chrono::seconds(30)))
        return false;
    web.script("TalvineWeb.Prefs.keep(arguments[0]); return TalvineWeb.Prefs.writes.then(() => 1);",
               json::array({json{{"TOKEN", token}}.dump()}));
    web.open(page);
    if (!eventually(
            [&] {
                return command(web, {{"cmd", "dump"}}).contains("scene");
            },
            std::chrono::seconds(30)) ||
        !settle([&] { return shown("Canvas/Modes/VsComputer"); }))
        return false;
    command(web, {{"cmd", "tap"}, {"path", "Canvas/Modes/VsComputer"}});
    if (!settle([&] {
            if (shown("Canvas/HowToPlay")) command(web, {{"cmd", "tap"}, {"path", "Canvas/HowToPlay/Card/Skip"}});
            if (shown("Canvas/LevelPanel/Card/Easy"))
                command(web, {{"cmd", "tap"}, {"path", "Canvas/LevelPanel/Card/Easy"}});
            return command(web, {{"cmd", "dump"}}).value("scene", "") == "Board";
        }))
        return false;
    command(web, {{"cmd", "advance"}, {"seconds", 2.2}});
    for (int column : {3, 2, 4, 3}) { // the player's tokens, the computer answering each; a tap out of turn is none
        command(web, {{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0," + std::to_string(column)}});
        command(web, {{"cmd", "advance"}, {"seconds", 1.5}});
    }
    return command(web, {{"cmd", "realclock"}}).value("ok", false);
}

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
    const auto player = backend.registerUser("9000000001", "bench secret", "Bench Player");
    // The test build of the same page (its automation hook sets up a game) on a second backend.
    BackendProcess testBackend(json{{"play", {{"dir", TALVINE_WEB_TEST_PAGES}}}});
    const std::string testPage = "http://127.0.0.1:" + std::to_string(testBackend.port()) + "/play/";
    const auto tester = testBackend.registerUser("9000000002", "bench secret", "Bench Tester");
    std::vector<double> coldMs, coldBytes, warmMs, warmBytes, laterMs, laterBytes, lobbyMs;
    std::vector<double> p50, p95, worst, boardP50, boardP95, boardWorst;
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
            if (warm) continue;
            json later;
            if (!eventually([&] { return (later = web.script(kLaterAssets)).is_array(); }, std::chrono::seconds(60))) {
                std::cerr << "the assets after the first frame did not come within 60 s\n";
                return 1;
            }
            laterMs.push_back(later[0].get<double>());
            laterBytes.push_back(later[1].get<double>());
        }
        const json costs = frameCosts(web);
        if (costs.is_null()) {
            std::cerr << "no frame figures from the page\n";
            return 1;
        }
        p50.push_back(costs[0].get<double>());
        p95.push_back(costs[1].get<double>());
        worst.push_back(costs[2].get<double>());

        // A player who logged in before: the login kept in the page's sealed store, the page reloaded.
        web.script("TalvineWeb.Prefs.keep(arguments[0]); return TalvineWeb.Prefs.writes.then(() => 1);",
                   json::array({json{{"TOKEN", player.token}}.dump()}));
        web.open(page);
        json lobby;
        if (!eventually([&] { return (lobby = web.script(kSceneShown, json::array({"Lobby"}))).is_number(); },
                        std::chrono::seconds(60))) {
            std::cerr << "no lobby within 60 s for the logged-in player\n";
            return 1;
        }
        lobbyMs.push_back(lobby.get<double>());

        // The board mid-match: a practice game set up on the test build's page.
        if (!practiceMidMatch(web, testPage, tester.token)) {
            std::cerr << "no practice game on the test build's page (" << TALVINE_WEB_TEST_PAGES << ")\n";
            return 1;
        }
        if (run == 0) web.screenshot(std::filesystem::path(TALVINE_SCREENSHOTS) / "web-bench-board.png");
        const json board = frameCosts(web);
        if (board.is_null()) {
            std::cerr << "no frame figures from the board\n";
            return 1;
        }
        boardP50.push_back(board[0].get<double>());
        boardP95.push_back(board[1].get<double>());
        boardWorst.push_back(board[2].get<double>());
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
                  {"later_data", size("talvine-later.data")},
                  {"later_data_gz", size("talvine-later.data.gz")},
                  {"js", size("talvine.js")},
                  {"js_gz", size("talvine.js.gz")}}},
                {"cold_first_frame_ms", median(coldMs)},
                {"cold_bytes_to_first_frame", median(coldBytes)},
                {"warm_first_frame_ms", median(warmMs)},
                {"warm_bytes_to_first_frame", median(warmBytes)},
                {"cold_later_assets_in_ms", median(laterMs)},
                {"cold_later_assets_bytes", median(laterBytes)},
                {"logged_in_lobby_ms", median(lobbyMs)},
                {"frame_ms_p50", median(p50)},
                {"frame_ms_p95", median(p95)},
                {"frame_ms_max", median(worst)},
                {"board_frame_ms_p50", median(boardP50)},
                {"board_frame_ms_p95", median(boardP95)},
                {"board_frame_ms_max", median(boardWorst)}};
    std::cout << out.dump() << "\n";
    return 0;
}
