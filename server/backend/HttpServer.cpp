#include "backend/HttpServer.h"

#include "protocol/Actions.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Open connections, shared by the acceptor and every session: a session that ends tells the acceptor,
// which may be waiting for a free place or for free descriptors.
struct Connections {
    std::atomic<std::size_t> open{0};
    std::atomic<bool> running{true};
    std::function<void()> onClosed; // set before the first session, called on the acceptor's strand
    TrustedProxies proxies;         // set before the first session, read only after
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::size_t maxBody, const HttpServer::Handler& handler,
            std::shared_ptr<Connections> connections)
        : stream_(std::move(socket)), maxBody_(maxBody), handler_(handler), connections_(std::move(connections)) {
        ++connections_->open;
    }
    ~Session() {
        beast::error_code ec;
        stream_.socket().close(ec);
        --connections_->open;
        if (connections_->running) connections_->onClosed();
    }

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
        // A body is framed one way only: chunked alone, or a length. Anything else could be read one way
        // here and another way by a proxy in front.
        const auto& h = parser_->get();
        if (h.count(http::field::transfer_encoding) > 0 &&
            (h.count(http::field::transfer_encoding) > 1 ||
             !beast::iequals(h[http::field::transfer_encoding], "chunked") ||
             h.count(http::field::content_length) > 0)) {
            HttpReply r;
            r.status = 400;
            r.body = refusal("The request's Transfer-Encoding is not accepted.");
            write(r, false);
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
        beast::error_code ec2;
        auto peer = stream_.socket().remote_endpoint(ec2);
        if (!ec2) {
            // Several X-Forwarded-For headers are one list, in order (each hop may add its own header).
            std::string forwarded;
            if (connections_->proxies.trusts(peer.address()))
                for (auto range = req.equal_range("X-Forwarded-For"); range.first != range.second; ++range.first) {
                    if (!forwarded.empty()) forwarded += ',';
                    forwarded.append(range.first->value().data(), range.first->value().size());
                }
            in.clientAddress = connections_->proxies.clientAddress(peer.address(), forwarded);
        }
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
    std::shared_ptr<Connections> connections_;
};

} // namespace

struct HttpServer::Impl {
    // One event loop a thread, as a thread per loop with no hand-offs between threads: a connection lives on
    // the loop it was accepted onto. The first loop also runs the acceptor and the signals.
    // (Declared first so they go last: the first loop's pending accept holds a socket of one of them.)
    std::vector<std::unique_ptr<asio::io_context>> loops;
    asio::io_context ioc{1};
    std::size_t nextLoop = 0;
    tcp::acceptor acceptor{ioc};
    std::size_t maxBody = 0;
    std::size_t maxConnections = 0;
    Handler handler;
    std::shared_ptr<Connections> connections = std::make_shared<Connections>();
    // The accept state below is touched only on this strand.
    asio::strand<asio::io_context::executor_type> strand{asio::make_strand(ioc)};
    asio::steady_timer retry{ioc};
    bool atCap = false; // no accept outstanding: every place is taken
    bool backingOff = false;
    std::chrono::milliseconds backoff{0};
    std::chrono::steady_clock::time_point lastReport{};
    std::size_t unreported = 0;
    std::atomic<std::size_t> reports{0};

    void accept() {
        if (!acceptor.is_open()) return;
        if (connections->open >= maxConnections) {
            atCap = true; // the connections wait in the listen queue until a place is free
            return;
        }
        asio::io_context& loop = loops.empty() ? ioc : *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(loop, asio::bind_executor(strand, [this](beast::error_code ec, tcp::socket socket) {
                                  if (ec) return failed(ec);
                                  backoff = std::chrono::milliseconds(0);
                                  beast::error_code ignored;
                                  socket.set_option(tcp::no_delay(true), ignored);
                                  std::make_shared<Session>(std::move(socket), maxBody, handler, connections)->start();
                                  accept();
                              }));
    }

    // Out of descriptors (or another failure): retry after a pause that grows to a second, at once when a
    // connection closes, and report at most once a second.
    void failed(beast::error_code ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(1)) {
            if (unreported > 0)
                spdlog::warn("accept failed: {} ({} more failures since the last report)", ec.message(),
                             std::to_string(unreported));
            else
                spdlog::warn("accept failed: {}", ec.message());
            lastReport = now;
            unreported = 0;
            ++reports;
        } else {
            ++unreported;
        }
        backoff = std::clamp(backoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
        backingOff = true;
        retry.expires_after(backoff);
        retry.async_wait(asio::bind_executor(strand, [this](beast::error_code) {
            backingOff = false;
            accept();
        }));
    }

    void closed() {
        if (atCap) {
            atCap = false;
            accept();
        } else if (backingOff) {
            retry.cancel(); // descriptors may be free now: try again at once
        }
    }
};

HttpServer::HttpServer(const std::string& host, unsigned short port, std::size_t maxBodyBytes, Handler handler,
                       std::size_t maxConnections, TrustedProxies proxies)
    : impl_(std::make_unique<Impl>()) {
    impl_->connections->proxies = std::move(proxies);
    impl_->maxBody = maxBodyBytes;
    impl_->maxConnections = std::max<std::size_t>(1, maxConnections);
    impl_->handler = std::move(handler);
    impl_->connections->onClosed = [impl = impl_.get()] { asio::post(impl->strand, [impl] { impl->closed(); }); };
    tcp::endpoint ep(asio::ip::make_address(host), port);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
}

HttpServer::~HttpServer() {
    // Sessions destroyed with the event loop must not reach for the acceptor any more.
    impl_->connections->running = false;
}

std::size_t HttpServer::openConnections() const {
    return impl_->connections->open;
}

std::size_t HttpServer::acceptFailuresReported() const {
    return impl_->reports;
}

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
    // Every loop runs until stop(), idle or not (at the cap the first one has no accept outstanding).
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    keep.push_back(asio::make_work_guard(impl_->ioc));
    for (std::size_t i = 1; i < threads; ++i) {
        impl_->loops.push_back(std::make_unique<asio::io_context>(1));
        keep.push_back(asio::make_work_guard(*impl_->loops.back()));
    }
    asio::post(impl_->strand, [this] { impl_->accept(); });
    // Ready only now: a stop signal sent as soon as readiness is announced must find its handler.
    if (onReady) onReady();
    std::vector<std::thread> pool;
    for (auto& loop : impl_->loops) pool.emplace_back([&loop] { loop->run(); });
    impl_->ioc.run();
    for (auto& loop : impl_->loops) loop->stop();
    for (auto& t : pool) t.join();
    impl_->connections->running = false;
}

void HttpServer::stop() {
    asio::post(impl_->ioc, [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        impl_->ioc.stop();
    });
}

} // namespace talvine::backend
