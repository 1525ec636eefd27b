/*
 * Runs the backend from its options until the server stops. Secrets and configuration are read
 * first, because the choice of store, the check of shared keys and the sizes of the pools depend
 * on them. The store, the configuration, the message sender and the clock are then handed to the
 * service, which answers what the HTTP server receives; the metrics page and the operator console
 * start only when their options are given. Objects are declared in order of dependence, so that
 * destruction in reverse order takes the users down before what they use.
 */
#include "backend/ServeCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "backend/BackendOptions.h"
#include "backend/ConfigFollower.h"
#include "backend/Console.h"
#include "backend/ConsoleServer.h"
#include "backend/DataFolder.h"
#include "backend/Defaults.h"
#include "backend/HttpServer.h"
#include "backend/OperatorRules.h"
#include "backend/PaymentPages.h"
#include "backend/PostgresStore.h"
#include "backend/Service.h"
#include "backend/ServiceSettings.h"
#include "backend/Sms.h"
#include "backend/SqliteStore.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/DescriptorLimit.h"
#include "common/MetricsServer.h"
#include "common/SecretFile.h"
#include "common/ServerClock.h"

namespace talvine::backend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Open connections at most ("http.max_connections", 0 = as many as the descriptor limit leaves room for),
// kept below the limit so that accepting never runs out of descriptors in normal work.
std::size_t maxConnections(const HttpSettings& http, std::size_t dbConnections) {
    const auto limit = static_cast<std::int64_t>(server::raiseDescriptorLimit());
    // Each database connection holds the file, its journal and its shared memory; the rest is headroom
    // for the listener, logs, configuration reads and the text-message outbox.
    std::int64_t reserve = 64 + 3 * static_cast<std::int64_t>(dbConnections);
    // With a descriptor limit of 1024 and 10 database connections, the reserve is 64 + 30 = 94 and
    // the room 930. A limit under 110 would leave less than 16 there, so 16 is the floor.
    std::int64_t room = std::max<std::int64_t>(16, limit - reserve);
    const std::int64_t wanted = http.maxConnections;
    // The automatic choice stops at 10000 even when the descriptor limit would allow more; an
    // explicit setting can go past that, up to the room.
    if (wanted <= 0) return static_cast<std::size_t>(std::min<std::int64_t>(room, 10000));
    if (wanted > room) {
        spdlog::warn("http.max_connections {} does not fit the descriptor limit {}; using {}", wanted, limit, room);
        return static_cast<std::size_t>(room);
    }
    return static_cast<std::size_t>(wanted);
}

} // namespace

