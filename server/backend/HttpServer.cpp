#include "backend/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <spdlog/spdlog.h>

#include "backend/HttpSession.h"
#include "backend/ServiceSettings.h"
#include "common/AddressKey.h"

namespace talvine::backend {

namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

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
    std::shared_ptr<HttpConnections> connections = std::make_shared<HttpConnections>();
    // The accept state below is touched only on this strand.
    asio::strand<asio::io_context::executor_type> strand{asio::make_strand(ioc)};
    asio::steady_timer retry{ioc};
    bool atCap = false; // no accept outstanding: every place is taken
    bool backingOff = false;
    std::chrono::milliseconds backoff{0};
    std::chrono::steady_clock::time_point lastReport{};
    std::size_t unreported = 0;
    std::atomic<std::size_t> failures{0};
    std::atomic<std::size_t> reports{0};
    // The first-byte time-out: its clock, and the sweep of the silent sessions.
    server::SteadyClock steady;
    const server::Clock* clock = &steady;
    asio::steady_timer sweepTimer{ioc};
    std::chrono::steady_clock::time_point lastCapReport{};

    // The key the connection counts under ("" for a trusted proxy's); nullopt when its address holds
    // every place it may.
    std::optional<std::string> admit(const tcp::socket& socket) {
        const auto& limits = connections->limits;
        beast::error_code ec;
        const auto peer = socket.remote_endpoint(ec);
        if (ec || limits.perAddress == 0 || connections->proxies.trusts(peer.address())) return std::string();
        std::string key = server::addressKey(peer.address(), limits.ipv6PrefixBits);
        std::lock_guard lock(connections->mutex);
        std::size_t& held = connections->perAddress[key];
        if (held >= limits.perAddress) {
            auto now = std::chrono::steady_clock::now();
            if (now - lastCapReport >= std::chrono::seconds(1)) {
                spdlog::warn("{} holds {} connections, the most one address may: more are closed at once", key,
                             std::to_string(held));
                lastCapReport = now;
            }
            return std::nullopt;
        }
        ++held;
        return key;
    }

    // Closes the sessions that have sent nothing within the first-byte time-out.
    void sweepSilent() {
        const server::Millis limit = connections->limits.firstByteMillis;
        if (limit <= 0 || !acceptor.is_open()) return;
        const server::Millis now = clock->millis();
        std::vector<std::shared_ptr<HttpSession>> due;
        {
            std::lock_guard lock(connections->mutex);
            auto& silent = connections->silent;
            while (!silent.empty() && (silent.front().first + limit <= now || silent.front().second.expired())) {
                if (auto s = silent.front().second.lock()) due.push_back(std::move(s));
                silent.pop_front();
            }
        }
        for (auto& s : due) s->closeIfSilent();
        sweepTimer.expires_after(std::chrono::milliseconds(std::clamp<server::Millis>(limit / 4, 1, 250)));
        sweepTimer.async_wait(asio::bind_executor(strand, [this](beast::error_code ec) {
            if (!ec) sweepSilent();
        }));
    }

    void accept() {
        if (!acceptor.is_open()) return;
        if (connections->open >= maxConnections) {
            atCap = true; // the connections wait in the listen queue until a place is free
            return;
        }
        // The loops take connections in turn, the first one too.
        const std::size_t turn = nextLoop++ % (loops.size() + 1);
        asio::io_context& loop = turn == 0 ? ioc : *loops[turn - 1];
        acceptor.async_accept(loop, asio::bind_executor(strand, [this](beast::error_code ec, tcp::socket socket) {
                                  if (ec) return failed(ec);
                                  backoff = std::chrono::milliseconds(0);
                                  auto key = admit(socket);
                                  if (!key) {
                                      beast::error_code ignored;
                                      socket.close(ignored);
                                      accept();
                                      return;
                                  }
                                  beast::error_code ignored;
                                  socket.set_option(tcp::no_delay(true), ignored);
                                  std::make_shared<HttpSession>(std::move(socket), maxBody, handler, connections,
                                                                std::move(*key))
                                      ->start(clock->millis());
                                  accept();
                              }));
    }

    // Out of descriptors (or another failure): retry after a pause that grows to a second, at once when a
    // connection closes, and report at most once a second.
    void failed(beast::error_code ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        ++failures;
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

ConnectionLimits ConnectionLimits::from(const HttpSettings& http, const server::Clock* clock) {
    return {static_cast<std::size_t>(http.maxConnectionsPerAddress), http.ipv6PrefixLength,
            http.firstByteSeconds * 1000, clock};
}

HttpServer::HttpServer(const std::string& host, unsigned short port, std::size_t maxBodyBytes, Handler handler,
                       std::size_t maxConnections, TrustedProxies proxies, ConnectionLimits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->connections->proxies = std::move(proxies);
    if (limits.clock) impl_->clock = limits.clock;
    impl_->connections->limits = limits;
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

std::size_t HttpServer::acceptFailures() const {
    return impl_->failures;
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
    asio::post(impl_->strand, [this] {
        impl_->accept();
        impl_->sweepSilent();
    });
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
        impl_->sweepTimer.cancel();
        impl_->ioc.stop();
    });
}

} // namespace talvine::backend
