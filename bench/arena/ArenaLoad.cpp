// Load generator of the arena benchmark (bench/arena/run.sh).
//   talvine-arena-load users --port BACKEND_PORT --data DIR --key-file FILE --count N > USERS
//       registers N players through the backend's API (codes from the outbox), funds each with a video
//       reward, and prints "id token name" a line
//   talvine-arena-load run --mode chat|game --rooms R --rounds N --port ARENA_PORT --users USERS --pid PID
//       opens R rooms of two players and runs N rounds in each; the last line is the JSON result
//   talvine-arena-load raw --rooms R --rounds N --port RELAY_PORT --pid PID
//       the same chat rounds against the plain WebSocket relay (no room protocol)
//   talvine-arena-load pace --games G --seconds S --port ARENA_PORT --pid PID [--addresses N]
//       G games at a player's pace (users "pace-N" of the backend stand-in), measured for S seconds
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility> // before Boost 1.74's awaitable.hpp, which uses std::exchange without it
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <sched.h>

#include "common/Form.h"
#include "common/LoopbackClient.h"
#include "protocol/messages/MessageRecord.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/rooms/RoomFrames.h"
#include "rules/State.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace rooms = talvine::protocol::rooms;
namespace messages = talvine::protocol::messages;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The default stands in only for an option that was not given. A number option left out without a
// default comes back empty, and std::stoi then throws, which main reports with exit code 1.
std::string get(const std::map<std::string, std::string>& o, const std::string& k, const std::string& d = "") {
    auto it = o.find(k);
    return it == o.end() ? d : it->second;
}

// The process's CPU time so far (all its threads), in seconds: in its own code and in the kernel for it.
struct CpuTime {
    double user = 0, system = 0;
    double total() const { return user + system; }
};

// Reads the process's line in /proc, where fields 14 and 15 are the user and kernel time in clock
// ticks. The process must be running at both readings that run takes.
CpuTime cpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    // The second field is the command name in parentheses, which may itself hold spaces or a ")".
    // Counting from the last ")" avoids both, and skipping ") " makes field 3 the first one read.
    auto close = s.rfind(')');
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    // At 100 ticks a second, 250 ticks become 2.5 seconds.
    const auto tick = double(sysconf(_SC_CLK_TCK));
    return {double(utime) / tick, double(stime) / tick};
}

// ---------------------------------------------------------------- players

struct User {
    std::string id, token, name; // name: the backend's, which the arena shows on the player's lines
};

int users(const std::map<std::string, std::string>& o) {
    const auto port = static_cast<unsigned short>(std::stoi(get(o, "port")));
    std::string key;
    std::ifstream(get(o, "key-file")) >> key;
    const int count = std::stoi(get(o, "count", "2"));
    const std::string outbox = get(o, "data") + "/sms-outbox.jsonl";
    std::vector<User> made(static_cast<std::size_t>(count));
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> pool;
    pool.reserve(8);
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&] {
            talvine::server::LoopbackClient c("127.0.0.1", port);
            for (int i; (i = next++) < count;) {
                const std::string mobile = std::to_string(9100000000LL + i);
                auto action = [&](std::vector<std::pair<std::string, std::string>> fields, const std::string& token) {
                    talvine::server::Form f;
                    for (auto& [k, v] : fields) f.add(k, v);
                    f.add("key", key);
                    f.add("gameVersion", "1.0");
                    f.add("device", "bench-" + mobile);
                    f.add("token", token);
                    f.add("fcm", "");
                    return json::parse(c.postForm("/public/V0.5/", f.encode()).body);
                };
                json record = {{"name", "P" + mobile.substr(6)}, {"mobile", mobile},
                               {"password", "bench pw"},         {"parent_r_code", ""},
                               {"image", "Avatar (3)"},          {"key", key},
                               {"gameVersion", "1.0"},           {"device", "bench-" + mobile}};
                auto otp = action({{"TAG", "OTP"},
                                   {"mobile", mobile},
                                   {"type", "SIGN_UP"},
                                   {"description", ""},
                                   {"paytm", ""},
                                   {"data", record.dump()}},
                                  "");
                std::string code;
                std::ifstream in(outbox);
                for (std::string line; std::getline(in, line);) {
                    auto j = json::parse(line, nullptr, false);
                    if (j.is_object() && j.value("to", "") == mobile) code = j.value("code", "");
                }
                if (otp["status"] != "OK" || code.empty()) {
                    std::cerr << "registration failed: " << otp.dump() << "\n";
                    ++failed;
                    continue;
                }
                action({{"TAG", "VERIFY_OTP"}, {"record", otp["data"][0].get<std::string>()}, {"otp", code}}, "");
                auto login = action({{"TAG", "LOGIN"}, {"mobile", mobile}, {"password", "bench pw"}}, "");
                if (login["status"] != "OK") {
                    std::cerr << "login failed: " << login.dump() << "\n";
                    ++failed;
                    continue;
                }
                User u{std::to_string(login["data"][0]["id"].get<long long>()),
                       login["data"][0]["token"].get<std::string>(), record["name"].get<std::string>()};
                action({{"TAG", "VIDEO_REWARD"}, {"user_id", u.id}}, u.token);
                made[static_cast<std::size_t>(i)] = u;
            }
        });
    for (auto& t : pool) t.join();
    for (const auto& u : made)
        if (!u.id.empty()) std::cout << u.id << " " << u.token << " " << u.name << "\n";
    return failed ? 1 : 0;
}

