/*
 * Runs the operator console on an HTTP listener of its own. The constructor opens it and hands its
 * run loop to runner_; each request goes through answer, which turns exceptions into plain 503 or
 * 500 replies. The Console is held by reference and must outlive the server.
 */
#include "backend/ConsoleServer.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "backend/Store.h"
#include "common/ProgramOptions.h"

namespace talvine::backend {

namespace {

constexpr std::size_t kMaxBodyBytes = 16384;
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kThreads = 2;

// The console's reply, or a plain refusal when the store cannot answer or the page failed.
HttpReply answer(Console& console, const HttpRequest& r) {
    auto failed = [](int status, const char* text) {
        HttpReply out;
        out.status = status;
        out.contentType = "text/plain; charset=utf-8";
        out.body = text;
        out.headers.emplace_back("Cache-Control", "no-store");
        return out;
    };
    try {
        return console.handle(r);
    } catch (const StoreUnavailable& e) {
        spdlog::warn("console: {}", e.what());
        return failed(503, "The database cannot answer now. Please try again.\n");
    } catch (const std::exception& e) {
        spdlog::error("console: the page failed: {}", e.what());
        return failed(500, "The console had an internal error. See the backend's log before you repeat the action.\n");
    }
}

} // namespace

ConsoleServer::ConsoleServer(const std::string& hostPort, Console& console) {
    const auto at = server::listenAddress(hostPort, "--console-listen");
    http_ = std::make_unique<HttpServer>(
        at.host, at.port, kMaxBodyBytes,
        [&console](const HttpRequest& r, Respond respond) { respond(answer(console, r)); }, kMaxConnections);
    // Started last, so that a throw above leaves no running thread behind.
    runner_ = std::thread([this] { http_->run(kThreads, false); });
}

ConsoleServer::~ConsoleServer() {
    // stop comes first: join waits for run to return, and a std::thread destroyed while joinable
    // ends the process.
    http_->stop();
    runner_.join();
}

std::string ConsoleServer::address() const {
    const std::string host = http_->host();
    // A colon in the host marks an IPv6 address, bracketed so the port stays distinct: ::1 and
    // 8081 give [::1]:8081.
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(http_->port());
}

} // namespace talvine::backend
