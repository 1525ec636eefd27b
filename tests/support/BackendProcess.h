#pragma once
// Starts the real talvine-backend on loopback with a fresh data folder, and talks to it like the app does.
// When the tests run on PostgreSQL (TALVINE_TEST_STORE=postgresql) it also gets a fresh database of the
// program's one test server, and its operator commands go to that database.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServerChild.h"
#include "TestDatabase.h"
#include "common/Form.h"
#include "common/LoopbackClient.h"

namespace talvine::test {

inline const std::string kApiKey = "k3ytalvinetestkey0123456789abcdefghijklmnopqrstu"; // 49 characters
inline const std::string kInternalSecret = "arena-shared-secret-for-tests";

class BackendProcess {
public:
    // extraConfig is merged into the test configuration (cheap password hashing).
    explicit BackendProcess(const nlohmann::json& extraConfig = nlohmann::json::object());
    // Another replica of first's service: the same database, configuration file and secrets, a data
    // folder and port of its own (PostgreSQL only; several processes never share a SQLite file).
    struct ReplicaOf {
        const BackendProcess& first;
    };
    explicit BackendProcess(ReplicaOf replica);
    ~BackendProcess();

    void start();
    void stop(int signal = 15); // waits for the exit
    int waitExit();             // exit status of the last stop
    // Holds the program still (what is sent to it waits unanswered) and lets it go on.
    void pause();
    void resume();
    void restart() {
        stop();
        start();
    }
    unsigned short port() const { return port_; }
    // The port of its metrics page (on 127.0.0.1).
    unsigned short metricsPort();
    // The port of its operator console (on 127.0.0.1).
    unsigned short consolePort();
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path dataDir() const { return dir_ / "data"; }
    // The service's database (the SQLite file of the data folder, or the test's PostgreSQL database).
    const TestDatabase& db() const { return *database_; }
    std::string log();

    // One app request: TAG, the caller's fields, then the envelope.
    nlohmann::json action(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& fields,
                          const std::string& token = "", const std::string& device = "device-1");
    server::ClientResponse post(const std::string& body, const std::string& target = "/public/V0.5/");
    server::ClientResponse get(const std::string& target);
    nlohmann::json internal(const std::string& op, const nlohmann::json& body,
                            const std::string& secret = kInternalSecret);
    // Runs the program with arguments (operator commands); returns exit code and fills out with stdout.
    int command(const std::vector<std::string>& args, std::string* out = nullptr);

    // The last code sent to a number, from the outbox.
    std::string lastCode(const std::string& mobile);

    struct Account {
        std::int64_t id = 0;
        std::string token;
        std::string mobile;
        std::string password;
    };
    // USER_EXIST, OTP, VERIFY_OTP with the outbox code, LOGIN.
    Account registerUser(const std::string& mobile, const std::string& password = "secret pw",
                         const std::string& name = "Player", const std::string& parentCode = "");
    // Pays an order through the local payment page.
    void deposit(const Account& a, std::int64_t coins);
    // The payment page's form for Pay or Cancel ("pay", "cancel"), with the token the page carries.
    std::string pageForm(const std::string& orderId, const std::string& action);
    // Makes the account win `coins` in a game against a fresh opponent (withdrawable coins).
    void winCoins(const Account& a, std::int64_t coins);
    nlohmann::json userInfo(const Account& a);

private:
    server::LoopbackClient& client();
    // The program's arguments, and the test's PostgreSQL database when the tests run on one.
    std::vector<std::string> withDatabase(std::vector<std::string> args) const;

    std::unique_ptr<TestDatabase> database_;
    std::filesystem::path dir_;
    std::filesystem::path configFile_;
    ServerChild child_;
    int status_ = 0;
    unsigned short port_ = 0;
    std::unique_ptr<server::LoopbackClient> client_;
    int nextMobile_ = 0;
    int nextGame_ = 0;
};

// An account's id as the form fields carry it.
inline std::string uid(const BackendProcess::Account& a) {
    return std::to_string(a.id);
}

// The form the app sends: TAG, the caller's fields, then the envelope.
server::Form appForm(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::string& token = "", const std::string& device = "device-1");

std::string registrationRecord(const std::string& name, const std::string& mobile, const std::string& password,
                               const std::string& parentCode, const std::string& key = kApiKey);

} // namespace talvine::test
