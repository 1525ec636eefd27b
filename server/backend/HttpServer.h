#pragma once
// The HTTP/1.1 front's listener: accepts on one address up to a number of open connections and hands
// each to an HttpSession (HttpSession.h) on one of the worker threads' loops. Keep-alive; no TLS (run
// behind a proxy).
#include <functional>
#include <memory>
#include <string>

#include "backend/ClientAddress.h"
#include "backend/HttpMessage.h"

namespace talvine::backend {

class HttpServer {
public:
    // Answers one request through Respond, at once or later from any thread.
    using Handler = HttpHandler;
    // maxConnections: open connections at most; more wait in the listen queue until one closes.
    // proxies: the balancers whose X-Forwarded-For names the request's client address.
    HttpServer(const std::string& host, unsigned short port, std::size_t maxBodyBytes, Handler handler,
               std::size_t maxConnections = 1000, TrustedProxies proxies = {});
    ~HttpServer();
    std::size_t openConnections() const;
    // Accepts that failed, and the log lines written about them (at most one a second).
    std::size_t acceptFailures() const;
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
