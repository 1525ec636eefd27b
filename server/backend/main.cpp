// talvine-backend: the HTTP backend (default), plus operator commands on a data folder.
#include "backend/Defaults.h"
#include "backend/HttpServer.h"
#include "backend/PaymentPages.h"
#include "backend/PostgresStore.h"
#include "backend/Service.h"
#include "backend/Sms.h"
#include "backend/SqliteStore.h"
#include "backend/Values.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Logging.h"
#include "common/ServerClock.h"

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <curl/curl.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace talvine;
using nlohmann::json;

namespace {

// Goes to standard output for --help, and to standard error with exit code 2 for a command that is
// not understood.
const char* kUsage = R"(Usage:
  talvine-backend --listen HOST:PORT --data DIR --api-key-file FILE [--config FILE]
                  [--database postgresql://...] [--sms-outbox FILE] [--internal-secret-file FILE]
                  [--log-level LEVEL] [--skip-integrity-check]
      Runs the service. Logs "listening on HOST:PORT" when ready (port 0 picks a free port).
      --listen HOST:PORT          address to accept on (loopback unless behind a proxy)
      --data DIR                  data folder: the SQLite file talvine.db and the live configuration
                                  (with --database: this replica's secrets and its copy of the
                                  configuration, which lives in the database)
      --database URL              a PostgreSQL database (postgresql://USER@HOST:PORT/NAME, any libpq
                                  URL) instead of the SQLite file: several replicas may share it
      --api-key-file FILE         file holding the API key that every app request must carry
      --config FILE               JSON configuration laid over the built-in defaults
      --sms-outbox FILE           where text messages go when no gateway is configured
                                  (default DIR/sms-outbox.jsonl, one JSON object per line)
      --internal-secret-file FILE shared secret of the arena's internal API (off without it)
      --log-level LEVEL           debug, info (default), warn or error
      --skip-integrity-check      start without SQLite's quick check of the database (for very large files)

  talvine-backend config --data DIR get KEY
  talvine-backend config --data DIR set KEY VALUE
      Reads or changes the configuration (KEY is a dotted path such as game_constrains.game_running);
      a running service picks a change up without a restart. With --database URL the change is made in
      the database and every replica has it within about a second (--data DIR optional, for the base
      configuration file that replica was started with).

  talvine-backend withdrawal (--data DIR | --database URL) list [pending|paid|failed]
  talvine-backend withdrawal (--data DIR | --database URL) paid ID
  talvine-backend withdrawal (--data DIR | --database URL) failed ID
      Lists withdrawals, or marks a pending one paid (money sent) or failed (coins returned).

  talvine-backend ledger (--data DIR | --database URL)
      Checks that the ledger entries add up to the balances.

  talvine-backend --help
)";

// Options are keyed without their leading dashes; positional holds the remaining words in order,
// without the name of a known subcommand.
struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
};

// "--data /x" and "--data=/x" both store "/x" under "data". If an option is repeated, the last
// value stays.
Args parseArgs(int argc, char** argv, int from) {
    Args a;
    for (int i = from; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0 && s.size() > 2) {
            auto eq = s.find('=');
            // Split at the first '=', so a value may contain more of them, as a database URL with
            // ?sslmode=require does.
            if (eq != std::string::npos) {
                a.options[s.substr(2, eq - 2)] = s.substr(eq + 1);
            } else if (s == "--help" || s == "--skip-integrity-check") {
                // These two take no value. Another such flag has to be added to this test, or it
                // would take the next argument as its value.
                a.options[s.substr(2)] = "1";
            } else if (i + 1 < argc) {
                a.options[s.substr(2)] = argv[++i];
            } else {
                throw std::runtime_error("option " + s + " needs a value");
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// Surrounding blanks are cut, so the newline that usually ends a text file does not become part of
// the secret; blanks inside it stay. A file with nothing else in it is an error, so no caller goes
// on with an empty secret. The name in what serves the messages only.
std::string readSecretFile(const std::string& path, const char* what) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    auto b = s.find_first_not_of(" \t\r\n");
    auto e = s.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) throw std::runtime_error(std::string("the ") + what + " file " + path + " is empty");
    return s.substr(b, e - b + 1);
}

// A random secret kept in the data folder, made on first use (readable by the owner only).
std::string dataSecret(const fs::path& file) {
    if (!fs::exists(file)) {
        // Made under a temporary name and renamed after its mode is set, so the final name never
        // shows wider permissions. The inner scope closes the stream, which flushes the text
        // before the rename.
        std::string tmp = file.string() + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << server::crypto::randomHex(32) << "\n";
        }
        ::chmod(tmp.c_str(), 0600);
        fs::rename(tmp, file);
    }
    // Also a newly made secret is read back from the file, so the first run and later ones get the
    // value in the same way.
    return readSecretFile(file.string(), "data secret");
}

