/*
 * Accepts connections and reads one request from each, as asynchronous steps on an io_context that
 * a single thread runs. An Exchange bundles a connection's socket, request and response; pending
 * operations and the test's handler share it, and its socket closes when the last share goes.
 * Because this state has no lock, reply() and drop() belong in the handler or in work passed to
 * run().
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests. Every request read is handed to the test's handler
// on the server's thread, which answers it, drops the connection, or keeps the exchange to answer
// later (or never). Connections still open when the server goes are closed.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility> // first: Boost 1.74's asio/awaitable.hpp uses std::exchange without including it
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace talvine::testsupport {

class LoopbackServer {
public:
    // The buffer and messages live here because asynchronous reads and writes refer to them until
    // they finish. A kept Exchange must not outlive the server, as its socket depends on io_.
    struct Exchange {
        explicit Exchange(boost::asio::ip::tcp::socket s) : socket(std::move(s)) {}
        boost::asio::ip::tcp::socket socket;
        boost::beast::flat_buffer buffer;
        boost::beast::http::request<boost::beast::http::string_body> request;
        boost::beast::http::response<boost::beast::http::string_body> response;

        std::string target() const { return std::string(request.target()); }
        const std::string& body() const { return request.body(); }
    };
    using ExchangePtr = std::shared_ptr<Exchange>;
    using Handler = std::function<void(const ExchangePtr&)>;

    explicit LoopbackServer(Handler handler) : acceptor_(io_), handler_(std::move(handler)) {
        namespace asio = boost::asio;
        // Port 0 lets the system choose a free port, which is read back below once the socket is
        // bound.
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        // Queued before the thread starts, because io_.run() returns at once when it has no work.
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    // The sockets and open_ belong to the server's thread, so the closing is posted there, and
    // join() waits for it.
    ~LoopbackServer() {
        boost::asio::post(io_, [this] {
            boost::system::error_code ec;
            acceptor_.close(ec);
            for (auto& weak : open_)
                if (auto e = weak.lock()) e->socket.close(ec);
            io_.stop();
        });
        thread_.join();
    }

    unsigned short port() const { return port_; }
    // Runs work on the server's thread (where exchanges may be answered).
    void run(std::function<void()> work) { boost::asio::post(io_, std::move(work)); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    static void reply(const ExchangePtr& e, unsigned status, std::string body,
                      const std::string& contentType = "application/octet-stream") {
        namespace http = boost::beast::http;
        e->response.version(11);
        e->response.result(status);
        e->response.set(http::field::content_type, contentType);
        e->response.keep_alive(false);
        e->response.body() = std::move(body);
        // Sets Content-Length from the body, so the body must be in place by now.
        e->response.prepare_payload();
        // The completion holds e, so the response outlives the write even if the test has let go
        // of it.
        http::async_write(e->socket, e->response, [e](boost::system::error_code, std::size_t) {
            boost::system::error_code ignored;
            e->socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        });
    }

    static void drop(const ExchangePtr& e) {
        boost::system::error_code ignored;
        e->socket.close(ignored);
    }

private:
    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            // Closing the acceptor ends up here; without another accept() the chain stops.
            if (ec) return;
            auto e = std::make_shared<Exchange>(std::move(socket));
            open_.push_back(e);
            boost::beast::http::async_read(e->socket, e->buffer, e->request,
                                           [this, e](boost::system::error_code readError, std::size_t) {
                                               if (!readError) handler_(e);
                                           });
            accept();
        });
    }

    // Declared before the acceptor, and so destroyed after it, because the acceptor refers to it.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    Handler handler_;
    unsigned short port_ = 0;
    std::vector<std::weak_ptr<Exchange>> open_; // touched only on the server thread
    std::thread thread_;
};

} // namespace talvine::testsupport
