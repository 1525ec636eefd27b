// The payment page in a real headless Chromium, driven through chromedriver (WebDriver).
#include "BackendProcess.h"

#include "common/Crypto.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using nlohmann::json;
using talvine::server::LoopbackClient;
using talvine::test::BackendProcess;
namespace fs = std::filesystem;

namespace {

std::string findProgram(std::initializer_list<const char*> names) {
    for (const char* n : names)
        for (const char* dir : {"/usr/bin/", "/usr/lib/chromium/", "/usr/local/bin/"})
            if (::access((std::string(dir) + n).c_str(), X_OK) == 0) return std::string(dir) + n;
    return {};
}

unsigned short freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

class WebDriver {
public:
    WebDriver(const std::string& driver, const std::string& browser)
        : profile_(fs::temp_directory_path() / ("talvine-chromium-" + talvine::server::crypto::randomHex(6))) {
        port_ = freePort();
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string portArg = "--port=" + std::to_string(port_);
            ::execl(driver.c_str(), driver.c_str(), portArg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        client_ = std::make_unique<LoopbackClient>("127.0.0.1", port_);
        for (int i = 0; i < 200; ++i) { // the driver needs a moment before it accepts
            try {
                if (client_->request("GET", "/status").status == 200) break;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        json args = {"--headless",
                     "--disable-gpu",
                     "--no-first-run",
                     "--disable-background-networking",
                     "--disable-component-update",
                     "--disable-sync",
                     "--user-data-dir=" + profile_.string()};
        if (::geteuid() == 0) args.push_back("--no-sandbox"); // Chromium refuses to run as root with its sandbox
        json caps = {{"capabilities",
                      {{"alwaysMatch",
                        {{"browserName", "chrome"}, {"goog:chromeOptions", {{"binary", browser}, {"args", args}}}}}}}};
        auto r = call("POST", "/session", caps);
        session_ = r["value"].value("sessionId", "");
    }
    ~WebDriver() {
        if (!session_.empty()) {
            try {
                call("DELETE", "/session/" + session_);
            } catch (...) {
            }
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(profile_, ec);
    }
    bool ready() const { return !session_.empty(); }
    json call(const std::string& method, const std::string& path, const json& body = json::object()) {
        auto r = client_->request(method, path, method == "GET" || method == "DELETE" ? "" : body.dump(),
                                  "application/json; charset=utf-8");
        return json::parse(r.body, nullptr, false);
    }
    void open(const std::string& url) { call("POST", "/session/" + session_ + "/url", {{"url", url}}); }
    std::string element(const std::string& css) {
        auto r = call("POST", "/session/" + session_ + "/element", {{"using", "css selector"}, {"value", css}});
        if (!r.is_object() || !r["value"].is_object()) return {};
        for (auto it = r["value"].begin(); it != r["value"].end(); ++it)
            if (it.key().rfind("element-", 0) == 0) return it->get<std::string>();
        return {};
    }
    std::string text(const std::string& css) {
        std::string e = element(css);
        if (e.empty()) return {};
        auto r = call("GET", "/session/" + session_ + "/element/" + e + "/text");
        return r["value"].is_string() ? r["value"].get<std::string>() : std::string();
    }
    void click(const std::string& css) { call("POST", "/session/" + session_ + "/element/" + element(css) + "/click"); }

private:
    fs::path profile_;
    unsigned short port_ = 0;
    int pid_ = -1;
    std::unique_ptr<LoopbackClient> client_;
    std::string session_;
};

TEST(PaymentPageInChromium, ShowsTheOrderAndPayCreditsTheDeposit) {
    std::string browser = findProgram({"chromium", "chromium-browser"});
    std::string driver = findProgram({"chromedriver"});
    if (browser.empty() || driver.empty()) GTEST_SKIP() << "chromium or chromedriver is not installed";

    BackendProcess b;
    auto a = b.registerUser("9300000001", "pw", "Browser Buyer");
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "150"}}, a.token);
    ASSERT_EQ(order["status"], "OK");
    std::string id = order["data"]["order_id"];

    WebDriver web(driver, browser);
    ASSERT_TRUE(web.ready()) << "chromedriver could not start a headless Chromium";
    // The address the app opens: the base URL, "app_payment.php?order_id=" and the id.
    web.open("http://127.0.0.1:" + std::to_string(b.port()) + "/public/V0.5/app_payment.php?order_id=" + id);
    EXPECT_EQ(web.text("#order-id"), id);
    EXPECT_EQ(web.text("#coins"), "150");
    EXPECT_EQ(web.text("#player"), "Browser Buyer");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 0);
    web.click("#pay");
    std::string status;
    for (int i = 0; i < 100 && status.find("Payment complete") == std::string::npos; ++i) {
        status = web.text("#status");
        if (status.find("Payment complete") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(status.find("Payment complete"), std::string::npos) << status;
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 150);
    // Going back and paying again changes nothing.
    web.open("http://127.0.0.1:" + std::to_string(b.port()) + "/public/V0.5/app_payment.php?order_id=" + id);
    EXPECT_TRUE(web.element("#pay").empty());
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 150);
}

} // namespace
