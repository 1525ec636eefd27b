// HTTP load generator: a fixed number of kept-alive connections, each sending one request after the other
// for a bounded time; reports requests per second and the 50th and 99th latency percentiles.
//
//   talvine-backend-load login --port P --data DIR --key-file FILE     prints a login token (registers a user)
//   talvine-backend-load seed --port P --data DIR --key-file FILE --secret-file FILE [--players 40] [--games 200]
//                             registers the login's user and more players, and plays rated games among them
//                             through the internal API (no stakes), so the leaderboard has rows to show;
//                             prints the login's user id
//   talvine-backend-load run --port P --name NAME [--method POST] [--path /public/V0.5/] [--body TEXT]
//                            [--connections 64] [--seconds 10] [--warmup 2] [--threads 4]
//                            [--source-addresses 127.0.0.2-127.0.0.65] [--pid PID,PID...]
//   In --body, "{conn}" stands for the connection's number (0, 1, ...): each connection its own device.
//   --source-addresses: the connections connect from these addresses in turn (bound before connecting;
//   all of 127.0.0.0/8 is loopback on Linux), so that the load looks like players at many addresses.
//   --pid: the server's processes (nginx: its master and workers); their CPU time (user and system, from
//   /proc/PID/stat) over the measured seconds is reported per request.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "common/Form.h"
#include "common/LoopbackClient.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// Reads the arguments as pairs, starting after the command at argv[1]. The first two characters of
// each name are cut off, so "--port 8080" becomes o["port"] = "8080". A last name with no value
// after it is dropped, and a name given twice keeps its later value.
std::map<std::string, std::string> options(int argc, char** argv) {
    std::map<std::string, std::string> o;
    for (int i = 2; i + 1 < argc; i += 2) o[std::string(argv[i]).substr(2)] = argv[i + 1];
    return o;
}

// The default stands in only for an option that was not given; one given with an empty value comes
// back empty.
std::string get(const std::map<std::string, std::string>& o, const std::string& k, const std::string& d = "") {
    auto it = o.find(k);
    return it == o.end() ? d : it->second;
}

// The CPU time the processes have used so far (all their threads), in seconds: in their own code and in
// the kernel for them; NaN when one of them is gone.
struct CpuTime {
    double user = 0, system = 0;
};
CpuTime cpuSeconds(const std::vector<int>& pids) {
    // The kernel counts these times in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    const auto tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    CpuTime total;
    for (int pid : pids) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(in)), {});
        // The second field is the program's name in parentheses, which may itself hold spaces or a
        // ')', so fields are counted from the last ')'. A process that is gone gives an empty text
        // and so no ')'.
        const auto close = s.rfind(')');
        if (close == std::string::npos) return {std::numeric_limits<double>::quiet_NaN(), 0};
        // Skipping ") " leaves field 3, the process state, as the first word; hence the loop below
        // counts from 3 up to utime (14) and stime (15).
        std::istringstream rest(s.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) total.user += static_cast<double>(std::stoll(field)) / tick;
            if (i == 15) total.system += static_cast<double>(std::stoll(field)) / tick;
        }
    }
    return total;
}

// Empty parts are skipped, so "12,,34" gives 12 and 34. An empty text gives an empty list, which
// leaves the CPU figures out of the report.
std::vector<int> pidList(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    for (std::string one; std::getline(in, one, ',');)
        if (!one.empty()) out.push_back(std::stoi(one));
    return out;
}

// What one run's connections have in common. The connections hold it by reference, so it must
// outlive them; latenciesUs is filled only after the threads have been joined.
struct Shared {
    // Set before the first connection starts and only read from then on, so the threads need no
    // lock for them.
    Clock::time_point measureFrom, measureTo;
    std::atomic<bool> stop{false};
    // Counts failures at any moment, warm-up included, unlike the latencies.
    std::atomic<long> errors{0};
    std::mutex m;
    std::vector<double> latenciesUs;
    long measured = 0;
    std::size_t lastBodySize = 0;
};

