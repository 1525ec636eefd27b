#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the client's tests. What it does depends on the path:
//   /echo     200 with the request body
//   /inspect  200 with "<method> <content-type>"
//   /binary   200 with the bytes 0..255
//   /error    500 with "boom"
//   /big      200 with 4096 bytes
//   /close    reads the request and drops the connection
//   /silent   reads the request and never answers
//   /gate     holds every request until gateSize of them have arrived, then echoes each body
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestServer {
public:
    explicit TestServer(std::size_t gateSize = 0) : acceptor_(io_), gateSize_(gateSize) {
        namespace asio = boost::asio;
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    ~TestServer() {
        boost::asio::post(io_, [this] {
            boost::system::error_code ec;
            acceptor_.close(ec);
            for (auto& s : held_) s->socket.close(ec);
            held_.clear();
            io_.stop();
        });
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Blocks until n requests to /silent have been read (bounded, so a broken client fails the test).
    bool waitForSilent(std::size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return silentSeen_ >= n; });
    }

private:
    struct Session {
        explicit Session(boost::asio::ip::tcp::socket s) : socket(std::move(s)) {}
        boost::asio::ip::tcp::socket socket;
        boost::beast::flat_buffer buffer;
        boost::beast::http::request<boost::beast::http::string_body> request;
        boost::beast::http::response<boost::beast::http::string_body> response;
    };
    using SessionPtr = std::shared_ptr<Session>;

    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (ec) return;
            auto s = std::make_shared<Session>(std::move(socket));
            boost::beast::http::async_read(s->socket, s->buffer, s->request,
                [this, s](boost::system::error_code readError, std::size_t) {
                    if (!readError) handle(s);
                });
            accept();
        });
    }

    void reply(const SessionPtr& s, unsigned status, std::string body) {
        namespace http = boost::beast::http;
        s->response.version(11);
        s->response.result(status);
        s->response.set(http::field::content_type, "application/octet-stream");
        s->response.keep_alive(false);
        s->response.body() = std::move(body);
        s->response.prepare_payload();
        http::async_write(s->socket, s->response, [s](boost::system::error_code, std::size_t) {
            boost::system::error_code ignored;
            s->socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        });
    }

    void handle(const SessionPtr& s) {
        const std::string target(s->request.target());
        if (target == "/echo") {
            reply(s, 200, s->request.body());
        } else if (target == "/inspect") {
            reply(s, 200, std::string(s->request.method_string()) + " " +
                std::string(s->request[boost::beast::http::field::content_type]));
        } else if (target == "/binary") {
            std::string bytes;
            for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
            reply(s, 200, bytes);
        } else if (target == "/error") {
            reply(s, 500, "boom");
        } else if (target == "/big") {
            reply(s, 200, std::string(4096, 'x'));
        } else if (target == "/close") {
            boost::system::error_code ignored;
            s->socket.close(ignored);
        } else if (target == "/silent") {
            held_.push_back(s);
            std::lock_guard lock(mutex_);
            ++silentSeen_;
            cv_.notify_all();
        } else if (target == "/gate") {
            gate_.push_back(s);
            if (gate_.size() == gateSize_)
                for (auto& g : gate_) reply(g, 200, g->request.body());
        } else {
            reply(s, 404, "");
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::size_t gateSize_;
    std::vector<SessionPtr> held_, gate_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::size_t silentSeen_ = 0;
};
