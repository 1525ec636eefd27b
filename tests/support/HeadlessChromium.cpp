/*
 * Runs chromedriver as a child process and turns the page methods into WebDriver requests over
 * loopback HTTP. start() forks the driver, polls it until it answers, then asks for a session
 * whose id lands in session_; the page methods build their paths from that id and go through
 * call(), which returns the reply as JSON. Without the two programs client_ stays null and
 * session_ empty, so a test checks ready() before it calls a page method. Replies are judged by
 * the type of their value member, because WebDriver puts an object describing the error there when
 * a command fails.
 */
#include "HeadlessChromium.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <initializer_list>

#include "Eventually.h"
#include "LoopbackPort.h"
#include "common/Crypto.h"
#include "common/LoopbackClient.h"

namespace talvine::test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// The name counts before the directory: chromium in /usr/local/bin wins over chromium-browser in
// /usr/bin. An empty result means that no candidate is executable.
std::string findProgram(std::initializer_list<const char*> names) {
    for (const char* n : names)
        for (const char* dir : {"/usr/bin/", "/usr/lib/chromium/", "/usr/local/bin/"})
            if (::access((std::string(dir) + n).c_str(), X_OK) == 0) return std::string(dir) + n;
    return {};
}
} // namespace

std::string HeadlessChromium::browserPath() {
    return findProgram({"chromium", "chromium-browser"});
}

std::string HeadlessChromium::driverPath() {
    return findProgram({"chromedriver"});
}

// A profile directory of its own keeps browsers that run at the same time apart, since Chromium
// locks the profile it uses.
HeadlessChromium::HeadlessChromium(int width, int height)
    : profile_(fs::temp_directory_path() / ("talvine-chromium-" + server::crypto::randomHex(6))) {
    start(width, height, nullptr);
}

HeadlessChromium::HeadlessChromium(Phone phone)
    : profile_(fs::temp_directory_path() / ("talvine-chromium-" + server::crypto::randomHex(6))) {
    const json metrics = {
        {"width", phone.width}, {"height", phone.height}, {"pixelRatio", phone.pixelRatio}, {"touch", true}};
    // The window takes the phone's size too, 390 x 844 by default, while the pixel ratio goes only
    // into deviceMetrics.
    start(phone.width, phone.height,
          {{"deviceMetrics", metrics},
           {"userAgent", "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/120.0 Mobile Safari/537.36"}});
}