// One client in a closed loop: start, then send and receive in turn, with the next request leaving
// only after the last reply is whole. A slower server is therefore asked less often. Each pending
// handler holds a shared_ptr to the connection, and only one operation is pending at a time, so
// its members need no lock although several threads run the io_context.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::io_context& ioc, tcp::endpoint ep, std::optional<asio::ip::address> from, std::string request,
               Shared& shared)
        : socket_(ioc), ep_(ep), from_(from), request_(std::move(request)), shared_(shared) {}
    void start() {
        if (from_) {
            beast::error_code ec;
            // A socket must be open before it can be bound. Port 0 lets the kernel pick a free
            // port at that address, and the connect below then uses this same socket.
            socket_.open(ep_.protocol(), ec);
            if (!ec) socket_.bind(tcp::endpoint(*from_, 0), ec);
            if (ec) {
                std::cerr << "cannot connect from " << from_->to_string() << ": " << ec.message() << "\n";
                shared_.errors++;
                return;
            }
        }
        socket_.async_connect(ep_, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                self->shared_.errors++;
                return;
            }
            // Small requests must leave at once; waiting to merge them with later data would show
            // up in the latencies.
            self->socket_.set_option(tcp::no_delay(true));
            self->send();
        });
    }
    const std::vector<double>& latencies() const { return lat_; }

private:
    void send() {
        // Returning without starting an operation ends this connection's loop.
        if (shared_.stop) return;
        started_ = Clock::now();
        // The write reads straight from request_ until it completes, which is why that member is
        // const and the handler keeps the connection alive.
        asio::async_write(socket_, asio::buffer(request_),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) {
                                  self->shared_.errors++;
                                  return;
                              }
                              self->receive();
                          });
    }
    void receive() {
        // Each reply is parsed into an empty message. buffer_ is kept between replies, since it
        // may already hold bytes read past the end of the last one.
        res_ = {};
        http::async_read(socket_, buffer_, res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // Any status but 200 ends this connection for good, as a broken link does; the rest of
            // the run goes on with one connection fewer.
            if (ec || self->res_.result_int() != 200) {
                self->shared_.errors++;
                return;
            }
            auto end = Clock::now();
            // A request counts only if it lies wholly inside the measured time. With a warm-up of
            // 2 s, one sent at 1.9 s and answered at 2.1 s is left out.
            if (self->started_ >= self->shared_.measureFrom && end <= self->shared_.measureTo) {
                self->lat_.push_back(std::chrono::duration<double, std::micro>(end - self->started_).count());
                ++self->count_;
            }
            self->shared_.lastBodySize = self->res_.body().size();
            self->send();
        });
    }

    tcp::socket socket_;
    tcp::endpoint ep_;
    std::optional<asio::ip::address> from_;
    const std::string request_;
    Shared& shared_;
    beast::flat_buffer buffer_;
    http::response<http::string_body> res_;
    Clock::time_point started_;
    // Kept per connection so that recording takes no lock; run() gathers them once the threads
    // have ended.
    std::vector<double> lat_;
    long count_ = 0;
};

// "A" or "A-B" (IPv4, A <= B, at most 65536 addresses): the addresses in order.
std::vector<asio::ip::address> addressRange(const std::string& text) {
    // Without a dash, find gives npos and substr(0, npos) is the whole text, so a single address
    // is both first and last.
    auto dash = text.find('-');
    auto first = asio::ip::make_address_v4(text.substr(0, dash)).to_uint();
    auto last = dash == std::string::npos ? first : asio::ip::make_address_v4(text.substr(dash + 1)).to_uint();
    // The order is tested first because the numbers are unsigned: last - first would wrap to a
    // huge value if last were smaller.
    if (last < first || last - first >= 65536) throw std::runtime_error("--source-addresses: bad range " + text);
    std::vector<asio::ip::address> out;
    for (auto a = first;; ++a) {
        out.emplace_back(asio::ip::address_v4(a));
        if (a == last) break;
    }
    return out;
}

