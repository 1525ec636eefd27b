#pragma once
// A TCP relay on loopback in front of a PostgreSQL server that breaks one link at a COMMIT: the link of
// the first transaction that sends a statement holding a marker (a table's name) breaks when that
// transaction commits, before the COMMIT reaches the server or after the server has committed and
// before its answer reaches the client. Every other link is relayed as it is.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvine::test {

class PostgresRelay {
public:
    explicit PostgresRelay(unsigned short serverPort);
    ~PostgresRelay();
    PostgresRelay(const PostgresRelay&) = delete;
    PostgresRelay& operator=(const PostgresRelay&) = delete;

    unsigned short port() const { return port_; }

    enum class Cut {
        BeforeCommit, // the COMMIT never arrives: the server rolls back
        AfterCommit,  // the server commits, the client never hears it
    };
    // Arms one cut, at the COMMIT of the next transaction that sends a statement holding marker.
    void cutAtCommit(const std::string& marker, Cut cut);
    // Whether the armed cut happened.
    bool cut() const { return done_; }

private:
    struct Link;
    void acceptLoop();
    void clientToServer(const std::shared_ptr<Link>& link);
    void serverToClient(const std::shared_ptr<Link>& link);

    unsigned short serverPort_;
    unsigned short port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string marker_;
    Cut cut_ = Cut::BeforeCommit;
    bool armed_ = false;
    std::atomic<bool> done_{false};
    std::vector<std::shared_ptr<Link>> links_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace talvine::test
