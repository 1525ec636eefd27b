#pragma once
// A loopback HTTP server that answers every request with the next canned reply (the last one
// repeats) and keeps the bodies it received, so tests see exactly what the app sent.
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"

namespace talvine::testing {

class RecordingServer {
    using Server = testsupport::LoopbackServer;

public:
    explicit RecordingServer(std::vector<std::pair<int, std::string>> replies)
        : replies_(std::move(replies)), server_([this](auto& e) { handle(e); }) {}

    std::string url() const { return server_.url("/public/V0.5/"); }
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

private:
    void handle(const Server::ExchangePtr& e) {
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            index = std::min(bodies_.size(), replies_.size() - 1);
            bodies_.push_back(e->body());
        }
        Server::reply(e, replies_[index].first, replies_[index].second, "application/json");
    }

    std::vector<std::pair<int, std::string>> replies_;
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    Server server_;
};

} // namespace talvine::testing