// Returns 0 after a normal stop. A bad option, a missing configuration file or a mismatched key
// leaves as an exception before the server listens.
int serveCommand(const server::ProgramOptions& options) {
    const auto listen = server::listenAddress(options.required("listen"));
    boost::system::error_code badHost;
    // A failed parse yields a default address instead of throwing, so onLoopback means nothing
    // until badHost has been checked on the next line. Host names such as localhost fail here too,
    // as nothing is resolved.
    const bool onLoopback = boost::asio::ip::make_address(listen.host, badHost).is_loopback();
    if (badHost) throw std::runtime_error("--listen: " + listen.host + " is not an IP address");
    const fs::path dir = dataDirectory(options);
    if (dataFolderOpenToOthers(dir)) spdlog::warn("the data folder {} can be read by other users", dir.string());
    ServiceSecrets secrets;
    secrets.apiKey = server::requireSecretFile(options.required("api-key-file"), "API key");
    if (auto file = options.value("internal-secret-file"))
        secrets.internalSecret = server::requireSecretFile(*file, "internal secret");
    secrets.otpPepper = dataSecret(dir, "otp.key");
    secrets.pageKey = dataSecret(dir, "page.key");
    secrets.issuerKeyFile = (dir / "local-issuer-key.pem").string(); // made only if the local issuer is used
    // Kept apart from the service's secrets because only the console receives it, yet it is
    // compared across replicas even where no console is started.
    const std::string consoleKey = dataSecret(dir, kConsoleKeyFile);

    std::string baseConfig;
    if (auto file = options.value("config")) {
        // A mistyped path must stop the start, not leave the server running without the settings
        // it was meant to have.
        if (!fs::exists(*file)) throw std::runtime_error("no configuration file " + *file);
        baseConfig = fs::absolute(*file).string();
    }
    recordBaseConfigFile(dir, baseConfig);
    server::ConfigStore config(defaultConfig(), baseConfig, (dir / "config.json").string());
    auto cfg = config.snapshot();
    // Read once: the http settings need a restart.
    const auto http = HttpSettings::from(*cfg.root);
    // hardware_concurrency may return 0 when the number is unknown, which becomes 2; 8 cores give
    // 8 threads and 64 give 16. A number set in the configuration is taken as it is, outside this
    // range too.
    const std::int64_t threads =
        http.threads > 0 ? http.threads : std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 2, 16);
    // Two more than the worker threads, so 8 threads get 10 connections and some remain when each
    // worker holds one.
    const auto dbConnections = static_cast<std::size_t>(threads) + 2;
    const std::size_t connections = maxConnections(http, dbConnections);

    std::unique_ptr<Store> storage;
    // Declared after storage so that it is destroyed first: it is given a reference to the store.
    std::unique_ptr<ConfigFollower> follower;
    if (std::string url = databaseUrl(options); !url.empty()) {
        // Held as the concrete type for now, since the shared secrets and the configuration
        // overrides are not reached through Store. Only a SHA-256 fingerprint of each secret goes
        // to the database: the first replica records it and later ones must match.
        auto pg = std::make_unique<PostgresStore>(url, dbConnections);
        // Every replica must hold the same keys, or a code sent through one is refused by another.
        for (const auto& [name, secret] : {std::pair<std::string, std::string>{"otp.key", secrets.otpPepper},
                                           {"page.key", secrets.pageKey},
                                           {kConsoleKeyFile, consoleKey}})
            if (!pg->sameSharedSecret(name, server::crypto::sha256Hex(secret)))
                throw std::runtime_error("the data folder's " + name +
                                         " differs from the one the other replicas on this database use: give every "
                                         "replica the same otp.key, page.key and console.key");
        follower = std::make_unique<ConfigFollower>(*pg, dir / "config.json");
        // The payment provider and the trusted proxies below are taken from this newer snapshot,
        // while the thread and connection numbers keep the values read before it.
        config.reload();
        cfg = config.snapshot();
        // Moving the pointer changes the owner and not the object's address, so the reference
        // given to the follower stays valid.
        storage = std::move(pg);
    } else {
        // A quick check at start finds a damaged file before it is served; very large files may skip it.
        storage = std::make_unique<SqliteStore>((dir / "talvine.db").string(), dbConnections,
                                                !options.has("skip-integrity-check"));
    }
    ConfiguredSmsSender sms(config, options.valueOr("sms-outbox", (dir / "sms-outbox.jsonl").string()));
    server::SystemClock clock;
    std::string why;
    // The choice also depends on whether the server listens on loopback only, and a refusal leaves
    // its reason in why for the log.
    switch (paymentProvider(*cfg.root, onLoopback, &why)) {
    case PaymentProvider::Local:
        spdlog::warn("payment.provider is \"local\": the payment page's Pay button adds coins without any payment "
                     "(for development only)");
        break;
    case PaymentProvider::None:
        spdlog::warn("payments are refused: {}", why);
        break;
    case PaymentProvider::Gateway:
        break;
    }
    Service service(*storage, config, sms, clock, secrets, onLoopback);
    std::unique_ptr<server::metrics::MetricsServer> metricsPage;
    if (auto at = options.value("metrics-listen")) {
        metricsPage = std::make_unique<server::metrics::MetricsServer>(*at, service.metrics());
        spdlog::info("metrics on {}", metricsPage->address());
    }
    std::unique_ptr<Console> console;
    // Declared after console, which it refers to, so it goes first on any early exit as well.
    std::unique_ptr<ConsoleServer> consolePages;
    if (auto at = options.value("console-listen")) {
        console = std::make_unique<Console>(*storage, config, clock, consoleKey,
                                            ConfigLayers{baseConfig, (dir / "config.json").string()});
        consolePages = std::make_unique<ConsoleServer>(*at, *console);
        spdlog::info("console on {}", consolePages->address());
    }
    // Read once, like the other http.* settings: a balancer added later needs a restart.
    auto proxies = TrustedProxies::fromConfig(*cfg.root);
    if (!proxies.empty())
        spdlog::info("the client address of a request from a trusted proxy is taken from its X-Forwarded-For");
    // The handler captures the service by reference; the server is declared later and so is
    // destroyed before it.
    HttpServer server(
        listen.host, listen.port, static_cast<std::size_t>(http.maxBodyBytes),
        [&](const HttpRequest& r, Respond respond) { service.handle(r, std::move(respond)); }, connections,
        std::move(proxies), ConnectionLimits::from(http));
    // Blocks while the server serves, so everything below it is the shutdown.
    server.run(static_cast<std::size_t>(threads), true,
               [&] { spdlog::info("listening on {}:{}", server.host(), server.port()); });
    // The console's pages close first, while the console and the store behind them still exist;
    // only then is the service stopped.
    consolePages.reset();
    service.stop();
    spdlog::info("stopped");
    return 0;
}

} // namespace talvine::backend
