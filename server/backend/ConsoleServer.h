#pragma once
// The console's own listener (Console.h): the HTTP front (HttpServer.h) on an internal address apart
// from the public one, on threads of its own, with small bounds: few connections, small bodies.
#include <memory>
#include <string>
#include <thread>

#include "backend/Console.h"
#include "backend/HttpServer.h"

namespace talvine::backend {

class ConsoleServer {
public:
    // hostPort: "HOST:PORT" (port 0 picks one); throws std::runtime_error when it cannot listen there.
    ConsoleServer(const std::string& hostPort, Console& console);
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;
    // The address it listens on, with the port it got.
    std::string address() const;
    unsigned short port() const { return http_->port(); }

private:
    std::unique_ptr<HttpServer> http_;
    std::thread runner_;
};

} // namespace talvine::backend
