#include "backend/ConsoleServer.h"

#include <stdexcept>

#include "common/ProgramOptions.h"

namespace talvine::backend {

namespace {

constexpr std::size_t kMaxBodyBytes = 16384;
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kThreads = 2;

} // namespace

ConsoleServer::ConsoleServer(const std::string& hostPort, Console& console) {
    const auto at = server::listenAddress(hostPort, "--console-listen");
    http_ = std::make_unique<HttpServer>(
        at.host, at.port, kMaxBodyBytes,
        [&console](const HttpRequest& r, Respond respond) { respond(console.handle(r)); }, kMaxConnections);
    runner_ = std::thread([this] { http_->run(kThreads, false); });
}

ConsoleServer::~ConsoleServer() {
    http_->stop();
    runner_.join();
}

std::string ConsoleServer::address() const {
    const std::string host = http_->host();
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(http_->port());
}

} // namespace talvine::backend