fs::path dataDir(const Args& a) {
    auto it = a.options.find("data");
    if (it == a.options.end()) throw std::runtime_error("--data DIR is required");
    fs::path d = it->second;
    // The folder holds the accounts and the secrets: readable by the owner only when made here.
    if (!fs::exists(d)) {
        // Missing parent folders are made too, but only the last folder gets the owner-only mode.
        // A folder that already exists keeps its permissions; serve warns when they are wider.
        fs::create_directories(d);
        fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
    }
    return d;
}

// The base file the service was started with, so the operator commands see the same layers.
std::string baseConfigOf(const fs::path& dir) {
    // The file holds a path, not the configuration itself. serve writes it at each start, with an
    // empty line when there was no --config; a missing file gives an empty string as well.
    std::ifstream in(dir / "config-file.path");
    std::string p;
    std::getline(in, p);
    return p;
}

// An empty result means the SQLite file, and callers choose the store by it. An option that is
// present but not a PostgreSQL URL, an empty one included, is refused and does not fall back to
// SQLite.
std::string databaseUrl(const Args& a) {
    auto it = a.options.find("database");
    if (it == a.options.end()) return {};
    const std::string& url = it->second;
    if (!url.starts_with("postgresql://") && !url.starts_with("postgres://"))
        throw std::runtime_error("--database takes a PostgreSQL URL (postgresql://...)");
    return url;
}

// A missing file reads as an empty string, which ConfigFollower relies on when a folder has no
// config.json yet.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes through a new file renamed over the old one, so a reader never sees half of it.
void writeWhole(const fs::path& file, const std::string& text) {
    // The temporary file lies in the same folder, since a rename cannot cross file systems. The
    // scope below closes the stream before the rename.
    fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, file);
}