// ---------------------------------------------------------------- a room-service client

template <class T> using Task = asio::awaitable<T>;
constexpr auto use_awaitable = asio::use_awaitable;

// One link to the service. Its operations are coroutines on the event loop that owns the link; a room's
// two links are driven by one coroutine, one operation at a time, as a client's single thread would.
class Client {
public:
    Client(asio::io_context& io, unsigned short port) : ws_(io) {
        // Connected and upgraded at once, in the order made: the relays pair links as they arrive.
        beast::get_lowest_layer(ws_).connect({asio::ip::make_address("127.0.0.1"), port});
        beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true));
        ws_.handshake("127.0.0.1", "/");
        ws_.text(true);
    }
    // Not yet connected: connect() opens it from a source address of the loopback.
    explicit Client(asio::io_context& io) : ws_(io) {}
    Task<void> connect(unsigned short port, const asio::ip::address& source) {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.open(asio::ip::tcp::v4());
        socket.bind({source, 0});
        co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), port}, use_awaitable);
        socket.set_option(asio::ip::tcp::no_delay(true));
        co_await ws_.async_handshake("127.0.0.1", "/", use_awaitable);
        ws_.text(true);
    }
    Task<void> raw(const std::string& text) { co_await ws_.async_write(asio::buffer(text), use_awaitable); }
    Task<std::string> readRaw() {
        buffer_.clear();
        co_await ws_.async_read(buffer_, use_awaitable);
        co_return beast::buffers_to_string(buffer_.data());
    }
    Task<std::uint64_t> send(rooms::Request r) {
        r.id = ++ids_;
        co_await raw(rooms::encode(r));
        co_return r.id;
    }
    // The next frame of the service (numbered ones acknowledged now and then).
    Task<rooms::ServiceFrame> next() {
        for (;;) {
            auto f = rooms::decodeServiceFrame(co_await readRaw());
            if (!f) continue;
            if (f->seq) lastSeq_ = f->seq;
            if (f->seq && ++unacked_ >= rooms::AckEveryFrames) co_await acknowledge();
            co_return *f;
        }
    }
    // Acknowledges every numbered frame read so far (the app does so within 100 ms of one arriving).
    Task<void> acknowledge() {
        if (!unacked_) co_return;
        rooms::Request a;
        a.op = std::string(rooms::op::Ack);
        a.seq = lastSeq_;
        unacked_ = 0;
        co_await raw(rooms::encode(a));
    }
    Task<rooms::ServiceFrame> reply(std::uint64_t id) {
        for (;;) {
            auto f = co_await next();
            if (f.isReply() && f.re == id) co_return f;
        }
    }
    // The next game-server message (or chat line) of the room.
    Task<std::string> chat() {
        for (;;) {
            auto f = co_await next();
            if (f.ev == rooms::event::Chat) co_return f.text;
        }
    }
    Task<void> waitTag(const std::string& tag) {
        for (;;) {
            auto m = talvine::protocol::messages::TaggedRecord::read(co_await chat());
            if (m && m->tag() == tag) co_return;
        }
    }