// Opens the connections, lets them run through warm-up and measured time, then merges their
// latencies and prints one line. A missing --port reaches stoi as an empty text, which throws, and
// main reports it.
int run(const std::map<std::string, std::string>& o) {
    unsigned short port = static_cast<unsigned short>(std::stoi(get(o, "port")));
    std::string method = get(o, "method", "POST"), path = get(o, "path", "/public/V0.5/"), body = get(o, "body");
    int connections = std::stoi(get(o, "connections", "64"));
    double seconds = std::stod(get(o, "seconds", "10")), warmup = std::stod(get(o, "warmup", "2"));
    int threads = std::stoi(get(o, "threads", "4"));
    std::vector<asio::ip::address> sources;
    if (auto it = o.find("source-addresses"); it != o.end()) sources = addressRange(it->second);
    const std::vector<int> serverPids = pidList(get(o, "pid"));
    // Builds a connection's whole request as text once, so that nothing is formatted while the
    // load runs.
    auto requestOf = [&](int conn) {
        std::string b = body;
        // The search goes on from the replaced spot, which now holds only digits and cannot match
        // again. Content-Length is taken afterwards from b, since the size changes: for connection
        // 10, six characters become two.
        for (auto at = b.find("{conn}"); at != std::string::npos; at = b.find("{conn}", at))
            b.replace(at, 6, std::to_string(conn));
        std::ostringstream req;
        req << method << " " << path << " HTTP/1.1\r\nHost: 127.0.0.1:" << port << "\r\n";
        if (method == "POST")
            req << "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " << b.size() << "\r\n";
        req << "\r\n" << b;
        return req.str();
    };

    Shared shared;
    auto now = Clock::now();
    // The clock starts before the connections are opened, so the time they take to connect comes
    // out of the warm-up.
    shared.measureFrom = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmup));
    shared.measureTo =
        shared.measureFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    asio::io_context ioc;
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    std::vector<std::shared_ptr<Connection>> conns;
    for (int i = 0; i < connections; ++i) {
        std::optional<asio::ip::address> from;
        // Addresses are dealt out in turn: with 64 of them, connection 64 gets the first one
        // again.
        if (!sources.empty()) from = sources[static_cast<std::size_t>(i) % sources.size()];
        conns.push_back(std::make_shared<Connection>(ioc, ep, from, requestOf(i), shared));
        conns.back()->start();
    }
    // The server's CPU time is read when the measured seconds begin and end.
    CpuTime cpuFrom, cpuTo;
    asio::steady_timer begin(ioc, shared.measureFrom);
    begin.async_wait([&](beast::error_code) { cpuFrom = cpuSeconds(serverPids); });
    // This timer also keeps the io_context busy until the end, so a run lasts its full time even
    // if all connections fail early.
    asio::steady_timer timer(ioc, shared.measureTo);
    timer.async_wait([&](beast::error_code) {
        cpuTo = cpuSeconds(serverPids);
        shared.stop = true;
        // Requests still in flight are dropped without their handlers running, so they count
        // neither as measured nor as errors.
        ioc.stop();
    });
    std::vector<std::thread> pool;
    // Starts at 1 because the main thread runs the io_context too: --threads 4 adds three.
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
    ioc.run();
    for (auto& t : pool) t.join();
    auto& lat = shared.latenciesUs;
    // Reading the connections' own lists is sound only here, after every thread has been joined.
    for (const auto& c : conns) lat.insert(lat.end(), c->latencies().begin(), c->latencies().end());
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) {
        // Takes the sample at position p * size of the sorted list: of 200 samples, p50 is index
        // 100 and p99 index 198. The min keeps the index inside the list.
        return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, static_cast<std::size_t>(p * lat.size()))];
    };
    char cpu[96] = "";
    // Without measured requests there is nothing to divide by, so the text stays empty. As an
    // example, 3 s of user time over 100000 requests is 30 us each.
    if (!serverPids.empty() && !lat.empty()) {
        const double n = static_cast<double>(lat.size()), user = (cpuTo.user - cpuFrom.user) * 1e6 / n,
                     system = (cpuTo.system - cpuFrom.system) * 1e6 / n;
        std::snprintf(cpu, sizeof cpu, "   server CPU %.2f us/request (user %.2f, system %.2f)", user + system, user,
                      system);
    }
    // The rate divides by the configured seconds, not by a measured span, and failed requests are
    // not in it.
    std::printf("%-44s %10.0f req/s   p50 %8.0f us   p99 %8.0f us   (%ld requests, %ld errors, reply %zu bytes)%s\n",
                get(o, "name", path).c_str(), static_cast<double>(lat.size()) / seconds, pct(0.50), pct(0.99),
                static_cast<long>(lat.size()), shared.errors.load(), shared.lastBodySize, cpu);
    return 0;
}

