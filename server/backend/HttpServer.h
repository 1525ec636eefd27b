#pragma once
// The HTTP/1.1 front: accepts on one address, reads each request with a body limit, hands it to a
// handler on one of the worker threads and writes the reply. Keep-alive; no TLS (run behind a proxy).
#include "backend/ClientAddress.h"
#include "backend/HttpMessage.h"

#include <functional>
#include <memory>
#include <string>

namespace talvine::backend {

class HttpServer {
public:
    // Answers one request through Respond, at once or later from any thread.
    using Handler = std::function<void(const HttpRequest&, Respond)>;
    // maxConnections: open connections at most; more wait in the listen queue until one closes.
    // proxies: the balancers whose X-Forwarded-For names the request's client address.
    HttpServer(const std::string& host, unsigned short port, std::size_t maxBodyBytes, Handler handler,
               std::size_t maxConnections = 1000, TrustedProxies proxies = {});
    ~HttpServer();
    std::size_t openConnections() const;
    // Log lines written about failed accepts (at most one a second).
    std::size_t acceptFailuresReported() const;

    unsigned short port() const;
    std::string host() const;
    // Runs the event loop on `threads` threads until stop() or SIGINT/SIGTERM (when handleSignals).
    void run(std::size_t threads, bool handleSignals, const std::function<void()>& onReady = {});
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace talvine::backend
