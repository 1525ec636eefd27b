#pragma once
// A real PostgreSQL server for tests, from the Debian packages: its own data folder and loopback port,
// run as an unprivileged user when the test runs as root (the server refuses root), fast start-up
// settings (no fsync: test data only). One server per test program (shared()); each test takes a fresh
// database of its own (newDatabase()), dropped when it goes.
#include <memory>
#include <string>
#include <vector>

namespace talvine::test {

class PostgresServer {
public:
    // Starts the server; throws std::runtime_error with the server's log when it does not come up.
    PostgresServer();
    // Stops the server (fast shutdown) and removes its folder.
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The program's one server, started on first use and stopped at exit.
    static PostgresServer& shared();
    // Whether the tests run against PostgreSQL (TALVINE_TEST_STORE=postgresql) instead of SQLite.
    static bool selected();

    // postgresql://USER@127.0.0.1:PORT/NAME; with `via`, that port instead of the server's (a relay's).
    std::string url(const std::string& database, unsigned short via = 0) const;
    unsigned short port() const { return port_; }

    class Database {
    public:
        Database(PostgresServer& server, std::string name) : server_(&server), name_(std::move(name)) {}
        Database(Database&& o) noexcept : server_(o.server_), name_(std::move(o.name_)) { o.server_ = nullptr; }
        Database& operator=(Database&&) = delete;
        ~Database();
        const std::string& name() const { return name_; }
        std::string url(unsigned short via = 0) const { return server_->url(name_, via); }

    private:
        PostgresServer* server_;
        std::string name_;
    };
    Database newDatabase();

    // Runs SQL on a database as the superuser, with bound parameters ($1, $2, ...) when there are any;
    // every column of every row as text (NULL as ""). Throws std::runtime_error with the server's message
    // when it fails.
    std::vector<std::vector<std::string>> query(const std::string& database, const std::string& text,
                                                const std::vector<std::string>& params);

    // Stops the server (as a crash would: immediate shutdown) and starts it again on the same port.
    void restart();
    void stop();
    void start();

private:
    void halt(int signal); // waits for the exit
    std::string connInfo(const std::string& database) const;

    std::string dir_;
    unsigned short port_ = 0;
    int pid_ = -1;
    int nextDatabase_ = 0;
};

} // namespace talvine::test