// Registers the number (once) and logs in: the reply's user record, {"id", "token", ...}.
json account(const std::map<std::string, std::string>& o, const std::string& mobile) {
    unsigned short port = static_cast<unsigned short>(std::stoi(get(o, "port")));
    std::string key;
    // Reads one word, so a line end after the key in the file does no harm.
    std::ifstream(get(o, "key-file")) >> key;
    talvine::server::LoopbackClient c("127.0.0.1", port);
    // Posts one form with the fields that go with each action here added after the caller's own,
    // and returns the parsed reply.
    auto action = [&](std::vector<std::pair<std::string, std::string>> fields) {
        talvine::server::Form f;
        for (auto& [k, v] : fields) f.add(k, v);
        f.add("key", key);
        f.add("gameVersion", "1.0");
        f.add("device", "bench");
        f.add("token", "");
        f.add("fcm", "");
        return json::parse(c.postForm("/public/V0.5/", f.encode()).body);
    };
    json record = {{"name", "Bench"},       {"mobile", mobile}, {"password", "bench pw"}, {"parent_r_code", ""},
                   {"image", "Avatar (6)"}, {"key", key},       {"gameVersion", "1.0"},   {"device", "bench"}};
    // Only a number the server does not know goes through sign-up; a known one goes straight to
    // the login, so the commands can be repeated on the same data.
    if (action({{"TAG", "USER_EXIST"}, {"mobile", mobile}})["status"] == "NOT_OK") {
        auto otp = action({{"TAG", "OTP"},
                           {"mobile", mobile},
                           {"type", "SIGN_UP"},
                           {"description", ""},
                           {"paytm", ""},
                           {"data", record.dump()}});
        // The sign-up code is read from the outbox file under --data, which must therefore be the
        // server's own directory. The loop keeps the code of the last line, so no other sign-up
        // may write there in between.
        std::ifstream in(get(o, "data") + "/sms-outbox.jsonl");
        std::string line, code;
        while (std::getline(in, line)) code = json::parse(line).value("code", "");
        // The OTP reply's first data item names the record that the code belongs to.
        action({{"TAG", "VERIFY_OTP"}, {"record", otp["data"][0].get<std::string>()}, {"otp", code}});
    }
    auto r = action({{"TAG", "LOGIN"}, {"mobile", mobile}, {"password", "bench pw"}});
    if (r["status"] != "OK") throw std::runtime_error("login failed: " + r.dump());
    return r["data"][0];
}

int login(const std::map<std::string, std::string>& o) {
    // Only the token goes to standard output, so that a script can capture it.
    std::cout << account(o, get(o, "mobile", "9876500001"))["token"].get<std::string>() << "\n";
    return 0;
}

int seed(const std::map<std::string, std::string>& o) {
    const int players = std::stoi(get(o, "players", "40")), games = std::stoi(get(o, "games", "200"));
    std::string secret;
    std::ifstream(get(o, "secret-file")) >> secret;
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<std::size_t>(std::max(0, players)));
    // Numbers run on from login's default one: i = 0 gives 9876500001, the same user, and i = 2
    // gives 9876500003.
    for (int i = 0; i < players; ++i) ids.push_back(account(o, std::to_string(9876500001LL + i))["id"]);
    talvine::server::LoopbackClient c("127.0.0.1", static_cast<unsigned short>(std::stoi(get(o, "port"))));
    // Posts one internal operation with the secret as bearer token. Parsing does not throw, so a
    // reply that is not JSON ends in the same error as a refusal, and the first failure stops the
    // seeding.
    auto internal = [&](const std::string& op, const json& body) {
        auto r = json::parse(c.request("POST", "/internal/v1/" + op, body.dump(), "application/json",
                                       {{"Authorization", "Bearer " + secret}})
                                 .body,
                             nullptr, false);
        if (r.is_discarded() || r.value("status", "") != "OK") throw std::runtime_error(op + " failed: " + r.dump());
    };
    // A fixed sequence of pairings and winners, the same every run.
    std::uint64_t x = 88172645463325252ULL;
    // A xorshift generator; its state must not start at zero, since shifts and XORs of zero stay
    // zero.
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int g = 0; g < games; ++g) {
        const auto n = static_cast<std::uint64_t>(ids.size());
        const std::int64_t a = ids[next() % n];
        std::int64_t b = ids[next() % n];
        // A player drawn twice is paired with the next one in the list, wrapping at the end: of 40
        // players, index 39 meets index 0. Two different players need at least two ids.
        if (a == b) b = ids[(static_cast<std::uint64_t>(std::find(ids.begin(), ids.end(), a) - ids.begin()) + 1) % n];
        const std::string id = "bench-" + std::to_string(g);
        internal("game/start", {{"game_id", id}, {"room_id", "bench"}, {"stake", 0}, {"players", {a, b}}});
        // The lowest bit of one more draw picks the winner. Each game thus uses three draws, in a
        // fixed order.
        internal("game/finish", {{"game_id", id}, {"result", "win"}, {"winner", next() % 2 ? a : b}});
    }
    // The summary goes to standard error, leaving the user id alone on standard output.
    std::cerr << players << " players, " << games << " rated games\n";
    std::cout << ids.front() << "\n"; // the login's user
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: talvine-backend-load login|seed|run --option value ...\n";
        return 2;
    }
    std::string cmd = argv[1];
    auto o = options(argc, argv);
    // Failures inside a command, bad numbers in options included, end here with exit code 1; a
    // missing or unknown command gives 2.
    try {
        if (cmd == "login") return login(o);
        if (cmd == "seed") return seed(o);
        if (cmd == "run") return run(o);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "unknown command\n";
    return 2;
}
