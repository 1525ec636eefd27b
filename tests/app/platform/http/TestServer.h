#pragma once
// The HTTP client's test server. What it does depends on the path:
//   /echo     200 with the request body
//   /inspect  200 with "<method> <content-type>"
//   /binary   200 with the bytes 0..255
//   /error    500 with "boom"
//   /big      200 with 4096 bytes
//   /close    reads the request and drops the connection
//   /silent   reads the request and never answers
//   /gate     holds every request until gateSize of them have arrived, then echoes each body
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "LoopbackServer.h"

class TestServer {
    using Server = talvine::testsupport::LoopbackServer;

public:
    explicit TestServer(std::size_t gateSize = 0) : gateSize_(gateSize), server_([this](auto& e) { handle(e); }) {}

    std::string url(const std::string& path) const { return server_.url(path); }

    // Blocks until n requests to /silent have been read (bounded, so a broken client fails the test).
    bool waitForSilent(std::size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return silentSeen_ >= n; });
    }

private:
    void handle(const Server::ExchangePtr& e) {
        const std::string target = e->target();
        if (target == "/echo") {
            Server::reply(e, 200, e->body());
        } else if (target == "/inspect") {
            Server::reply(e, 200,
                          std::string(e->request.method_string()) + " " +
                              std::string(e->request[boost::beast::http::field::content_type]));
        } else if (target == "/binary") {
            std::string bytes;
            for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
            Server::reply(e, 200, bytes);
        } else if (target == "/error") {
            Server::reply(e, 500, "boom");
        } else if (target == "/big") {
            Server::reply(e, 200, std::string(4096, 'x'));
        } else if (target == "/close") {
            Server::drop(e);
        } else if (target == "/silent") {
            held_.push_back(e);
            std::lock_guard lock(mutex_);
            ++silentSeen_;
            cv_.notify_all();
        } else if (target == "/gate") {
            gate_.push_back(e);
            if (gate_.size() == gateSize_)
                for (auto& g : gate_) Server::reply(g, 200, g->body());
        } else {
            Server::reply(e, 404, "");
        }
    }

    std::size_t gateSize_;
    std::vector<Server::ExchangePtr> held_, gate_; // touched only on the server thread
    std::mutex mutex_;
    std::condition_variable cv_;
    std::size_t silentSeen_ = 0;
    Server server_; // last: it stops (and its thread joins) before the state above goes
};