private:
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::uint64_t ids_ = 0, lastSeq_ = 0;
    std::uint64_t unacked_ = 0;
};

// The room stays empty for requests that name none, such as Connect and Create.
rooms::Request request(std::string_view op, const std::string& room = {}) {
    rooms::Request r;
    r.op = std::string(op);
    r.room = room;
    return r;
}

// Put together without escaping, so the id must hold no quote or backslash. Id 12 gives the
// display name "P12".
std::string gameRequest(const User& u) {
    return R"({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"P)" + u.id + R"(", "PIC":""})";
}

Task<void> sendChat(Client& p, const std::string& room, std::string text) {
    rooms::Request r = request(rooms::op::Chat, room);
    r.text = std::move(text);
    co_await p.send(r);
}

// Both players in a new private room, the game dealt; returns the room id.
Task<std::string> openRoom(Client& a, Client& b, const User& ua, const User& ub) {
    rooms::Request c = request(rooms::op::Create);
    c.name = "Match";
    c.owner = "Connect";
    c.maxUsers = 2;
    c.properties = {{"FEE", 10}, {"ROOM_TYPE", 2}};
    c.hasProperties = true;
    auto created = co_await a.reply(co_await a.send(c));
    if (!created.room) throw std::runtime_error("create refused: " + created.error);
    std::string room = created.room->id;
    for (Client* p : {&a, &b}) {
        // On a cluster the room reaches the directory a moment after its creator hears of it: a player on
        // another gateway may not find it at once.
        for (int tries = 1;; ++tries) {
            auto joined = co_await p->reply(co_await p->send(request(rooms::op::Join, room)));
            if (joined.code == 0) break;
            if (joined.code != rooms::code::NotFound || tries == 1000)
                throw std::runtime_error("join refused: " + joined.error);
        }
        co_await p->reply(co_await p->send(request(rooms::op::Subscribe, room)));
    }
    co_await sendChat(a, room, gameRequest(ua));
    co_await sendChat(b, room, gameRequest(ub));
    co_await a.waitTag("START_DEAL");
    co_await b.waitTag("START_DEAL");
    co_return room;
}

double microsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

Task<void> chatRounds(Client& a, Client& b, const std::string& room, const User& ua, const User& ub, int rounds,
                      std::vector<double>& lat) {
    for (int i = 0; i < rounds; ++i) {
        const bool first = i % 2 == 0;
        const auto t0 = Clock::now();
        // Written as the app writes a line, under the name the arena shows it by. (Made before the co_await:
        // GCC 12 frees the temporaries of a braced aggregate inside one twice.)
        const User& u = first ? ua : ub;
        std::string line = messages::write(messages::Chat{u.name, "hello " + std::to_string(i), std::stoll(u.id)});
        co_await sendChat(first ? a : b, room, std::move(line));
        // Game-server messages may come in between (the turn timer): a round ends at the chat line.
        for (Client* p : {&a, &b})
            while ((co_await p->chat()).find("\"CHAT\"") == std::string::npos) {
            }
        lat.push_back(microsSince(t0));
    }
}

Task<std::string> nextTurn(Client& c) {
    using talvine::protocol::messages::TaggedRecord;
    for (;;) {
        auto m = TaggedRecord::read(co_await c.chat());
        if (!m) continue;
        if (m->is("TURN")) co_return m->text("PLAYER");
        if (m->is("WINNER_PLAYER") || m->is("DRAW_GAME")) co_return "";
    }
}

