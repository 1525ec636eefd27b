/*
 * Runs a private PostgreSQL server for tests from a temporary directory and talks to it through
 * libpq. The constructor creates the data directory with initdb, picks a port and calls start(),
 * which waits until the server takes connections; newDatabase() then hands out databases that are
 * dropped when their handle goes. spawn() starts both programs, and pid_ tells whether there is a
 * server to stop. The destructor stops the server before it deletes the directory.
 */
#include "PostgresServer.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <libpq-fe.h>

#include "ChildProcess.h"
#include "Eventually.h"
#include "LoopbackPort.h"

namespace talvine::test {

namespace fs = std::filesystem;

namespace {

// The programs of the newest PostgreSQL the Debian packages installed (15 on bookworm).
std::string serverBin() {
    // Versions are compared as numbers, since as text "9" would beat "15". Names with other
    // characters, such as "9.6", are skipped. A missing directory gives an empty loop through ec
    // and ends in the exception below.
    int best = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::exists(e.path() / "bin" / "postgres")) best = std::max(best, std::stoi(name));
    }
    if (best == 0)
        throw std::runtime_error("no PostgreSQL server under /usr/lib/postgresql (Debian package postgresql)");
    return "/usr/lib/postgresql/" + std::to_string(best) + "/bin/";
}

// The server refuses to run as root: as root the children run as the unprivileged "nobody".
struct RunAs {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Without root rights nothing changes and drop stays false. The ids are copied out because
// getpwnam returns storage that a later call may overwrite.
RunAs runAs() {
    RunAs r;
    if (::geteuid() != 0) return r;
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) throw std::runtime_error("PostgreSQL cannot run as root and there is no user \"nobody\"");
    r.drop = true;
    r.uid = pw->pw_uid;
    r.gid = pw->pw_gid;
    return r;
}

// Starts a program with its output in logFile; deathSignal reaches it should this process die.
int spawn(const std::vector<std::string>& args, const std::string& logFile, int deathSignal) {
    // Looked up before the fork, so that a missing user throws in the test and not in the child.
    RunAs who = runAs();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before the change of user; the descriptor stays usable afterwards. Appending
        // keeps the output of earlier starts when the server is restarted.
        int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        // Groups go first, because after setuid the process may no longer change them. If a step
        // fails the child exits with 126 instead of running on as root.
        if (who.drop && (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0))
            ::_exit(126);
        // After the change of user, which would clear the death signal.
        execChild(args, deathSignal);
    }
    return pid;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

bool PostgresServer::selected() {
    const char* v = std::getenv("TALVINE_TEST_STORE");
    return v && std::string(v) == "postgresql";
}