// A folder of this process's own for a copy of the configuration, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp fills in the XXXXXX in place, so it needs a string it may write to; the folder
        // it makes is open to the owner only.
        std::string pattern = (fs::temp_directory_path() / "talvine-config-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchDir() {
        // With an error_code, remove_all reports a failure there and does not throw out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The configuration as a running service sees it: with a database, its overrides come from there.
int configCommand(const Args& a) {
    std::string url = databaseUrl(a);
    std::unique_ptr<backend::PostgresStore> store;
    std::optional<ScratchDir> scratch;
    fs::path overrides;
    std::string base;
    // Without a database, the command works on the folder's own config.json. With one, ConfigStore
    // still needs a file, so the overrides pass through a scratch copy that is removed when the
    // command ends.
    if (url.empty()) {
        fs::path dir = dataDir(a);
        overrides = dir / "config.json";
        base = baseConfigOf(dir);
    } else {
        store = std::make_unique<backend::PostgresStore>(url, 1);
        scratch.emplace();
        overrides = scratch->path() / "config.json";
        // --data is optional with a database: without it the base layer is left out, and get shows
        // the defaults with the database's overrides alone.
        if (a.options.count("data")) base = baseConfigOf(dataDir(a));
    }
    if (a.positional.size() == 2 && a.positional[0] == "get") {
        if (store) writeWhole(overrides, store->configOverrides().body);
        // Three layers, as in serve: the built-in defaults, the base file and the overrides.
        server::ConfigStore cfg(backend::defaultConfig(), base, overrides.string());
        json eff = cfg.effective();
        const json* v = server::ConfigStore::find(eff, a.positional[1]);
        if (!v) {
            std::cerr << "no such key: " << a.positional[1] << "\n";
            return 1;
        }
        // Text is printed without JSON quotes, so a script can use it directly; other values are
        // printed as JSON.
        std::cout << (v->is_string() ? v->get<std::string>() : v->dump(2)) << "\n";
        return 0;
    }
    if (a.positional.size() == 3 && a.positional[0] == "set") {
        if (!store) {
            server::ConfigStore(backend::defaultConfig(), base, overrides.string())
                .set(a.positional[1], a.positional[2]);
            return 0;
        }
        // Read, changed and written back under the row's lock, so two changes at once both stay.
        store->changeConfigOverrides([&](const std::string& current) {
            // The change goes through the same ConfigStore::set as without a database: the current
            // overrides are written to the scratch file, changed there and read back as the new
            // body to store.
            writeWhole(overrides, current);
            server::ConfigStore(backend::defaultConfig(), base, overrides.string())
                .set(a.positional[1], a.positional[2]);
            return readWhole(overrides);
        });
        return 0;
    }
    std::cerr << kUsage;
    return 2;
}

// One connection is enough, as an operator command makes its store calls one after another.
std::unique_ptr<backend::Store> openStore(const Args& a) {
    if (std::string url = databaseUrl(a); !url.empty()) return std::make_unique<backend::PostgresStore>(url, 1);
    return std::make_unique<backend::SqliteStore>((dataDir(a) / "talvine.db").string(), 1);
}

// Returns 0 when done, 1 when the withdrawal is missing or no longer pending, and 2 with the usage
// text for words it does not know. Errors thrown here are reported by main, which returns 1.
int withdrawalCommand(const Args& a) {
    auto store = openStore(a);
    const auto& p = a.positional;
    if (!p.empty() && p[0] == "list" && p.size() <= 2) {
        // Stays empty when no filter word is given, so the store is asked for no particular
        // status. The numbers set below are those of Withdrawal::status.
        std::optional<int> status;
        if (p.size() == 2) {
            if (p[1] == "pending")
                status = 0;
            else if (p[1] == "paid")
                status = 1;
            else if (p[1] == "failed")
                status = 2;
            else
                throw std::runtime_error("list takes pending, paid or failed");
        }
        for (const auto& w : store->withdrawals(status)) {
            json line = {{"id", w.id},
                         {"user_id", w.userId},
                         {"amount", w.amount},
                         {"mobile", w.mobile},
                         {"transfer_type", w.transferType},
                         {"status", w.status == 0   ? "pending"
                                    : w.status == 1 ? "paid"
                                                    : "failed"},
                         {"date", server::formatUtc(w.createdAt)}};
            // One JSON object per line, so the output can be read line by line.
            std::cout << line.dump() << "\n";
        }
        return 0;
    }
    if (p.size() == 2 && (p[0] == "paid" || p[0] == "failed")) {
        std::int64_t id = 0;
        try {
            id = std::stoll(p[1]);
        } catch (...) {
            throw std::runtime_error("ID must be a number");
        }
        // The store decides whether the withdrawal is still pending. Running "failed" twice
        // therefore returns the coins once, and the second run ends with the "not pending"
        // message.
        auto r = store->settleWithdrawal(id, p[0] == "paid", server::SystemClock().now());
        if (r == backend::WithdrawalChange::NotFound) {
            std::cerr << "no withdrawal " << id << "\n";
            return 1;
        }
        if (r == backend::WithdrawalChange::NotPending) {
            std::cerr << "withdrawal " << id << " is not pending\n";
            return 1;
        }
        std::cout << "withdrawal " << id << " marked " << p[0] << "\n";
        return 0;
    }
    std::cerr << kUsage;
    return 2;
}

int ledgerCommand(const Args& a) {
    auto store = openStore(a);
    auto t = store->ledgerTotals();
    std::cout << "entries " << t.entries << ", balances " << t.balances << ", users out of balance "
              << t.mismatchedUsers << "\n";
    // Both tests are needed: if one user is 5 coins over and another 5 short, the totals still
    // agree and only mismatchedUsers shows it. The exit code lets a script act on the result.
    return (t.entries == t.balances && t.mismatchedUsers == 0) ? 0 : 1;
}

// Uses the gateway when the configuration names one, the outbox otherwise; read at every message.
class ConfiguredSms final : public backend::SmsSender {
public:
    // Keeps a reference to the configuration store, which must outlive this object. The outbox
    // sender is made even if a gateway is configured, because the setting may be cleared later.
    ConfiguredSms(server::ConfigStore& cfg, std::string outbox) : cfg_(cfg), outbox_(std::move(outbox)) {}
    bool send(const backend::TextMessage& m) override {
        // t points into this snapshot, so snap has to stay in scope until the template has been
        // read.
        auto snap = cfg_.snapshot();
        const json* t = server::ConfigStore::find(*snap.root, "sms.gateway_url_template");
        if (t && t->is_string() && !t->get<std::string>().empty())
            return backend::HttpGatewaySmsSender(t->get<std::string>()).send(m);
        return outbox_.send(m);
    }

private:
    server::ConfigStore& cfg_;
    backend::OutboxSmsSender outbox_;
};

// Open connections at most ("http.max_connections", 0 = as many as the descriptor limit leaves room for),
// kept below the limit so that accepting never runs out of descriptors in normal work.
std::size_t maxConnections(const json& cfg, std::size_t dbConnections) {
    // Zeroed first, so if the limit cannot be read the result is the smallest room, 16.
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < lim.rlim_max) { // take what the system allows
        // The soft limit is raised to the hard one and then read again, so the sums below use the
        // limit really in force even when the system refuses the change.
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
        ::getrlimit(RLIMIT_NOFILE, &lim);
    }
    // Each database connection holds the file, its journal and its shared memory; the rest is headroom
    // for the listener, logs, configuration reads and the text-message outbox.
    std::int64_t reserve = 64 + 3 * static_cast<std::int64_t>(dbConnections);
    // With a limit of 1024 and 10 database connections the reserve is 94 and the room 930. The cut
    // at 1 << 20 keeps an unlimited value, which is a huge number, from going wrong in the signed
    // conversion.
    std::int64_t room =
        std::max<std::int64_t>(16, static_cast<std::int64_t>(std::min<rlim_t>(lim.rlim_cur, 1 << 20)) - reserve);
    const std::int64_t wanted = backend::cfgInt(cfg, "http", "max_connections", 0);
    // Unset takes the room but at most 10000. A setting of 2000 with a room of 930 is cut to 930
    // with a warning; one of 500 is used as it is.
    if (wanted <= 0) return static_cast<std::size_t>(std::min<std::int64_t>(room, 10000));
    if (wanted > room) {
        spdlog::warn("http.max_connections {} does not fit the descriptor limit {}; using {}", wanted,
                     static_cast<std::int64_t>(lim.rlim_cur), room);
        return static_cast<std::size_t>(room);
    }
    return static_cast<std::size_t>(wanted);
}