Task<void> gameRounds(Client& a, Client& b, std::string room, const User& ua, const User& ub, int rounds,
                      std::vector<double>& lat, std::mt19937& rng) {
    using talvine::protocol::messages::TaggedRecord;
    talvine::board::State state;
    std::string turn = co_await nextTurn(a);
    co_await nextTurn(b);
    for (int i = 0; i < rounds;) {
        if (turn.empty()) { // the game ended: a new room, a new game
            for (Client* p : {&a, &b}) co_await sendChat(*p, room, R"({"TAG":"LEAVE_GAME"})");
            room = co_await openRoom(a, b, ua, ub);
            state = talvine::board::State();
            turn = co_await nextTurn(a);
            co_await nextTurn(b);
            continue;
        }
        Client& mover = turn == ua.id ? a : b;
        std::vector<int> free;
        for (int c = 0; c < 7; ++c)
            if (state.isValidMove(c)) free.push_back(c);
        const int column = free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng)];
        const auto t0 = Clock::now();
        co_await sendChat(mover, room, R"({"TAG":"Move", "VALUE":")" + std::to_string(column) + "\"}");
        for (Client* p : {&a, &b})
            for (;;) {
                auto m = TaggedRecord::read(co_await p->chat());
                if (m && m->is("MOVE_DONE")) break;
            }
        lat.push_back(microsSince(t0));
        ++i;
        state.makeMove(column, turn == ua.id ? talvine::board::State::X : talvine::board::State::O);
        turn = co_await nextTurn(a);
        co_await nextTurn(b);
    }
}

Task<void> rawRounds(Client& a, Client& b, int rounds, std::vector<double>& lat) {
    for (int i = 0; i < rounds; ++i) {
        Client& from = i % 2 == 0 ? a : b;
        const auto t0 = Clock::now();
        co_await from.raw(R"({"TAG":"CHAT", "player":"P", "message":"hello", "player_id":"1"})");
        co_await a.readRaw();
        co_await b.readRaw();
        lat.push_back(microsSince(t0));
    }
}

// A room of the run: its two links, its players and what its rounds measured.
struct Room {
    Client* a = nullptr;
    Client* b = nullptr;
    User ua, ub;
    std::string id;
    std::vector<double> latencies;
    std::mt19937 rng;
    bool failed = false;
};

Task<void> seat(Room& r) {
    for (auto [c, u] : {std::pair{r.a, &r.ua}, std::pair{r.b, &r.ub}}) {
        rooms::Request q = request(rooms::op::Connect);
        q.user = u->id;
        q.auth = u->token;
        if ((co_await c->reply(co_await c->send(q))).code != 0) throw std::runtime_error("connect refused");
    }
    r.id = co_await openRoom(*r.a, *r.b, r.ua, r.ub);
}

// The event loops: one per core the generator may run on (its affinity, so LOAD_CPUS sets it), each
// on one thread, as an event-driven client runs. Each runs what was spawned on it to the end.
class Loops {
public:
    explicit Loops(int count) {
        for (int i = 0; i < count; ++i) loops_.push_back(std::make_unique<asio::io_context>(1));
    }
    static int cores() {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
    }
    std::size_t size() const { return loops_.size(); }
    asio::io_context& operator[](std::size_t i) { return *loops_[i % loops_.size()]; }
    void run() {
        std::vector<std::thread> threads;
        for (auto& io : loops_)
            threads.emplace_back([&io] {
                io->restart();
                io->run();
            });
        for (auto& t : threads) t.join();
    }

private:
    std::vector<std::unique_ptr<asio::io_context>> loops_;
};

// Spawns step(room) for every room on its link's loop; a room whose step throws is marked failed.
template <class Step> void spawnAll(Loops& loops, std::vector<Room>& all, Step step) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        Room& r = all[i];
        if (r.failed) continue;
        asio::co_spawn(loops[i], step(r), [&r, i](const std::exception_ptr& e) {
            if (!e) return;
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                std::cerr << "room " << i << ": " << x.what() << "\n";
            }
            r.failed = true;
        });
    }
}

// A comma-separated list of numbers ("7070" or "7070,7071").
std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::istringstream in(list);
    for (std::string one; std::getline(in, one, ',');) out.push_back(std::stoi(one));
    return out;
}

// The CPU time of several processes (a cluster's nodes) together.
CpuTime cpuSeconds(const std::vector<int>& pids) {
    CpuTime sum{0, 0};
    for (int pid : pids) {
        const CpuTime one = cpuSeconds(pid);
        sum.user += one.user;
        sum.system += one.system;
    }
    return sum;
}