// Built at the first call and destroyed when the process exits normally, which stops the server.
// If the constructor throws, the next call tries again.
PostgresServer& PostgresServer::shared() {
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() {
    std::random_device rd;
    dir_ = (fs::temp_directory_path() / ("talvine-pg-" + std::to_string(::getpid()) + "-" + std::to_string(rd())))
               .string();
    fs::create_directories(dir_ + "/data");
    RunAs who = runAs();
    if (who.drop) {
        // The server's user needs both: the data directory for the cluster, and the one above it
        // for the server's socket file.
        if (::chown(dir_.c_str(), who.uid, who.gid) != 0 || ::chown((dir_ + "/data").c_str(), who.uid, who.gid) != 0)
            throw std::runtime_error("cannot hand " + dir_ + " to the server's user");
    }
    // PostgreSQL refuses to start on a data directory that is open to other users.
    fs::permissions(dir_ + "/data", fs::perms::owner_all, fs::perm_options::replace);
    int pid = spawn({serverBin() + "initdb", "-D", dir_ + "/data", "-U", "postgres", "-A", "trust", "-E", "UTF8",
                     "--locale=C", "--no-sync", "--no-instructions"},
                    dir_ + "/initdb.log", SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status means something only after a normal exit. It is 127 when initdb could not be
    // executed and 126 when the change of user failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("initdb failed: " + readFile(dir_ + "/initdb.log"));
    // Chosen once and kept over restart(), so addresses handed out earlier stay valid.
    port_ = freeLoopbackPort();
    start();
}

PostgresServer::~PostgresServer() {
    stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// The death signal is SIGQUIT and not SIGKILL, so that the main server process can still end its
// own children when the test dies.
void PostgresServer::start() {
    // Test data only: nothing is synced to disk.
    pid_ = spawn({serverBin() + "postgres", "-D", dir_ + "/data", "-p", std::to_string(port_), "-k", dir_, "-c",
                  "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                  "full_page_writes=off", "-c", "max_connections=400", "-c", "shared_buffers=32MB",
                  // Little WAL kept on disk: a test machine's disk is often small and shared.
                  "-c", "wal_level=minimal", "-c", "max_wal_senders=0", "-c", "max_wal_size=64MB", "-c",
                  "min_wal_size=32MB", "-c", "log_min_messages=warning", "-c", "log_min_error_statement=panic"},
                 dir_ + "/server.log", SIGQUIT);
    const std::string conninfo = connInfo("postgres");
    bool exited = false;
    const bool up = eventually(
        [&] {
            int status = 0;
            // WNOHANG makes this a check without waiting: a server that fails at start-up ends the
            // poll at once instead of using up the 30 s. A server still starting or recovering
            // does not answer PQPING_OK and is asked again.
            exited = ::waitpid(pid_, &status, WNOHANG) == pid_;
            return exited || PQping(conninfo.c_str()) == PQPING_OK;
        },
        std::chrono::seconds(30));
    if (exited) {
        // The child is already reaped, so halt() must not signal or wait for this pid.
        pid_ = -1;
        throw std::runtime_error("PostgreSQL did not start: " + readFile(dir_ + "/server.log"));
    }
    if (!up) throw std::runtime_error("PostgreSQL did not answer within 30 s: " + readFile(dir_ + "/server.log"));
}

// Does nothing without a running server, so stop() may be called twice. Waiting for the exit frees
// the port and the data directory before a start() that follows.
void PostgresServer::halt(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void PostgresServer::stop() {
    halt(SIGINT); // fast shutdown: ends the sessions, no waiting for clients
}

// The databases stay, but open connections break and clients must connect again.
void PostgresServer::restart() {
    halt(SIGQUIT); // immediate shutdown, as a crash: recovery runs at the next start
    start();
}

std::string PostgresServer::connInfo(const std::string& database) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database + " user=postgres";
}

// A via other than 0 replaces the server's port, for instance with PostgresRelay::port(), so that
// the client goes through a relay.
std::string PostgresServer::url(const std::string& database, unsigned short via) const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(via ? via : port_) + "/" + database;
}

PostgresServer::Database PostgresServer::newDatabase() {
    // In process 4321 the first name is t4321_1. The leading letter is needed because an unquoted
    // SQL name cannot begin with a digit.
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++nextDatabase_);
    // template0 takes no connections, so no open session can block the copy, as one in template1
    // would.
    query("postgres", "CREATE DATABASE " + name + " TEMPLATE template0", {});
    return Database(*this, name);
}

PostgresServer::Database::~Database() {
    if (!server_) return;
    try {
        // FORCE ends sessions that a test left open, which would otherwise make the drop fail.
        server_->query("postgres", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
    } catch (const std::exception&) {
        // The folder goes with the server anyway.
    }
}

// Each call opens and closes its own connection, so temporary tables, settings and open
// transactions do not carry over to the next call. Failures to connect or to run the text are
// thrown with the server's message.
std::vector<std::vector<std::string>> PostgresServer::query(const std::string& database, const std::string& text,
                                                            const std::vector<std::string>& params) {
    const std::string conninfo = connInfo(database) + " connect_timeout=10";
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // The text is copied before PQfinish frees it. A connection that failed must be finished
        // as well.
        std::string why = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect to " + database + ": " + why);
    }
    // Without this libpq would print notices to stderr, into the test's output.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers refer to params, which outlives the call below.
    for (const auto& p : params) values.push_back(p.c_str());
    // PQexec accepts several statements separated by semicolons, PQexecParams just one, so a text
    // with parameters must be a single statement.
    PGresult* r = params.empty() ? PQexec(c, text.c_str())
                                 : PQexecParams(c, text.c_str(), static_cast<int>(values.size()), nullptr,
                                                values.data(), nullptr, nullptr, 0);
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string why = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        throw std::runtime_error(why);
    }
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < PQntuples(r); ++i) {
        auto& row = out.emplace_back();
        // PQgetvalue gives an empty string for NULL, so the caller cannot tell the two apart.
        for (int j = 0; j < PQnfields(r); ++j) row.emplace_back(PQgetvalue(r, i, j));
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

} // namespace talvine::test
