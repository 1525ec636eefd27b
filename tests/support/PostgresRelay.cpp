/*
 * Gives each accepted client its own connection to the server and two threads, one for each
 * direction. The client's side is cut into PostgreSQL messages so that a marker and a COMMIT can
 * be recognised; the server's side is copied as plain bytes. The marker, the kind of cut and the
 * armed flag are shared by the links under mutex_, while a Link's atomics carry the decision from
 * one of its threads to the other.
 */
#include "PostgresRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace talvine::test {

namespace {

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would kill the test.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// False also when the peer closes partway through. A size of 0 succeeds without reading, as a
// message with an empty body needs.
bool readExactly(int fd, char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Read as unsigned so that bytes above 127 are not sign-extended: 00 00 01 02 gives 258.
std::uint32_t bigEndian(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | u[3];
}

sockaddr_in loopback(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

// close() only shuts the sockets down, which wakes a thread blocked in recv on either one. The
// descriptors are closed by the destructor, when the last share is gone, so their numbers cannot
// be reused while a thread still works with them.
struct PostgresRelay::Link {
    int client = -1;
    int server = -1;
    bool marked = false;                  // sent a statement holding the marker since its last COMMIT
    std::atomic<bool> cutOnAnswer{false}; // the COMMIT went through: its answer is not relayed
    std::atomic<bool> closed{false};
    void close() {
        if (closed.exchange(true)) return;
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }
    ~Link() {
        ::close(client);
        ::close(server);
    }
};

PostgresRelay::PostgresRelay(unsigned short serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("the relay cannot listen");
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first, so links_ and threads_ no longer grow. The lock is released before
// the link threads are joined, because clientToServer() takes the same mutex and could not finish
// otherwise.
PostgresRelay::~PostgresRelay() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    {
        std::lock_guard lock(mutex_);
        for (auto& link : links_) link->close();
    }
    for (auto& t : threads_) t.join();
}

// Call this before the transaction sends its marked statement: the marker is looked for only while
// a cut is armed.
void PostgresRelay::cutAtCommit(const std::string& marker, Cut cut) {
    std::lock_guard lock(mutex_);
    marker_ = marker;
    cut_ = cut;
    armed_ = true;
    done_ = false;
}

void PostgresRelay::acceptLoop() {
    while (!stopping_) {
        int client = ::accept(listener_, nullptr, nullptr);
        // Shutting the listener down makes accept fail too; the loop condition then sees
        // stopping_.
        if (client < 0) continue;
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(serverPort_);
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(server);
            ::close(client);
            continue;
        }
        // Messages go on one by one: no waiting for more to fill a segment.
        int yes = 1;
        for (int fd : {client, server}) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto link = std::make_shared<Link>();
        link->client = client;
        link->server = server;
        std::lock_guard lock(mutex_);
        // Checked under the lock: a link that arrives during the shutdown gets no threads, and its
        // sockets close as it goes out of scope.
        if (stopping_) {
            link->close();
            continue;
        }
        links_.push_back(link);
        threads_.emplace_back([this, link] { clientToServer(link); });
        threads_.emplace_back([this, link] { serverToClient(link); });
    }
}

// Message by message: first the untyped ones of the start-up (a request for encryption, then the start-up
// message), then a type byte and a length before each.
void PostgresRelay::clientToServer(const std::shared_ptr<Link>& link) {
    bool started = false;
    std::string message;
    while (!link->closed) {
        char head[5];
        // The length counts its own four bytes but not the type byte. A simple query COMMIT has
        // type Q, length 11 (4 + 6 letters + a zero byte) and takes 5 + 11 - 4 = 12 bytes in all.
        const std::size_t headSize = started ? 5 : 4;
        if (!readExactly(link->client, head, headSize)) break;
        const std::uint32_t length = bigEndian(head + headSize - 4);
        // Below 4 the unsigned subtraction that follows would wrap around; the upper bound, 64
        // MiB, limits what a bad length can allocate.
        if (length < 4 || length > (64u << 20)) break;
        message.assign(head, headSize);
        message.resize(headSize + length - 4);
        if (!readExactly(link->client, message.data() + headSize, length - 4)) break;
        if (!started) {
            // 80877103 asks for TLS, 80877104 for GSS encryption: the server answers with one byte, and
            // the start-up message follows.
            const std::uint32_t code = length >= 8 ? bigEndian(message.data() + 4) : 0;
            started = code != 80877103 && code != 80877104;
        } else {
            std::lock_guard lock(mutex_);
            const std::string_view body(message.data() + 5, message.size() - 5);
            // Every type of message is searched, so a prepared statement's text counts as well.
            // COMMIT and ROLLBACK are recognised only in simple queries that begin with them in
            // capitals.
            if (armed_ && body.find(marker_) != std::string_view::npos) link->marked = true;
            const bool commit = head[0] == 'Q' && body.starts_with("COMMIT");
            const bool end = commit || (head[0] == 'Q' && body.starts_with("ROLLBACK"));
            if (commit && link->marked && armed_) {
                armed_ = false;
                done_ = true;
                // Leaving before sendAll() keeps the COMMIT from the server, which sees the link
                // end inside an open transaction.
                if (cut_ == Cut::BeforeCommit) {
                    link->close();
                    break;
                }
                // Set before the COMMIT is sent on, so the other thread cannot relay the answer
                // first.
                link->cutOnAnswer = true;
            } else if (end) {
                // The marker counts for one transaction: after a rollback, a later COMMIT on this
                // link is not cut for it.
                link->marked = false;
            }
        }
        if (!sendAll(link->server, message.data(), message.size())) break;
    }
    link->close();
}

void PostgresRelay::serverToClient(const std::shared_ptr<Link>& link) {
    char buf[16384];
    while (!link->closed) {
        ssize_t n = ::recv(link->server, buf, sizeof buf, 0);
        // The flag is tested after recv because this thread is usually already waiting there when
        // the COMMIT passes.
        if (n <= 0 || link->cutOnAnswer) break; // the server's answer to the cut COMMIT is dropped
        if (!sendAll(link->client, buf, static_cast<std::size_t>(n))) break;
    }
    link->close();
}

} // namespace talvine::test