int run(const std::map<std::string, std::string>& o, bool raw) {
    // Ports: a room's two players connect to the first and the second of the list (the same one when it has
    // one: a cluster's two gateways, or one arena); pids: every server process whose CPU time counts.
    const std::vector<int> ports = numbers(get(o, "port"));
    const int roomCount = std::stoi(get(o, "rooms", "1"));
    const int rounds = std::stoi(get(o, "rounds", "1000"));
    const std::string mode = raw ? "raw" : get(o, "mode", "chat");
    const std::vector<int> pid = numbers(get(o, "pid"));
    std::vector<User> users;
    if (!raw) {
        std::ifstream in(get(o, "users"));
        for (User u; in >> u.id >> u.token >> u.name;) users.push_back(u);
        if (users.size() < 2 * static_cast<std::size_t>(roomCount)) {
            std::cerr << "need " << 2 * roomCount << " users, have " << users.size() << "\n";
            return 1;
        }
    }
    Loops loops(std::stoi(get(o, "loops", std::to_string(Loops::cores()))));
    std::vector<std::unique_ptr<Client>> links;
    std::vector<Room> all(static_cast<std::size_t>(roomCount));
    for (std::size_t r = 0; r < all.size(); ++r) {
        links.push_back(std::make_unique<Client>(loops[r], static_cast<unsigned short>(ports.front())));
        links.push_back(std::make_unique<Client>(loops[r], static_cast<unsigned short>(ports.back())));
        all[r].a = links[2 * r].get();
        all[r].b = links[2 * r + 1].get();
        all[r].rng.seed(static_cast<unsigned>(r));
        all[r].latencies.reserve(static_cast<std::size_t>(rounds));
        if (!raw) {
            all[r].ua = users[2 * r];
            all[r].ub = users[2 * r + 1];
        }
    }
    if (!raw) {
        spawnAll(loops, all, [](Room& r) { return seat(r); });
        loops.run();
    }
    const CpuTime cpu0 = cpuSeconds(pid);
    const CpuTime load0 = cpuSeconds(getpid());
    const auto t0 = Clock::now();
    spawnAll(loops, all, [&](Room& r) -> Task<void> {
        if (raw) return rawRounds(*r.a, *r.b, rounds, r.latencies);
        if (mode == "game") return gameRounds(*r.a, *r.b, r.id, r.ua, r.ub, rounds, r.latencies, r.rng);
        return chatRounds(*r.a, *r.b, r.id, r.ua, r.ub, rounds, r.latencies);
    });
    loops.run();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const CpuTime cpu1 = cpuSeconds(pid);
    const CpuTime load1 = cpuSeconds(getpid());
    const double cpu = cpu1.total() - cpu0.total();
    const double loadCpu = load1.total() - load0.total();
    std::vector<double> lat;
    int errors = 0;
    for (const auto& r : all) {
        errors += r.failed ? 1 : 0;
        lat.insert(lat.end(), r.latencies.begin(), r.latencies.end());
    }
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) {
        return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, static_cast<std::size_t>(p * double(lat.size())))];
    };
    const auto perRound = [&](double s) { return lat.empty() ? 0.0 : s * 1e6 / double(lat.size()); };
    // The server's time in the kernel is mostly the loopback: its sends carry each frame through the
    // receiver's TCP stack and wake the receiving loop.
    std::fprintf(stderr,
                 "%s: %zu rounds in %.2f s on %zu loops, %.0f rounds per server CPU-second (user %.2f s, system "
                 "%.2f s); CPU per round: server %.1f us, generator %.1f us; %d rooms failed\n",
                 mode.c_str(), lat.size(), elapsed, loops.size(), cpu > 0 ? double(lat.size()) / cpu : 0.0,
                 cpu1.user - cpu0.user, cpu1.system - cpu0.system, perRound(cpu), perRound(loadCpu), errors);
    json out = {{"mode", mode},          {"rooms", roomCount},  {"rounds", rounds},      {"elapsed_s", elapsed},
                {"p50_us", pct(0.50)},   {"p99_us", pct(0.99)}, {"server_cpu_s", cpu},   {"load_cpu_s", loadCpu},
                {"loops", loops.size()}, {"done", lat.size()},  {"failed_rooms", errors}};
    std::cout << out.dump() << std::endl;
    return errors ? 1 : 0;
}

