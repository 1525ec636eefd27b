#pragma once
// A loopback TCP relay between one app and the arena that a test can cut: cut() closes every link going
// through and turns away new ones (the app sees its network gone: the link drops and its reconnects fail)
// until resume(). It runs on a thread of its own.
#include <atomic>
#include <memory>
#include <thread>

namespace talvine::e2e {

class LinkProxy {
public:
    LinkProxy();
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    unsigned short port() const { return port_; }
    // Where the links go (the arena's port); links accepted before it is set are turned away.
    void setTarget(unsigned short port) { target_ = port; }
    void cut();
    void resume();
    // Links relayed so far (each connection that reached the target).
    int relayed() const { return relayed_; }

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
    unsigned short port_ = 0;
    std::atomic<unsigned short> target_{0};
    std::atomic<int> relayed_{0};
};

} // namespace talvine::e2e
