#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for advert downloads. What it does depends on the path:
//   /ad/N      200 with the bytes of assets/images/advert-N.png
//   /notimage  200 with a text that is no picture
//   /close     reads the request and drops the connection
//   anything else: 404
// It counts the requests it has read.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

class AdServer {
public:
    AdServer() : acceptor_(io_) {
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

    ~AdServer() {
        boost::asio::post(io_, [this] {
            boost::system::error_code ec;
            acceptor_.close(ec);
            io_.stop();
        });
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_.load(); }

    static std::string advertBytes(int n) {
        std::ifstream in(std::string(TALVINE_SOURCE_DIR) + "/assets/images/advert-" + std::to_string(n) + ".png",
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
        s->response.set(http::field::content_type, "image/png");
        s->response.keep_alive(false);
        s->response.body() = std::move(body);
        s->response.prepare_payload();
        http::async_write(s->socket, s->response, [s](boost::system::error_code, std::size_t) {
            boost::system::error_code ignored;
            s->socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        });
    }

    void handle(const SessionPtr& s) {
        ++requests_;
        const std::string target(s->request.target());
        if (target.rfind("/ad/", 0) == 0) {
            std::string bytes = advertBytes(std::atoi(target.c_str() + 4));
            if (bytes.empty()) reply(s, 404, "");
            else reply(s, 200, std::move(bytes));
        } else if (target == "/notimage") {
            reply(s, 200, "<html>not a picture</html>");
        } else if (target == "/close") {
            boost::system::error_code ignored;
            s->socket.close(ignored);
        } else {
            reply(s, 404, "");
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_{0};
};