// ---------------------------------------------------------------- pace: games at a player's speed

// What every game of a pace run shares on its loop (one per loop: a loop is one thread).
struct PaceLoop {
    int seating = 0; // games connecting and opening their room now, bounded so the arena is not flooded
};

struct PaceRun {
    unsigned short port = 0;
    int addresses = 8;
    std::atomic<int> seated{0};
    std::atomic<bool> measuring{false}, stopping{false};
    std::atomic<int> failed{0};
};

// One game after another between two players: a move every 2 to 4 s, a chat line before one move in
// ten, a new room when a game ends. Latencies are kept only while the run is measuring.
Task<void> paceGame(PaceRun& run, PaceLoop& loop, std::size_t index, std::vector<double>& lat) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor);
    auto pause = [&](int ms) -> Task<void> {
        timer.expires_after(std::chrono::milliseconds(ms));
        co_await timer.async_wait(use_awaitable);
    };
    auto& io = static_cast<asio::io_context&>(executor.context());
    Client a(io), b(io);
    const User ua{std::to_string(2 * index + 1), "pace-" + std::to_string(2 * index + 1)};
    const User ub{std::to_string(2 * index + 2), "pace-" + std::to_string(2 * index + 2)};
    while (loop.seating >= 64) co_await pause(5);
    ++loop.seating;
    std::string room;
    try {
        for (auto [c, u, n] : {std::tuple{&a, &ua, 2 * index}, std::tuple{&b, &ub, 2 * index + 1}}) {
            // Spread over several source addresses: one address's ports would not hold every link.
            const auto source = asio::ip::make_address_v4(0x7f000001u + 1u + static_cast<unsigned>(n % run.addresses));
            co_await c->connect(run.port, source);
            rooms::Request q = request(rooms::op::Connect);
            q.user = u->id;
            q.auth = u->token;
            if ((co_await c->reply(co_await c->send(q))).code != 0) throw std::runtime_error("connect refused");
        }
        room = co_await openRoom(a, b, ua, ub);
    } catch (...) {
        --loop.seating;
        throw;
    }
    --loop.seating;
    ++run.seated;
    std::mt19937 rng(static_cast<unsigned>(index));
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    using talvine::protocol::messages::TaggedRecord;
    talvine::board::State state;
    std::string turn = co_await nextTurn(a);
    co_await nextTurn(b);
    while (!run.stopping) {
        if (turn.empty()) {
            for (Client* p : {&a, &b}) co_await sendChat(*p, room, R"({"TAG":"LEAVE_GAME"})");
            room = co_await openRoom(a, b, ua, ub);
            state = talvine::board::State();
            turn = co_await nextTurn(a);
            co_await nextTurn(b);
            continue;
        }
        Client& mover = turn == ua.id ? a : b;
        co_await a.acknowledge();
        co_await b.acknowledge();
        co_await pause(between(2000, 4000));
        if (run.stopping) break;
        if (between(0, 9) == 0) {
            co_await sendChat(mover, room,
                              R"({"TAG":"CHAT", "player":"P", "message":"good luck", "player_id":")" + turn + "\"}");
            for (Client* p : {&a, &b})
                while ((co_await p->chat()).find("\"CHAT\"") == std::string::npos) {
                }
        }
        std::vector<int> free;
        for (int c = 0; c < 7; ++c)
            if (state.isValidMove(c)) free.push_back(c);
        const int column = free[static_cast<std::size_t>(between(0, static_cast<int>(free.size()) - 1))];
        const bool kept = run.measuring;
        const auto t0 = Clock::now();
        co_await sendChat(mover, room, R"({"TAG":"Move", "VALUE":")" + std::to_string(column) + "\"}");
        for (Client* p : {&a, &b})
            for (;;) {
                auto m = TaggedRecord::read(co_await p->chat());
                if (m && m->is("MOVE_DONE")) break;
            }
        if (kept && run.measuring) lat.push_back(microsSince(t0));
        state.makeMove(column, turn == ua.id ? talvine::board::State::X : talvine::board::State::O);
        turn = co_await nextTurn(a);
        co_await nextTurn(b);
    }
}

