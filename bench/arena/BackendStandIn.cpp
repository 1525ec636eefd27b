// The backend the arena's pace benchmark talks to: the three internal operations the arena calls,
// answered at once on one thread with no store behind them, so the run measures the arena alone and
// needs no registered players. A token "pace-N" is user N; every stake is taken and every game settled.
// Usage: talvine-backend-standin PORT   (prints "listening on 127.0.0.1:PORT"; stops on SIGINT or SIGTERM)
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

// The reply's "data" for an operation's body, or null for one this stand-in does not know.
json answer(const std::string& target, const json& body) {
    if (target.ends_with("/token")) {
        const std::string token = body.value("token", "");
        if (!token.starts_with("pace-")) return nullptr;
        const long long id = std::stoll(token.substr(5));
        return {{"id", id}, {"name", "P" + std::to_string(id)}, {"image", ""}, {"rating", 1500}};
    }
    if (target.ends_with("/game/start")) return {{"game_id", body.value("game_id", "")}, {"status", "running"}};
    if (target.ends_with("/game/finish"))
        return {
            {"game_id", body.value("game_id", "")}, {"status", body.value("result", "")}, {"ratings", json::array()}};
    return nullptr;
}

class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    explicit Exchange(tcp::socket s) : stream_(std::move(s)) {}
    void read() {
        request_ = {};
        http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->reply();
        });
    }

private:
    void reply() {
        const json body = json::parse(request_.body(), nullptr, false);
        const json data = body.is_object() ? answer(std::string(request_.target()), body) : json(nullptr);
        response_ = {data.is_null() ? http::status::not_found : http::status::ok, request_.version()};
        response_.set(http::field::content_type, "application/json");
        response_.keep_alive(request_.keep_alive());
        response_.body() = data.is_null() ? R"({"status":"NOT_OK"})" : json{{"status", "OK"}, {"data", data}}.dump();
        response_.prepare_payload();
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec && self->response_.keep_alive()) self->read();
        });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
};

} // namespace

int main(int argc, char** argv) {
    asio::io_context io{1};
    tcp::acceptor acceptor(
        io, {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(argc > 1 ? std::stoi(argv[1]) : 0)});
    std::function<void()> accept = [&] {
        acceptor.async_accept([&](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            s.set_option(tcp::no_delay(true));
            std::make_shared<Exchange>(std::move(s))->read();
            accept();
        });
    };
    accept();
    asio::signal_set stop(io, SIGINT, SIGTERM);
    stop.async_wait([&](beast::error_code, int) { io.stop(); });
    std::printf("listening on 127.0.0.1:%u\n", acceptor.local_endpoint().port());
    std::fflush(stdout);
    io.run();
    return 0;
}
