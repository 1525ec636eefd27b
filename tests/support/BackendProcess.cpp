/*
 * Runs the backend program as a child process in a temporary folder of its own and speaks to it
 * over loopback HTTP. The constructors write or copy the key files and the configuration, then
 * start the child, which picks free ports and reports them back. Requests go through the client
 * made by start and dropped by stop, so using the service while it is down throws with its log.
 * The account helpers build on the same requests as the app: registering yields the id and token
 * that deposits and games then need. Operator commands run the same program a second time against
 * the same data folder or database.
 */
#include "BackendProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace talvine::test {

namespace fs = std::filesystem;
using nlohmann::json;

static std::string program() {
    return std::string(TALVINE_BIN_DIR) + "/talvine-backend";
}

// A new folder for one service.
static fs::path freshDir() {
    // The process id separates parallel test processes, the random number separates several
    // services within one. The folder itself is made by the constructors.
    std::random_device rd;
    return fs::temp_directory_path() /
           ("talvine-backend-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
}

BackendProcess::BackendProcess(const json& extraConfig) {
    dir_ = freshDir();
    fs::create_directories(dir_ / "data");
    database_ = std::make_unique<TestDatabase>(dataDir() / "talvine.db");
    // These temporary streams close at the end of their statements, so the contents are on disk
    // before start() launches the program that reads them.
    std::ofstream(dir_ / "api.key") << kApiKey << "\n";
    std::ofstream(dir_ / "internal.secret") << kInternalSecret << "\n";
    // The cheapest password hashing the service accepts, and the local payment page.
    json cfg = {{"password_hash", {{"opslimit", 2}, {"memlimit_kib", 19456}}},
                {"http", {{"threads", 4}}},
                {"payment", {{"provider", "local"}}}};
    for (auto it = extraConfig.begin(); it != extraConfig.end(); ++it) {
        // Objects merge one level deep: {"password_hash": {"opslimit": 3}} keeps memlimit_kib at
        // 19456. A value that is not an object on both sides, or an object nested deeper, replaces
        // the old one whole.
        if (cfg.contains(it.key()) && cfg[it.key()].is_object() && it->is_object())
            cfg[it.key()].update(*it);
        else
            cfg[it.key()] = *it;
    }
    // start() passes this path to the program, so it has to be set first.
    configFile_ = dir_ / "config.json";
    std::ofstream(configFile_) << cfg.dump(2);
    start();
}

BackendProcess::BackendProcess(ReplicaOf replica) {
    dir_ = freshDir();
    fs::create_directories(dir_ / "data");
    // Built from the first service's database, not from a file in this data folder, so both
    // services see the same accounts and orders.
    database_ = std::make_unique<TestDatabase>(replica.first.db());
    // copy_file throws when a source is missing. The three .key files copied from the data folder
    // below are not written by the other constructor, so they must already be there when the
    // replica is made.
    for (const char* file : {"api.key", "internal.secret", "config.json"})
        fs::copy_file(replica.first.dir() / file, dir_ / file);
    // Every replica holds the same keys of codes and payment pages.
    for (const char* file : {"otp.key", "page.key", "console.key"})
        fs::copy_file(replica.first.dataDir() / file, dataDir() / file);
    configFile_ = dir_ / "config.json";
    start();
}

BackendProcess::~BackendProcess() {
    // SIGKILL also ends a program still held by pause(), where SIGTERM would wait until it is
    // resumed. The program has to be gone before its folder is removed.
    stop(SIGKILL);
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void BackendProcess::start() {
    std::vector<std::string> args = {program(),
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--data",
                                     dataDir().string(),
                                     "--api-key-file",
                                     (dir_ / "api.key").string(),
                                     "--config",
                                     configFile_.string(),
                                     "--internal-secret-file",
                                     (dir_ / "internal.secret").string(),
                                     "--metrics-listen",
                                     "127.0.0.1:0",
                                     "--console-listen",
                                     "127.0.0.1:0"};
    // Port 0 in the arguments lets the system choose, so parallel tests do not compete for one.
    // The port may differ after a restart, so port() has to be read again.
    port_ = child_.start(withDatabase(std::move(args)));
    // On failure this returns before a client is made, and the first request then throws with the
    // log. Port 0 is the sign of a failed start.
    ASSERT_NE(port_, 0) << "backend did not start: " << log();
    client_ = std::make_unique<server::LoopbackClient>("127.0.0.1", port_);
}

unsigned short BackendProcess::metricsPort() {
    // This listener also asked for port 0, so its real port is known only from the line the
    // program logs.
    return child_.loggedPort("metrics on 127.0.0.1:");
}

unsigned short BackendProcess::consolePort() {
    return child_.loggedPort("console on 127.0.0.1:");
}

std::vector<std::string> BackendProcess::withDatabase(std::vector<std::string> args) const {
    // start() and command() both pass through here, so an operator command works on the database
    // the running service uses. With SQLite nothing is added, as --data already leads to the file.
    if (database_->postgres()) {
        args.emplace_back("--database");
        args.push_back(database_->url());
    }
    return args;
}

void BackendProcess::stop(int signal) {
    // Stopping twice is harmless: the status of the earlier stop is kept for waitExit, which is
    // how the destructor can follow a test's own stop().
    if (!child_.running()) return;
    status_ = child_.stop(signal);
    client_.reset();
}

void BackendProcess::pause() {
    // The client stays in place, because the process and its sockets still exist; a request sent
    // now waits until resume().
    child_.signal(SIGSTOP);
}

void BackendProcess::resume() {
    child_.signal(SIGCONT);
}

int BackendProcess::waitExit() {
    // Does not wait itself: stop() has already collected the status. It is 0 before the first
    // stop.
    return status_;
}

std::string BackendProcess::log() {
    return child_.output();
}

server::LoopbackClient& BackendProcess::client() {
    // A service that did not start fails the test where it is used, not with a crash.
    if (!client_) throw std::runtime_error("the backend is not running: " + log());
    return *client_;
}

server::ClientResponse BackendProcess::post(const std::string& body, const std::string& target) {
    return client().postForm(target, body);
}

server::ClientResponse BackendProcess::get(const std::string& target) {
    return client().request("GET", target);
}

json BackendProcess::action(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& fields,
                            const std::string& token, const std::string& device) {
    auto r = post(appForm(tag, fields, token, device).encode());
    // A refusal of the app protocol also arrives with HTTP 200 and is told apart by the "status"
    // member, as with NOT_OK in registerUser.
    EXPECT_EQ(r.status, 200) << r.body;
    // With exceptions off, a body that is not JSON gives a discarded value, so the check below can
    // print it.
    json j = json::parse(r.body, nullptr, false);
    EXPECT_TRUE(j.is_object()) << r.body;
    return j;
}

json BackendProcess::internal(const std::string& op, const json& body, const std::string& secret) {
    auto r = client().request("POST", "/internal/v1/" + op, body.dump(), "application/json",
                              {{"Authorization", "Bearer " + secret}});
    json j = json::parse(r.body, nullptr, false);
    // No HTTP status is expected here, so a test can provoke a refusal, for instance with another
    // secret, and read the code from http_status.
    if (j.is_object()) j["http_status"] = r.status;
    return j;
}

int BackendProcess::command(const std::vector<std::string>& args, std::string* out) {
    std::string cmd = "'" + program() + "'";
    for (const auto& a : withDatabase(args)) {
        std::string q;
        // Within single quotes the shell leaves all characters alone but the quote itself, which
        // is closed, escaped and reopened: it's becomes 'it'\''s'.
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " '" + q + "'";
    }
    // Error output is merged in, so out holds the program's messages as well as its results.
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    // The output is read to its end first, so a program with much to print cannot block on a full
    // pipe while pclose waits for it. A program ended by a signal gives -1.
    int st = ::pclose(p);
    if (out) *out = text;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string BackendProcess::lastCode(const std::string& mobile) {
    std::ifstream in(dataDir() / "sms-outbox.jsonl");
    std::string line, code;
    // Reads on to the end, so the last matching line wins when a number was sent several codes.
    // Lines that are not JSON objects are passed over; no match gives an empty string.
    while (std::getline(in, line)) {
        json j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("to", "") == mobile) code = j.value("code", "");
    }
    return code;
}

server::Form appForm(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::string& token, const std::string& device) {
    server::Form f;
    f.add("TAG", tag);
    // The caller's fields go between TAG and the envelope, and their order is kept.
    for (const auto& [k, v] : fields) f.add(k, v);
    f.add("key", kApiKey);
    f.add("gameVersion", "1.0");
    f.add("device", device);
    f.add("token", token);
    f.add("fcm", "");
    return f;
}

// Put together by hand because a json object would sort its members by name. Each value still goes
// through dump(), which adds the quotes and escapes: A"b becomes "A\"b".
std::string registrationRecord(const std::string& name, const std::string& mobile, const std::string& password,
                               const std::string& parentCode, const std::string& key) {
    // Member order as the app writes it.
    return "{\"name\":" + json(name).dump() + ",\"mobile\":" + json(mobile).dump() +
           ",\"password\":" + json(password).dump() + ",\"parent_r_code\":" + json(parentCode).dump() +
           ",\"image\":\"Avatar (6)\",\"key\":" + json(key).dump() +
           ",\"gameVersion\":\"1.0\",\"device\":\"device-1\"}";
}

BackendProcess::Account BackendProcess::registerUser(const std::string& mobileIn, const std::string& password,
                                                     const std::string& name, const std::string& parentCode) {
    std::string mobile = mobileIn;
    if (mobile.empty()) {
        std::ostringstream m;
        // The width applies to the counter alone, so the first number is 9000000001, ten digits.
        // The counter belongs to this object: a replica on the same database starts from 1 again,
        // so accounts registered through it need numbers of their own.
        m << "9" << std::setw(9) << std::setfill('0') << ++nextMobile_;
        mobile = m.str();
    }
    Account a;
    a.mobile = mobile;
    a.password = password;
    // NOT_OK means the number is still free; a number used before fails here.
    EXPECT_EQ(action("USER_EXIST", {{"mobile", mobile}})["status"], "NOT_OK");
    auto otp = action("OTP", {{"mobile", mobile},
                              {"type", "SIGN_UP"},
                              {"description", name + " want to sign up"},
                              {"paytm", ""},
                              {"data", registrationRecord(name, mobile, password, parentCode)}});
    EXPECT_EQ(otp["status"], "OK") << otp.dump();
    // The early returns leave id 0 and an empty token, so a caller that goes on has an account
    // that was never logged in.
    if (otp["status"] != "OK") return a;
    // The record comes back from the OTP reply and is handed over unchanged with the code, which
    // is read from the outbox file in place of a text message.
    std::string record = otp["data"][0];
    auto verified = action("VERIFY_OTP", {{"record", record}, {"otp", lastCode(mobile)}});
    EXPECT_EQ(verified["status"], "OK") << verified.dump();
    auto login = action("LOGIN", {{"mobile", mobile}, {"password", password}});
    EXPECT_EQ(login["status"], "OK") << login.dump();
    if (login["status"] != "OK") return a;
    a.id = login["data"][0]["id"];
    a.token = login["data"][0]["token"];
    return a;
}

void BackendProcess::deposit(const Account& a, std::int64_t coins) {
    auto order =
        action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", std::to_string(coins)}}, a.token);
    ASSERT_EQ(order["status"], "OK") << order.dump();
    std::string id = order["data"]["order_id"];
    // The order is made with the account's token, but the payment goes through the page, whose own
    // token pageForm fetches first. Coins are counted as deposited once the answer carries the
    // paid state.
    auto page = post(pageForm(id, "pay"), "/public/V0.5/app_payment.php");
    ASSERT_EQ(page.status, 200);
    ASSERT_NE(page.body.find("data-state=\"paid\""), std::string::npos) << page.body;
}

std::string BackendProcess::pageForm(const std::string& orderId, const std::string& action) {
    auto page = get("/public/V0.5/app_payment.php?order_id=" + orderId);
    const std::string marker = "name=\"token\" value=\"";
    // The marker is 20 characters long. Found at 100, with the closing quote at 123, the value
    // starts at 120 and has 123 - 100 - 20 = 3 characters. Without the marker the form is still
    // built, with an empty token.
    auto at = page.body.find(marker);
    std::string token =
        at == std::string::npos
            ? std::string()
            : page.body.substr(at + marker.size(), page.body.find('"', at + marker.size()) - at - marker.size());
    return "order_id=" + orderId + "&action=" + action + "&token=" + token;
}

void BackendProcess::winCoins(const Account& a, std::int64_t coins) {
    // With the default 10 % commission a two-player pot of 2s pays 1.8s; pick the stake so the prize is exact.
    auto opponent = registerUser("", "opponent pw", "Rival");
    json cfgCommission;
    std::string out;
    // The percentage is asked of the program, so a test that configured another commission still
    // gets an exact prize.
    command({"config", "--data", dataDir().string(), "get", "wallet.commission_percent"}, &out);
    int pct = std::stoi(out);
    // At 10 percent share is 180. A prize of 180 gives 18000 / 180 = 100 as the stake, and the pot
    // of 200 less 10 percent is 180 again. A prize of 100 leaves a remainder and is turned down.
    const std::int64_t share = 2 * static_cast<std::int64_t>(100 - pct);
    ASSERT_EQ((coins * 100) % share, 0) << "pick a prize the commission divides";
    std::int64_t stake = coins * 100 / share;
    // Both players need the stake in their wallets before the game starts.
    deposit(a, stake);
    deposit(opponent, stake);
    // The account id and a counter keep ids apart over repeated wins: account 7 gets g7-1, then
    // g7-2.
    std::string game = "g" + std::to_string(a.id) + "-" + std::to_string(++nextGame_);
    auto s =
        internal("game/start",
                 {{"game_id", game}, {"room_id", "room-" + game}, {"stake", stake}, {"players", {a.id, opponent.id}}});
    ASSERT_EQ(s["status"], "OK") << s.dump();
    auto f = internal("game/finish", {{"game_id", game}, {"result", "win"}, {"winner", a.id}});
    ASSERT_EQ(f["status"], "OK") << f.dump();
    ASSERT_EQ(f["data"]["winning_amount"], coins);
}

json BackendProcess::userInfo(const Account& a) {
    auto r = action("USER_INFO", {{"token", a.token}}, a.token);
    EXPECT_EQ(r["status"], "OK") << r.dump();
    // A reply without a data object gives a null value, after the failed check above has recorded
    // the whole reply.
    return r.contains("data") && r["data"].is_object() ? r["data"]["user"][0] : json();
}

} // namespace talvine::test
