// Load generator of the arena benchmark (bench/arena/run.sh).
//   talvine-arena-load users --port BACKEND_PORT --data DIR --key-file FILE --count N > USERS
//       registers N players through the backend's API (codes from the outbox), funds each with a video
//       reward, and prints "id token" a line
//   talvine-arena-load run --mode chat|game --rooms R --rounds N --port ARENA_PORT --users USERS --pid PID
//       opens R rooms of two players and runs N rounds in each; the last line is the JSON result
//   talvine-arena-load raw --rooms R --rounds N --port RELAY_PORT --pid PID
//       the same chat rounds against the plain WebSocket relay (no room protocol)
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
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "common/Form.h"
#include "common/LoopbackClient.h"
#include "protocol/messages/MessageRecord.h"
#include "protocol/rooms/RoomFrames.h"
#include "rules/State.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace rooms = talvine::protocol::rooms;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

std::string get(const std::map<std::string, std::string>& o, const std::string& k, const std::string& d = "") {
    auto it = o.find(k);
    return it == o.end() ? d : it->second;
}

// The process's CPU time so far (all its threads), in seconds: in its own code and in the kernel for it.
struct CpuTime {
    double user = 0, system = 0;
    double total() const { return user + system; }
};

CpuTime cpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    auto close = s.rfind(')');
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    const auto tick = double(sysconf(_SC_CLK_TCK));
    return {double(utime) / tick, double(stime) / tick};
}

// ---------------------------------------------------------------- players

struct User {
    std::string id, token;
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
                       login["data"][0]["token"].get<std::string>()};
                action({{"TAG", "VIDEO_REWARD"}, {"user_id", u.id}}, u.token);
                made[static_cast<std::size_t>(i)] = u;
            }
        });
    for (auto& t : pool) t.join();
    for (const auto& u : made)
        if (!u.id.empty()) std::cout << u.id << " " << u.token << "\n";
    return failed ? 1 : 0;
}

// ---------------------------------------------------------------- a room-service client

class Client {
public:
    Client(asio::io_context& io, unsigned short port) : ws_(io) {
        beast::get_lowest_layer(ws_).connect({asio::ip::make_address("127.0.0.1"), port});
        beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true));
        ws_.handshake("127.0.0.1", "/");
        ws_.text(true);
    }
    void raw(const std::string& text) { ws_.write(asio::buffer(text)); }
    std::string readRaw() {
        buffer_.clear();
        ws_.read(buffer_);
        return beast::buffers_to_string(buffer_.data());
    }
    std::uint64_t send(rooms::Request r) {
        r.id = ++ids_;
        raw(rooms::encode(r));
        return r.id;
    }
    // The next frame of the service (numbered ones acknowledged now and then).
    rooms::ServiceFrame next() {
        for (;;) {
            auto f = rooms::decodeServiceFrame(readRaw());
            if (!f) continue;
            if (f->seq && ++unacked_ >= 64) {
                rooms::Request a;
                a.op = std::string(rooms::op::Ack);
                a.seq = f->seq;
                raw(rooms::encode(a));
                unacked_ = 0;
            }
            return *f;
        }
    }
    rooms::ServiceFrame reply(std::uint64_t id) {
        for (;;) {
            auto f = next();
            if (f.isReply() && f.re == id) return f;
        }
    }
    // The next game-server message (or chat line) of the room.
    std::string chat() {
        for (;;) {
            auto f = next();
            if (f.ev == rooms::event::Chat) return f.text;
        }
    }
    std::string waitTag(const std::string& tag) {
        for (;;) {
            auto m = talvine::protocol::messages::TaggedRecord::read(chat());
            if (m && m->tag() == tag) return m->tag();
        }
    }

private:
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::uint64_t ids_ = 0;
    int unacked_ = 0;
};

rooms::Request request(std::string_view op, const std::string& room = {}) {
    rooms::Request r;
    r.op = std::string(op);
    r.room = room;
    return r;
}

std::string gameRequest(const User& u) {
    return R"({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"P)" + u.id + R"(", "PIC":""})";
}

