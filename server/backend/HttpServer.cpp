#include "backend/HttpServer.h"

#include "protocol/Actions.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace talvine::backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The reply body for a request that never reached the handler or broke it.
std::string refusal(const std::string& message) {
    return nlohmann::json{{"status", protocol::status::NotOk}, {"message", message}, {"data", nlohmann::json::array()}}
        .dump();
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::size_t maxBody, const HttpServer::Handler& handler)
        : stream_(std::move(socket)), maxBody_(maxBody), handler_(handler) {}

    void start() { read(); }

private:
    void read() {
        parser_.emplace();
        parser_->body_limit(maxBody_);
        parser_->header_limit(16 * 1024);
        stream_.expires_after(std::chrono::seconds(60));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    // Clients such as libcurl ask before sending a larger body; answer at once instead of letting them wait.
    void onHeader(beast::error_code ec) {
        if (ec) {
            onRead(ec);
            return;
        }
        // Most bodies arrived with their header: parse them from the buffer without another read.
        while (!parser_->is_done() && buffer_.size() > 0) {
            std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                ec = {};
                break;
            }
            if (ec) {
                onRead(ec);
                return;
            }
            if (used == 0) break;
        }
        if (parser_->is_done()) {
            onRead({});
            return;
        }
        auto readBody = [self = shared_from_this()] {
            http::async_read(self->stream_, self->buffer_, *self->parser_,
                             [self](beast::error_code e, std::size_t) { self->onRead(e); });
        };
        if (beast::iequals(parser_->get()[http::field::expect], "100-continue") && !parser_->is_done()) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(stream_, asio::buffer(kContinue),
                              [self = shared_from_this(), readBody](beast::error_code e, std::size_t) {
                                  if (e) {
                                      self->close();
                                      return;
                                  }
                                  readBody();
                              });
            return;
        }
        readBody();
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
            close();
            return;
        }
        if (ec) {
            // Unreadable HTTP: answer once and close, so the client learns what went wrong.
            bool tooBig =
                ec == http::error::body_limit || ec == http::error::header_limit || ec == http::error::buffer_overflow;
            HttpReply r;
            r.status = tooBig ? 413 : 400;
            r.body = refusal(tooBig ? "The request is too large." : "The request is not valid HTTP.");
            write(r, false);
            return;
        }
        auto& req = parser_->get();
        HttpRequest in;
        in.method = std::string(req.method_string());
        in.target = std::string(req.target());
        in.body = std::move(req.body());
        in.contentType = std::string(req[http::field::content_type]);
        in.authorization = std::string(req[http::field::authorization]);
        in.forwardedFor = std::string(req["X-Forwarded-For"]);
        beast::error_code ec2;
        auto peer = stream_.socket().remote_endpoint(ec2);
        if (!ec2) in.clientAddress = peer.address().to_string();
        bool keepAlive = req.keep_alive();
        // A reply given before the handler returns is written at once; a later one comes back to this
        // connection's strand.
        auto self = shared_from_this();
        auto state = std::make_shared<Reply>();
        state->thread = std::this_thread::get_id();
        Respond respond = [self, state, keepAlive](HttpReply out) {
            if (state->answered.exchange(true)) return;
            if (state->inHandler && std::this_thread::get_id() == state->thread) {
                state->now = std::move(out);
                return;
            }
            asio::post(self->stream_.get_executor(),
                       [self, keepAlive, out = std::move(out)] { self->write(out, keepAlive); });
        };
        try {
            handler_(in, respond);
        } catch (const std::exception& e) {
            spdlog::error("handler failed: {}", e.what());
            HttpReply failed;
            failed.status = 500;
            failed.body = refusal("The service had an internal error.");
            respond(std::move(failed));
        }
        state->inHandler = false;
        if (state->now) write(*state->now, keepAlive);
    }

    struct Reply {
        std::atomic<bool> answered{false};
        std::atomic<bool> inHandler{true};
        std::thread::id thread;
        std::optional<HttpReply> now;
    };

    void write(const HttpReply& r, bool keepAlive) {
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(r.status), 11);
        res->set(http::field::server, "talvine-backend");
        res->set(http::field::content_type, r.contentType);
        for (const auto& [k, v] : r.headers) res->set(k, v);
        res->body() = r.body;
        res->keep_alive(keepAlive);
        res->prepare_payload();
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
                              if (ec || !keepAlive) {
                                  self->close();
                                  return;
                              }
                              self->read();
                          });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::size_t maxBody_;
    const HttpServer::Handler& handler_;
};

} // namespace

struct HttpServer::Impl {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::size_t maxBody;
    Handler handler;

    void accept() {
        acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
                spdlog::warn("accept failed: {}", ec.message());
            } else {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(socket), maxBody, handler)->start();
            }
            accept();
        });
    }
};

HttpServer::HttpServer(const std::string& host, unsigned short port, std::size_t maxBodyBytes, Handler handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->maxBody = maxBodyBytes;
    impl_->handler = std::move(handler);
    tcp::endpoint ep(asio::ip::make_address(host), port);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::port() const {
    return impl_->acceptor.local_endpoint().port();
}
std::string HttpServer::host() const {
    return impl_->acceptor.local_endpoint().address().to_string();
}

void HttpServer::run(std::size_t threads, bool handleSignals, const std::function<void()>& onReady) {
    std::optional<asio::signal_set> signals;
    if (handleSignals) {
        signals.emplace(impl_->ioc, SIGINT, SIGTERM);
        signals->async_wait([this](beast::error_code ec, int sig) {
            if (!ec) spdlog::info("signal {} received, shutting down", sig);
            stop();
        });
    }
    impl_->accept();
    // Ready only now: a stop signal sent as soon as readiness is announced must find its handler.
    if (onReady) onReady();
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : pool) t.join();
}

void HttpServer::stop() {
    asio::post(impl_->ioc, [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        impl_->ioc.stop();
    });
}

} // namespace talvine::backend
