/*
 * Runs the service, its store and its HTTP front inside the test process, so that a request
 * travels from a loopback client through HttpServer to Service::handle and back. Tests step time
 * through the public clock, read codes from the public sms and look at stored rows through db().
 * The constructor writes the merged settings to a fresh folder before it builds the parts that
 * read them. The destructor stops the front before the service and deletes the folder last. The
 * action helpers build on client(), which keeps one connection for each source address.
 */
#pragma once
// The real service in this process on a hand-advanced clock, behind the real HTTP front on loopback:
// for limits and expiries that a test must step through without sleeping.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "BackendProcess.h"
#include "TestStore.h"
#include "backend/Defaults.h"
#include "backend/HttpServer.h"
#include "backend/Service.h"
#include "backend/ServiceSettings.h"
#include "backend/Sms.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/ServerClock.h"

namespace talvine::test {

// The text-message gateway cannot run here: this sender keeps the messages the service hands over.
class KeptMessages final : public backend::SmsSender {
public:
    // The message is kept even when up is false, so a test can make sending fail and still see
    // what was handed over. The lock is needed because the HTTP front runs beside the test's
    // thread.
    bool send(const backend::TextMessage& m) override {
        std::lock_guard lock(mutex);
        sent.push_back(m);
        return up;
    }
    // Searches from the newest message back, so after two codes to one number the later one is
    // returned. Gives an empty string when nothing was sent to that number.
    std::string lastCodeFor(const std::string& mobile) {
        std::lock_guard lock(mutex);
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->to == mobile) return it->code;
        return {};
    }
    std::mutex mutex;
    std::vector<backend::TextMessage> sent;
    bool up = true;
};

class LiveService {
public:
    // postgresVia: the port of a relay the store reaches its PostgreSQL server through (0: none).
    explicit LiveService(const nlohmann::json& config = nlohmann::json::object(), bool onLoopback = true,
                         unsigned short postgresVia = 0)
        : dir_(std::filesystem::temp_directory_path() / ("talvine-live-" + server::crypto::randomHex(6))) {
        std::filesystem::create_directories(dir_);
        nlohmann::json cfg = {{"password_hash", {{"opslimit", 2}, {"memlimit_kib", 19456}}},
                              {"payment", {{"provider", "local"}}}};
        // The test's settings go over the defaults above: one that gives only workers and
        // max_waiting under password_hash still has opslimit 2 and memlimit_kib 19456.
        server::ConfigStore::deepMerge(cfg, config);
        // Must come before the ConfigStore, which is given this path. The temporary stream closes
        // at the end of the statement, so the file is complete by then.
        std::ofstream(dir_ / "config.json") << cfg.dump();
        config_ = std::make_unique<server::ConfigStore>(backend::defaultConfig(), "", (dir_ / "config.json").string());
        store_ = std::make_unique<TestStore>(dir_, 4, postgresVia);
        service_ = std::make_unique<backend::Service>(**store_, *config_, sms, clock,
                                                      backend::ServiceSecrets{kApiKey, kInternalSecret, "pepper", ""},
                                                      onLoopback);
        // Port 0 lets the system pick a free port, which port() then reports. The proxies and
        // connection limits come from the local cfg, so later changes through config() do not
        // reach them.
        http_ = std::make_unique<backend::HttpServer>(
            "127.0.0.1", 0, 16384,
            [this](const backend::HttpRequest& r, backend::Respond respond) {
                service_->handle(r, std::move(respond));
            },
            1000, backend::TrustedProxies::fromConfig(cfg),
            backend::ConnectionLimits::from(backend::HttpSettings::from(cfg), &clock));
        // run holds its thread until stop() is called, so it gets one of its own and the
        // constructor can return.
        runner_ = std::thread([this] { http_->run(4, false); });
    }
    ~LiveService() {
        // The order matters: stop() lets run return, and the join ensures that the thread no
        // longer uses http_ before it is reset. The service goes before the store it works on. A
        // std::thread destroyed while still joinable would end the process.
        http_->stop();
        runner_.join();
        service_->stop();
        clients_.clear();
        http_.reset();
        service_.reset();
        store_.reset();
        // With an error code, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    unsigned short port() const { return http_->port(); }
    std::size_t openConnections() const { return http_->openConnections(); }
    server::ConfigStore& config() { return *config_; }
    const std::filesystem::path& dir() const { return dir_; }
    const TestDatabase& db() const { return store_->db(); }
    backend::Store& store() { return **store_; }

    // A client connecting from `from` (an address of 127.0.0.0/8), one kept-alive connection each.
    server::LoopbackClient& client(const std::string& from = "127.0.0.1") {
        // The lookup inserts an empty pointer for a new address, filled just below. The map has no
        // lock, so tests that send from several threads use their own LoopbackClient objects.
        auto& c = clients_[from];
        if (!c) c = std::make_unique<server::LoopbackClient>("127.0.0.1", port(), from);
        return *c;
    }
    // forwardedFor: an X-Forwarded-For header to send ("" sends none).
    nlohmann::json action(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& fields,
                          const std::string& token = "", const std::string& device = "device-1",
                          const std::string& from = "127.0.0.1", const std::string& forwardedFor = "") {
        std::vector<std::pair<std::string, std::string>> headers;
        if (!forwardedFor.empty()) headers.emplace_back("X-Forwarded-For", forwardedFor);
        auto r = client(from).request("POST", "/public/V0.5/", appForm(tag, fields, token, device).encode(),
                                      "application/x-www-form-urlencoded", headers);
        // With exceptions off, a body that is not JSON gives a discarded value instead of
        // throwing.
        return nlohmann::json::parse(r.body, nullptr, false);
    }
    // Registers a number (code from the kept messages) and logs in; the login token.
    std::string registerAndLogin(const std::string& mobile, const std::string& password = "pw") {
        auto otp = action("OTP", {{"mobile", mobile},
                                  {"type", "SIGN_UP"},
                                  {"description", ""},
                                  {"paytm", ""},
                                  {"data", registrationRecord("N", mobile, password, "")}});
        if (otp["status"] != "OK") return {};
        // The reply is not looked at: if the code is refused, the login below fails and the caller
        // gets an empty token.
        action("VERIFY_OTP", {{"record", otp["data"][0]}, {"otp", sms.lastCodeFor(mobile)}});
        auto login = action("LOGIN", {{"mobile", mobile}, {"password", password}});
        return login["status"] == "OK" ? login["data"][0]["token"].get<std::string>() : std::string();
    }

    // The clock and the messages are declared before the service that uses them, so they outlive
    // it.
    server::ManualClock clock;
    KeptMessages sms;

private:
    std::filesystem::path dir_;
    std::unique_ptr<server::ConfigStore> config_;
    std::unique_ptr<TestStore> store_;
    std::unique_ptr<backend::Service> service_;
    std::unique_ptr<backend::HttpServer> http_;
    std::thread runner_;
    std::map<std::string, std::unique_ptr<server::LoopbackClient>> clients_;
};

} // namespace talvine::test