// Both players in a new private room, the game dealt; returns the room id.
std::string openRoom(Client& a, Client& b, const User& ua, const User& ub) {
    rooms::Request c = request(rooms::op::Create);
    c.name = "Match";
    c.owner = "Connect";
    c.maxUsers = 2;
    c.properties = {{"FEE", 10}, {"ROOM_TYPE", 2}};
    c.hasProperties = true;
    auto created = a.reply(a.send(c));
    if (!created.room) throw std::runtime_error("create refused: " + created.error);
    std::string room = created.room->id;
    for (Client* p : {&a, &b}) {
        p->reply(p->send(request(rooms::op::Join, room)));
        p->reply(p->send(request(rooms::op::Subscribe, room)));
    }
    auto chat = [&](Client& p, const std::string& text) {
        rooms::Request r = request(rooms::op::Chat, room);
        r.text = text;
        p.send(r);
    };
    chat(a, gameRequest(ua));
    chat(b, gameRequest(ub));
    a.waitTag("START_DEAL");
    b.waitTag("START_DEAL");
    return room;
}

struct Result {
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<int> errors{0};
};

void chatRooms(Client& a, Client& b, const std::string& room, const User& ua, const User& ub, int rounds,
               std::vector<double>& lat) {
    for (int i = 0; i < rounds; ++i) {
        const bool first = i % 2 == 0;
        Client& from = first ? a : b;
        const User& who = first ? ua : ub;
        rooms::Request r = request(rooms::op::Chat, room);
        r.text = R"({"TAG":"CHAT", "player":"P", "message":"hello )" + std::to_string(i) + R"(", "player_id":")" +
                 who.id + "\"}";
        const auto t0 = Clock::now();
        from.send(r);
        // Game-server messages may come in between (the turn timer): a round ends at the chat line.
        for (Client* p : {&a, &b})
            while (p->chat().find("\"CHAT\"") == std::string::npos) {
            }
        lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
}

void gameRooms(Client& a, Client& b, std::string room, const User& ua, const User& ub, int rounds,
               std::vector<double>& lat, std::mt19937& rng) {
    using talvine::protocol::messages::TaggedRecord;
    talvine::board::State state;
    std::string turn;
    auto nextTurn = [&](Client& c) -> std::string {
        for (;;) {
            auto m = TaggedRecord::read(c.chat());
            if (!m) continue;
            if (m->is("TURN")) return m->text("PLAYER");
            if (m->is("WINNER_PLAYER") || m->is("DRAW_GAME")) return "";
        }
    };
    turn = nextTurn(a);
    nextTurn(b);
    for (int i = 0; i < rounds;) {
        if (turn.empty()) { // the game ended: a new room, a new game
            for (Client* p : {&a, &b}) {
                rooms::Request r = request(rooms::op::Chat, room);
                r.text = R"({"TAG":"LEAVE_GAME"})";
                p->send(r);
            }
            room = openRoom(a, b, ua, ub);
            state = talvine::board::State();
            turn = nextTurn(a);
            nextTurn(b);
            continue;
        }
        Client& mover = turn == ua.id ? a : b;
        std::vector<int> free;
        for (int c = 0; c < 7; ++c)
            if (state.isValidMove(c)) free.push_back(c);
        const int column = free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng)];
        rooms::Request r = request(rooms::op::Chat, room);
        r.text = R"({"TAG":"Move", "VALUE":")" + std::to_string(column) + "\"}";
        const auto t0 = Clock::now();
        mover.send(r);
        for (Client* p : {&a, &b})
            for (;;) {
                auto m = TaggedRecord::read(p->chat());
                if (m && m->is("MOVE_DONE")) break;
            }
        lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        ++i;
        state.makeMove(column, turn == ua.id ? talvine::board::State::X : talvine::board::State::O);
        turn = nextTurn(a);
        nextTurn(b);
    }
}

