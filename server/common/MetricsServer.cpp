/*
 * Answers HTTP requests for /metrics with the registry's current text, on a single thread. The
 * Impl constructor turns HOST:PORT into an endpoint, opens the acceptor, queues the first accept
 * and then starts the thread that runs the io_context. An accepted socket becomes an Exchange,
 * which reads one request and writes one response. Its pending handler holds a shared_ptr to it,
 * so it lives as long as its current read or write, and its constructor and destructor keep the
 * count that the accept handler checks.
 */
#include "common/MetricsServer.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "common/Metrics.h"

namespace talvine::server::metrics {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr int kMaxConnections = 8;
constexpr std::size_t kMaxRequestBytes = std::size_t{8} * 1024;
constexpr auto kTimeLimit = std::chrono::seconds(5);

class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(tcp::socket s, const Registry& registry, std::atomic<int>& open)
        : stream_(std::move(s)), registry_(registry), open_(open) {
        ++open_;
    }
    ~Exchange() { --open_; }
    void start() {
        parser_.header_limit(kMaxRequestBytes);
        parser_.body_limit(kMaxRequestBytes);
        // The deadline is set once and not renewed, so reading the request and writing the answer
        // share the same five seconds.
        stream_.expires_after(kTimeLimit);
        http::async_read(stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // After a failed, oversized or late read the handler lets go of the last reference,
            // which closes the socket without an answer.
            if (!ec) self->answer();
        });
    }

private:
    void answer() {
        const auto& request = parser_.get();
        // A query string is allowed: /metrics?x=1 matches, while /metricsx gets a 404.
        const bool found = request.target() == "/metrics" || request.target().starts_with("/metrics?");
        const bool get = request.method() == http::verb::get || request.method() == http::verb::head;
        response_.version(request.version());
        response_.keep_alive(false);
        if (found && get) {
            response_.result(http::status::ok);
            response_.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
            if (request.method() == http::verb::get) response_.body() = registry_.text();
        } else {
            response_.result(found ? http::status::method_not_allowed : http::status::not_found);
            response_.set(http::field::content_type, "text/plain; charset=utf-8");
            response_.body() = found ? "GET only\n" : "not found: the metrics are at /metrics\n";
        }
        response_.prepare_payload();
        // The write finishes after this method returns, so the response is a member and self keeps
        // it alive until the handler runs.
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    beast::tcp_stream stream_;
    const Registry& registry_;
    std::atomic<int>& open_;
    beast::flat_buffer buffer_;
    http::request_parser<http::string_body> parser_;
    http::response<http::string_body> response_;
};

tcp::endpoint endpointOf(const std::string& hostPort) {
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("the metrics address must be HOST:PORT: " + hostPort);
    std::string host = hostPort.substr(0, colon);
    // "[::1]:9100" splits at its last colon into "[::1]" and "9100", and make_address needs the
    // bare "::1". Host names are not looked up; localhost is the one exception.
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost") host = "127.0.0.1";
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    int port = -1;
    try {
        port = std::stoi(hostPort.substr(colon + 1));
    } catch (const std::exception&) {
    }
    // A port that stoi cannot read or hold is still -1 here, so it fails the same range test as
    // 70000 does.
    if (ec || port < 0 || port > 65535)
        throw std::runtime_error("the metrics address must be an IP address and a port: " + hostPort);
    return {address, static_cast<unsigned short>(port)};
}

} // namespace

struct MetricsServer::Impl {
    Impl(const std::string& hostPort, const Registry& metrics) : registry(metrics), acceptor(io) {
        const tcp::endpoint at = endpointOf(hostPort);
        beast::error_code ec;
        acceptor.open(at.protocol(), ec);
        // A step is skipped once an earlier one has failed, so ec still holds the first failure
        // when it is reported.
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(at, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) throw std::runtime_error("cannot serve the metrics on " + hostPort + ": " + ec.message());
        // The accept must be queued before the thread starts, because run() returns at once when
        // the io_context has no work.
        accept();
        thread = std::thread([this] { io.run(); });
    }
    ~Impl() {
        io.stop();
        if (thread.joinable()) thread.join();
    }
    void accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (ec == asio::error::operation_aborted) return;
            // Past the bound a scrape is refused by closing: the scraper tries again next time.
            if (!ec && open < kMaxConnections) std::make_shared<Exchange>(std::move(s), registry, open)->start();
            accept();
        });
    }

    const Registry& registry;
    asio::io_context io{1};
    tcp::acceptor acceptor;
    std::atomic<int> open{0};
    std::thread thread;
};

MetricsServer::MetricsServer(const std::string& hostPort, const Registry& registry)
    : impl_(std::make_unique<Impl>(hostPort, registry)) {}

MetricsServer::~MetricsServer() = default;

std::string MetricsServer::address() const {
    // Asked of the socket and not taken from hostPort, so that port 0 shows as the port the system
    // picked.
    const auto at = impl_->acceptor.local_endpoint();
    const std::string host = at.address().to_string();
    return (at.address().is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(at.port());
}

} // namespace talvine::server::metrics