// A replica's copy of the live configuration kept in step with the database: the overrides are read
// every second and, when their revision moved, written over the data folder's config.json, which the
// configuration store reads again.
class ConfigFollower {
public:
    ConfigFollower(backend::PostgresStore& store, fs::path file) : store_(store), file_(std::move(file)) {
        // The first read and apply run on the caller's thread, so config.json is up to date when
        // the constructor returns; serve reloads its configuration on the strength of that. A
        // database that cannot be read makes the start fail here.
        auto stored = store_.configOverrides();
        // A folder that held overrides before the database did hands them over once.
        std::string local = stored.revision == 0 ? readWhole(file_) : std::string();
        if (!local.empty()) {
            // The local text replaces whatever body is passed in. The overrides are then read
            // again to learn the revision they were stored under.
            store_.changeConfigOverrides([&](const std::string&) { return local; });
            stored = store_.configOverrides();
        }
        apply(stored);
        // Started last, once revision_ is set: from here on the thread alone uses revision_ and
        // failing_, so they need no lock.
        thread_ = std::thread([this] { follow(); });
    }
    ~ConfigFollower() {
        {
            // Set under the mutex, so the thread cannot miss it between testing the condition and
            // going to sleep. The join then keeps the members alive until the thread has ended.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void apply(const backend::PostgresStore::StoredConfig& c) {
        // The file comes before the revision: if writing throws, the old revision stays and the
        // next round tries again.
        writeWhole(file_, c.body);
        revision_ = c.revision;
    }
    void follow() {
        std::unique_lock lock(mutex_);
        // wait_for returns false when the second has passed, which runs another round, and true
        // when stopping, which ends the loop without waiting the second out.
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
            // The mutex is not held during the database call, as it guards only stopping_.
            lock.unlock();
            try {
                auto c = store_.configOverrides();
                if (failing_) spdlog::info("the configuration is read from the database again");
                failing_ = false;
                // Compared for difference and not for order, so a lower revision is applied too.
                if (c.revision != revision_) {
                    apply(c);
                    spdlog::info("configuration revision {} from the database", c.revision);
                }
            } catch (const std::exception& e) {
                // Told once per outage, not every second.
                if (!failing_) spdlog::warn("the configuration could not be read from the database: {}", e.what());
                failing_ = true;
            }
            lock.lock();
        }
    }