void HeadlessChromium::start(int width, int height, const json& mobileEmulation) {
    const std::string driver = driverPath(), browser = browserPath();
    // Returning before the fork keeps pid_ at -1 and client_ null, which the destructor copes
    // with.
    if (driver.empty() || browser.empty()) return;
    port_ = freeLoopbackPort();
    pid_ = ::fork();
    if (pid_ == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // execl returns only when it fails; _exit then ends the child without running the test's
        // exit handlers in it.
        std::string portArg = "--port=" + std::to_string(port_);
        ::execl(driver.c_str(), driver.c_str(), portArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    client_ = std::make_unique<server::LoopbackClient>("127.0.0.1", port_);
    eventually([&] { // the driver needs a moment before it accepts
        try {
            return client_->request("GET", "/status").status == 200;
        } catch (const std::exception&) {
            // An exception counts as not ready yet, so eventually() asks again instead of ending
            // the start.
            return false;
        }
    });
    json args = {"--headless",
                 "--disable-gpu",
                 "--no-first-run",
                 "--disable-background-networking",
                 "--disable-component-update",
                 "--disable-sync",
                 "--hide-scrollbars",
                 "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                 "--user-data-dir=" + profile_.string()};
    if (::geteuid() == 0) args.push_back("--no-sandbox"); // Chromium refuses to run as root with its sandbox
    json options = {{"binary", browser}, {"args", args}};
    if (!mobileEmulation.is_null()) options["mobileEmulation"] = mobileEmulation;
    // In these initializers {{"key", x}} is an object with one member, while {"key", x} would be
    // an array of two items.
    json caps = {{"capabilities", {{"alwaysMatch", {{"browserName", "chrome"}, {"goog:chromeOptions", options}}}}}};
    try {
        auto r = call("POST", "/session", caps);
        // An error reply has an object under value too, but no sessionId, so the default keeps
        // session_ empty and ready() false.
        if (r.is_object() && r["value"].is_object()) session_ = r["value"].value("sessionId", "");
    } catch (const std::exception&) {
    }
}

// The order matters: ending the session makes the driver close the browser, which needs the driver
// running and client_ set. The driver is then terminated and reaped, and the profile goes last,
// once they are done with it.
HeadlessChromium::~HeadlessChromium() {
    if (!session_.empty()) {
        try {
            call("DELETE", "/session/" + session_);
        } catch (...) {
        }
    }
    client_.reset();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // The error_code form reports a failure without throwing, as a destructor must not throw.
    std::error_code ec;
    fs::remove_all(profile_, ec);
}

// GET and DELETE go without a body; a POST without arguments sends {}, because WebDriver wants a
// JSON object there. The HTTP status is not passed on to the caller.
json HeadlessChromium::call(const std::string& method, const std::string& path, const json& body) {
    auto r = client_->request(method, path, method == "GET" || method == "DELETE" ? "" : body.dump(),
                              "application/json; charset=utf-8");
    // With exceptions turned off, text that is not JSON becomes a discarded value, for which
    // is_object() is false.
    return json::parse(r.body, nullptr, false);
}

void HeadlessChromium::open(const std::string& url) {
    call("POST", "/session/" + session_ + "/url", {{"url", url}});
}

std::string HeadlessChromium::url() {
    auto r = call("GET", "/session/" + session_ + "/url");
    return r.is_object() && r["value"].is_string() ? r["value"].get<std::string>() : std::string();
}

// The reference sits under a long fixed key, of which the prefix is enough to find it. When
// nothing matches, value is an error object without such a key and the result is empty.
std::string HeadlessChromium::element(const std::string& css) {
    auto r = call("POST", "/session/" + session_ + "/element", {{"using", "css selector"}, {"value", css}});
    if (!r.is_object() || !r["value"].is_object()) return {};
    for (auto it = r["value"].begin(); it != r["value"].end(); ++it)
        if (it.key().rfind("element-", 0) == 0) return it->get<std::string>();
    return {};
}

// The element is looked up on each call, so one that the page has replaced is read as it is now.
// If it vanishes between the two requests, value is an error object and the result is empty.
std::string HeadlessChromium::text(const std::string& css) {
    std::string e = element(css);
    if (e.empty()) return {};
    auto r = call("GET", "/session/" + session_ + "/element/" + e + "/text");
    return r.is_object() && r["value"].is_string() ? r["value"].get<std::string>() : std::string();
}

void HeadlessChromium::click(const std::string& css) {
    call("POST", "/session/" + session_ + "/element/" + element(css) + "/click");
}

// Sending keys adds to what a field holds, so the field is cleared first. One lookup serves both
// requests.
void HeadlessChromium::type(const std::string& css, const std::string& text) {
    const std::string id = element(css);
    call("POST", "/session/" + session_ + "/element/" + id + "/clear");
    call("POST", "/session/" + session_ + "/element/" + id + "/value", {{"text", text}});
}

std::string HeadlessChromium::waitForText(const std::string& css, const std::string& part,
                                          std::chrono::milliseconds limit) {
    // Kept outside the lambda so that after a timeout a failing check can show the last text. An
    // empty part matches at the first read.
    std::string seen;
    eventually(
        [&] {
            seen = text(css);
            return seen.find(part) != std::string::npos;
        },
        limit);
    return seen;
}

bool HeadlessChromium::screenshot(const fs::path& file) {
    auto r = call("GET", "/session/" + session_ + "/screenshot");
    if (!r.is_object() || !r["value"].is_string()) return false;
    // Standard base64 with padding, read as the URL alphabet without it.
    std::string text = r["value"].get<std::string>();
    // For example "ab+/cQ==" becomes "ab-_cQ" before it is decoded.
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!text.empty() && text.back() == '=') text.pop_back();
    auto png = server::crypto::base64UrlDecode(text);
    if (!png) return false;
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so its data is flushed before the
    // method returns.
    std::ofstream(file, std::ios::binary) << *png;
    return true;
}

// The body needs its own return statement to give a value. A script that throws yields the
// driver's error object; a reply without a value yields null.
json HeadlessChromium::script(const std::string& body, const json& args) {
    auto r = call("POST", "/session/" + session_ + "/execute/sync", {{"script", body}, {"args", args}});
    return r.is_object() && r.contains("value") ? r["value"] : json();
}

// Fractions are cut off: 10.9 becomes 10. The move comes first because pointerDown acts where the
// pointer already is.
void HeadlessChromium::touch(double x, double y) {
    const json finger = {{"type", "pointer"},
                         {"id", "finger"},
                         {"parameters", {{"pointerType", "touch"}}},
                         {"actions",
                          {{{"type", "pointerMove"}, {"duration", 0}, {"x", int(x)}, {"y", int(y)}},
                           {{"type", "pointerDown"}, {"button", 0}},
                           {{"type", "pause"}, {"duration", 50}},
                           {{"type", "pointerUp"}, {"button", 0}}}}};
    call("POST", "/session/" + session_ + "/actions", {{"actions", json::array({finger})}});
}

void HeadlessChromium::swipe(double x0, double y0, double x1, double y1) {
    constexpr int kSteps = 12;
    json steps = json::array({{{"type", "pointerMove"}, {"duration", 0}, {"x", int(x0)}, {"y", int(y0)}},
                              {{"type", "pointerDown"}, {"button", 0}}});
    // Each point is computed from the start, not from the point before, so rounding does not add
    // up. From x0 = 100 to x1 = 220, step 1 gives 110 and step 12 gives 220; at 16 ms a step the
    // finger moves for 192 ms.
    for (int i = 1; i <= kSteps; ++i)
        steps.push_back({{"type", "pointerMove"},
                         {"duration", 16},
                         {"x", int(x0 + (x1 - x0) * i / kSteps)},
                         {"y", int(y0 + (y1 - y0) * i / kSteps)}});
    steps.push_back({{"type", "pointerUp"}, {"button", 0}});
    const json finger = {
        {"type", "pointer"}, {"id", "finger"}, {"parameters", {{"pointerType", "touch"}}}, {"actions", steps}};
    call("POST", "/session/" + session_ + "/actions", {{"actions", json::array({finger})}});
}

// Unlike type(), this keeps what the field holds and adds to it.
void HeadlessChromium::typeIntoFocus(const std::string& text) {
    auto r = call("GET", "/session/" + session_ + "/element/active");
    if (!r.is_object() || !r["value"].is_object()) return;
    for (auto it = r["value"].begin(); it != r["value"].end(); ++it)
        if (it.key().rfind("element-", 0) == 0)
            call("POST", "/session/" + session_ + "/element/" + it->get<std::string>() + "/value", {{"text", text}});
}

// WebDriver promises no order for the handles, so a new window is found by comparing the lists
// from before and after.
std::vector<std::string> HeadlessChromium::windows() {
    std::vector<std::string> out;
    const json r = call("GET", "/session/" + session_ + "/window/handles");
    if (r.is_object() && r["value"].is_array())
        for (const json& h : r["value"])
            if (h.is_string()) out.push_back(h.get<std::string>());
    return out;
}

std::string HeadlessChromium::window() {
    const json r = call("GET", "/session/" + session_ + "/window");
    return r.is_object() && r["value"].is_string() ? r["value"].get<std::string>() : std::string();
}

void HeadlessChromium::switchTo(const std::string& handle) {
    call("POST", "/session/" + session_ + "/window", {{"handle", handle}});
}

// The session still points at the closed window afterwards, so call switchTo() before the next
// page method.
void HeadlessChromium::closeWindow() {
    call("DELETE", "/session/" + session_ + "/window");
}

} // namespace talvine::test