void rawRooms(Client& a, Client& b, int rounds, std::vector<double>& lat) {
    for (int i = 0; i < rounds; ++i) {
        Client& from = i % 2 == 0 ? a : b;
        const auto t0 = Clock::now();
        from.raw(R"({"TAG":"CHAT", "player":"P", "message":"hello", "player_id":"1"})");
        a.readRaw();
        b.readRaw();
        lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
}

int run(const std::map<std::string, std::string>& o, bool raw) {
    const auto port = static_cast<unsigned short>(std::stoi(get(o, "port")));
    const int roomCount = std::stoi(get(o, "rooms", "1"));
    const int rounds = std::stoi(get(o, "rounds", "1000"));
    const std::string mode = raw ? "raw" : get(o, "mode", "chat");
    const int pid = std::stoi(get(o, "pid"));
    std::vector<User> all;
    if (!raw) {
        std::ifstream in(get(o, "users"));
        for (User u; in >> u.id >> u.token;) all.push_back(u);
        if (all.size() < 2 * static_cast<std::size_t>(roomCount)) {
            std::cerr << "need " << 2 * roomCount << " users, have " << all.size() << "\n";
            return 1;
        }
    }
    Result result;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // The links open one pair at a time, so the relay (which pairs links as they arrive) pairs them alike.
    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<std::unique_ptr<Client>> links;
    for (int r = 0; r < 2 * roomCount; ++r) {
        if (r % 2 == 0) ios.push_back(std::make_unique<asio::io_context>());
        links.push_back(std::make_unique<Client>(*ios.back(), port));
    }
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(roomCount));
    for (int r = 0; r < roomCount; ++r)
        threads.emplace_back([&, r] {
            try {
                Client& a = *links[2 * static_cast<std::size_t>(r)];
                Client& b = *links[2 * static_cast<std::size_t>(r) + 1];
                std::string room;
                User ua, ub;
                if (!raw) {
                    ua = all[2 * static_cast<std::size_t>(r)];
                    ub = all[2 * static_cast<std::size_t>(r) + 1];
                    for (auto [c, u] : {std::pair{&a, &ua}, std::pair{&b, &ub}}) {
                        rooms::Request q = request(rooms::op::Connect);
                        q.user = u->id;
                        q.auth = u->token;
                        if (c->reply(c->send(q)).code != 0) throw std::runtime_error("connect refused");
                    }
                    room = openRoom(a, b, ua, ub);
                }
                std::vector<double> lat;
                lat.reserve(static_cast<std::size_t>(rounds));
                std::mt19937 rng(static_cast<unsigned>(r));
                ++ready;
                while (!go) std::this_thread::yield();
                if (raw)
                    rawRooms(a, b, rounds, lat);
                else if (mode == "game")
                    gameRooms(a, b, room, ua, ub, rounds, lat, rng);
                else
                    chatRooms(a, b, room, ua, ub, rounds, lat);
                std::lock_guard lock(result.mutex);
                result.latencies.insert(result.latencies.end(), lat.begin(), lat.end());
            } catch (const std::exception& e) {
                std::cerr << "room " << r << ": " << e.what() << "\n";
                ++result.errors;
                ++ready;
            }
        });
    while (ready < roomCount) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const CpuTime cpu0 = cpuSeconds(pid);
    const auto t0 = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const CpuTime cpu1 = cpuSeconds(pid);
    const double cpu = cpu1.total() - cpu0.total();
    auto& lat = result.latencies;
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) {
        return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, static_cast<std::size_t>(p * double(lat.size())))];
    };
    // The server's time in the kernel is mostly the loopback: its sends carry each frame through the
    // receiver's TCP stack and wake the receiving thread.
    std::fprintf(stderr,
                 "%s: %zu rounds in %.2f s, %.0f rounds per server CPU-second (user %.2f s, system %.2f s), %d rooms "
                 "failed\n",
                 mode.c_str(), lat.size(), elapsed, cpu > 0 ? double(lat.size()) / cpu : 0.0, cpu1.user - cpu0.user,
                 cpu1.system - cpu0.system, result.errors.load());
    json out = {{"mode", mode},        {"rooms", roomCount},  {"rounds", rounds},   {"elapsed_s", elapsed},
                {"p50_us", pct(0.50)}, {"p99_us", pct(0.99)}, {"server_cpu_s", cpu}};
    std::cout << out.dump() << std::endl;
    return result.errors ? 1 : 0;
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
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "unknown command\n";
    return 2;
}