long long residentKib(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6));
    return 0;
}

int pace(const std::map<std::string, std::string>& o) {
    PaceRun run;
    run.port = static_cast<unsigned short>(std::stoi(get(o, "port")));
    run.addresses = std::max(1, std::stoi(get(o, "addresses", "8")));
    const int games = std::stoi(get(o, "games", "100"));
    const int seconds = std::stoi(get(o, "seconds", "30"));
    const int pid = std::stoi(get(o, "pid"));
    const long long rss0 = residentKib(pid);
    Loops loops(std::stoi(get(o, "loops", std::to_string(Loops::cores()))));
    std::vector<PaceLoop> shared(loops.size());
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(games));
    for (std::size_t g = 0; g < lat.size(); ++g)
        asio::co_spawn(loops[g], paceGame(run, shared[g % shared.size()], g, lat[g]),
                       [&run, g](const std::exception_ptr& e) {
                           if (!e || run.stopping) return;
                           try {
                               std::rethrow_exception(e);
                           } catch (const std::exception& x) {
                               if (run.failed++ < 5) std::cerr << "game " << g << ": " << x.what() << "\n";
                           }
                       });
    std::thread driver([&] { loops.run(); });
    const auto seatStart = Clock::now();
    while (run.seated + run.failed < games) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::fprintf(stderr, "pace: %d games seated in %.1f s (%d failed)\n", run.seated.load(),
                 std::chrono::duration<double>(Clock::now() - seatStart).count(), run.failed.load());
    const CpuTime cpu0 = cpuSeconds(pid);
    const CpuTime load0 = cpuSeconds(getpid());
    run.measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    run.measuring = false;
    const CpuTime cpu1 = cpuSeconds(pid);
    const CpuTime load1 = cpuSeconds(getpid());
    const long long rss = residentKib(pid);
    run.stopping = true;
    // The games end at their next pause; their links close with the loops.
    driver.join();
    std::vector<double> all;
    for (const auto& l : lat) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * double(all.size())))];
    };
    const int links = 2 * run.seated.load();
    // What the links added to the arena's memory, over what it held before the first one.
    const double perLink = links ? double(rss - rss0) / links : 0.0;
    std::fprintf(stderr, "pace: move to MOVE_DONE p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, p99.9 %.2f ms\n",
                 pct(0.5) / 1000, pct(0.9) / 1000, pct(0.99) / 1000, pct(0.999) / 1000);
    std::fprintf(stderr,
                 "pace: %zu moves in %d s, %.1f %% of the arena's core, the generator %.1f %% of its %zu loops' cores, "
                 "%.1f KiB per link\n",
                 all.size(), seconds, 100 * (cpu1.total() - cpu0.total()) / seconds,
                 100 * (load1.total() - load0.total()) / seconds / double(loops.size()), loops.size(), perLink);
    json out = {{"mode", "pace"},
                {"games", run.seated.load()},
                {"seconds", seconds},
                {"links", links},
                {"p50_us", pct(0.50)},
                {"p99_us", pct(0.99)},
                {"server_cpu_s", cpu1.total() - cpu0.total()},
                {"rss_kib", rss},
                {"kib_per_link", perLink}};
    std::cout << out.dump() << std::endl;
    return run.failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: talvine-arena-load users|run|raw --option value ...\n";
        return 2;
    }
    std::map<std::string, std::string> o;
    for (int i = 2; i + 1 < argc; i += 2) o[std::string(argv[i]).substr(2)] = argv[i + 1];
    try {
        const std::string cmd = argv[1];
        if (cmd == "users") return users(o);
        if (cmd == "run") return run(o, false);
        if (cmd == "raw") return run(o, true);
        if (cmd == "pace") return pace(o);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "unknown command\n";
    return 2;
}