    backend::PostgresStore& store_;
    fs::path file_;
    std::int64_t revision_ = 0;
    bool failing_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

int serve(const Args& a) {
    // An option given with an empty value counts as missing.
    auto need = [&](const char* name) {
        auto it = a.options.find(name);
        if (it == a.options.end() || it->second.empty())
            throw std::runtime_error(std::string("--") + name + " is required");
        return it->second;
    };
    std::string listen = need("listen");
    // Split at the last colon, so an IPv6 address keeps its own: "::1:8080" gives the host "::1"
    // and port 8080.
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("--listen takes HOST:PORT");
    std::string host = listen.substr(0, colon);
    int port = std::stoi(listen.substr(colon + 1));
    // Port 0 is allowed: the system then picks a free one, and the "listening on" line shows
    // which.
    if (port < 0 || port > 65535) throw std::runtime_error("port out of range");
    fs::path dir = dataDir(a);
    if ((fs::status(dir).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        spdlog::warn("the data folder {} can be read by other users", dir.string());
    backend::ServiceSecrets secrets;
    secrets.apiKey = readSecretFile(need("api-key-file"), "API key");
    // Without this option the secret stays empty and the arena's internal API is off.
    if (auto it = a.options.find("internal-secret-file"); it != a.options.end())
        secrets.internalSecret = readSecretFile(it->second, "internal secret");
    // Both keys are kept in the data folder, so a restart goes on with the same ones.
    secrets.otpPepper = dataSecret(dir / "otp.key");
    secrets.pageKey = dataSecret(dir / "page.key");
    secrets.issuerKeyFile = (dir / "local-issuer-key.pem").string(); // made only if the local issuer is used

    std::string baseConfig;
    if (auto it = a.options.find("config"); it != a.options.end()) {
        if (!fs::exists(it->second)) throw std::runtime_error("no configuration file " + it->second);
        // Made absolute because the path is stored for the operator commands, which may be run
        // from another working directory.
        baseConfig = fs::absolute(it->second).string();
    }
    {
        // Written even when baseConfig is empty, so a start without --config replaces the path
        // left by an earlier one.
        std::ofstream out(dir / "config-file.path", std::ios::trunc);
        out << baseConfig << "\n";
    }
    server::ConfigStore config(backend::defaultConfig(), baseConfig, (dir / "config.json").string());
    auto cfg = config.snapshot();
    std::int64_t threads = backend::cfgInt(*cfg.root, "http", "threads", 0);
    // hardware_concurrency may return 0 when the number is not known, which gives 2 threads; a
    // machine with 64 cores gets 16. A positive setting is used without these bounds.
    if (threads <= 0) threads = std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 2, 16);
    // Read like every other setting: a number out of range (or not a whole one) counts as unset.
    const std::int64_t maxBody =
        std::max<std::int64_t>(1024, backend::cfgInt(*cfg.root, "http", "max_body_bytes", 16384));

    // Two more database connections than threads; the same sum is passed to either store below,
    // and the three have to be changed together.
    std::size_t connections = maxConnections(*cfg.root, static_cast<std::size_t>(threads) + 2);
    std::unique_ptr<backend::Store> storage;
    // Declared after storage and so destroyed before it: the follower's thread uses the store and
    // has to be joined while the store still exists.
    std::unique_ptr<ConfigFollower> follower;
    if (std::string url = databaseUrl(a); !url.empty()) {
        // Held as a PostgresStore at first, because comparing the keys and following the
        // configuration are not part of the Store interface. Only the SHA-256 of each key is
        // passed to the comparison, not the key.
        auto pg = std::make_unique<backend::PostgresStore>(url, static_cast<std::size_t>(threads) + 2);
        // Every replica must hold the same keys, or a code sent through one is refused by another.
        for (const auto& [name, secret] :
             {std::pair<std::string, std::string>{"otp.key", secrets.otpPepper}, {"page.key", secrets.pageKey}})
            if (!pg->sameSharedSecret(name, server::crypto::sha256Hex(secret)))
                throw std::runtime_error("the data folder's " + name +
                                         " differs from the one the other replicas on this database use: give every "
                                         "replica the same otp.key and page.key");
        follower = std::make_unique<ConfigFollower>(*pg, dir / "config.json");
        // The follower has just written config.json, after config first read it, so the file is
        // read again and a new snapshot taken.
        config.reload();
        cfg = config.snapshot();
        // Moving the pointer leaves the store object where it is, so the follower's reference
        // stays valid.
        storage = std::move(pg);
    } else {
        // A quick check at start finds a damaged file before it is served; very large files may skip it.
        bool check = !a.options.count("skip-integrity-check");
        storage = std::make_unique<backend::SqliteStore>((dir / "talvine.db").string(),
                                                         static_cast<std::size_t>(threads) + 2, check);
    }
    backend::Store& store = *storage;
    std::string outbox = (dir / "sms-outbox.jsonl").string();
    if (auto it = a.options.find("sms-outbox"); it != a.options.end()) outbox = it->second;
    ConfiguredSms sms(config, outbox);
    server::SystemClock clock;
    boost::system::error_code badHost;
    auto listenAddress = boost::asio::ip::make_address(host, badHost);
    if (badHost) throw std::runtime_error("--listen: " + host + " is not an IP address");
    bool onLoopback = listenAddress.is_loopback();
    std::string why;
    // Asked here only to tell the operator at start; a payment request works out the provider
    // again from the configuration of that moment.
    switch (backend::paymentProvider(*cfg.root, onLoopback, &why)) {
    case backend::PaymentProvider::Local:
        spdlog::warn("payment.provider is \"local\": the payment page's Pay button adds coins without any payment "
                     "(for development only)");
        break;
    case backend::PaymentProvider::None:
        spdlog::warn("payments are refused: {}", why);
        break;
    case backend::PaymentProvider::Gateway:
        break;
    }
    backend::Service service(store, config, sms, clock, secrets, onLoopback);
    // Read once, like the other http.* settings: a balancer added later needs a restart.
    auto proxies = backend::TrustedProxies::fromConfig(*cfg.root);
    if (!proxies.empty())
        spdlog::info("the client address of a request from a trusted proxy is taken from its X-Forwarded-For");
    // The handler refers to service, which is declared earlier and so outlives the server.
    backend::HttpServer server(
        host, static_cast<unsigned short>(port), static_cast<std::size_t>(maxBody),
        [&](const backend::HttpRequest& r, backend::Respond respond) { service.handle(r, std::move(respond)); },
        connections, std::move(proxies));
    // Blocks until serving ends. The callback takes the port from the server and not from the
    // option, as they differ when port 0 was asked for.
    server.run(static_cast<std::size_t>(threads), true,
               [&] { spdlog::info("listening on {}:{}", server.host(), server.port()); });
    // Stopped after the server's run has returned, while the store, the configuration and the
    // sender it uses still exist.
    service.stop();
    spdlog::info("stopped");
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 for an error or a failed check, 2 for a command line that is not
// understood.
int main(int argc, char** argv) {
    try {
        server::crypto::init();
        // Every file this program makes (database, its journal, secrets, outbox) is the owner's alone.
        ::umask(077);
        // Called before any thread is started, because curl's global setup is not thread-safe in
        // every build.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        std::string command = argc > 1 ? argv[1] : "";
        bool sub = command == "config" || command == "withdrawal" || command == "ledger";
        // A known subcommand is skipped; otherwise parsing starts at the first argument, so a
        // misspelt "ledgr" ends up in positional and is refused below before the service starts.
        Args a = parseArgs(argc, argv, sub ? 2 : 1);
        std::string level = a.options.count("log-level") ? a.options["log-level"] : "info";
        server::setupLogging("talvine-backend", level);
        // Tested before the commands, so --help works after a subcommand as well.
        if (a.options.count("help")) {
            std::cout << kUsage;
            return 0;
        }
        if (command == "config") return configCommand(a);
        if (command == "withdrawal") return withdrawalCommand(a);
        if (command == "ledger") return ledgerCommand(a);
        if (!a.positional.empty()) {
            std::cerr << "unknown command " << a.positional[0] << "\n" << kUsage;
            return 2;
        }
        return serve(a);
    } catch (const std::exception& e) {
        std::cerr << "talvine-backend: " << e.what() << "\n";
        return 1;
    }
}
