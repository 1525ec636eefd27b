#pragma once
// The HTTP/1.1 front's listener: accepts on one address up to a number of open connections and hands
// each to an HttpSession (HttpSession.h) on one of the worker threads' loops. Keep-alive; no TLS (run
// behind a proxy).
#include <functional>
#include <memory>
#include <string>

#include "backend/ClientAddress.h"
#include "backend/HttpMessage.h"
#include "common/ServerClock.h"

namespace talvine::backend {

struct HttpSettings;

// What one client address may hold (the "http" settings fill it; these defaults switch each off).
struct ConnectionLimits {
    std::size_t perAddress = 0; // open connections at once from one client address; 0: no cap
    int ipv6PrefixBits = 128;   // an IPv6 client counts by its prefix of this length (common/AddressKey.h)
    // A connection that sends nothing this long after its accept is closed; 0: only the idle time-out.
    server::Millis firstByteMillis = 0;
    // The clock of that time-out (null: the steady clock); swept a few times a second.
    const server::Clock* clock = nullptr;

    // From the "http" settings (ServiceSettings.h).
    static ConnectionLimits from(const HttpSettings& http, const server::Clock* clock = nullptr);
};

class HttpServer {
public:
    // Answers one request through Respond, at once or later from any thread.
    using Handler = HttpHandler;
    // maxConnections: open connections at most; more wait in the listen queue until one closes.
    // proxies: the balancers whose X-Forwarded-For names the request's client address; their own
    // connections are not held to the per-address cap.
    HttpServer(const std::string& host, unsigned short port, std::size_t maxBodyBytes, Handler handler,
               std::size_t maxConnections = 1000, TrustedProxies proxies = {}, ConnectionLimits limits = {});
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
