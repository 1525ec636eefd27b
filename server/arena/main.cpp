// talvine-arena: the room service and the game server behind it.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "arena/Arena.h"
#include "common/Crypto.h"
#include "common/Logging.h"
#include "common/ProgramOptions.h"
#include "common/SecretFile.h"

using namespace talvine;

namespace {

const char* kUsage = R"(Usage:
  talvine-arena --listen HOST:PORT --backend-url URL --internal-secret-file FILE [--config FILE]
                [--log-level LEVEL] [--log-format text|json] [--metrics-listen HOST:PORT]
                [--role gateway|host --directory URL --node-id NAME [--internal-listen HOST:PORT]]
      Runs the room service and the game server. Logs "listening on HOST:PORT" when ready (port 0 picks a
      free port). SIGINT or SIGTERM stops it: games in progress end as abandoned and the stakes go back.
      --listen HOST:PORT          address the app's room client connects to (WebSocket)
      --backend-url URL           the backend, http://HOST:PORT (its internal API checks logins and settles)
      --internal-secret-file FILE the secret shared with the backend's internal API
      --config FILE               JSON object of settings (recovery_seconds, turn_seconds, ...; see
                                  docs/arena.md)
      --log-level LEVEL           debug, info (default), warn or error
      --log-format text|json      plain lines (default) or one JSON object a line; a line logged for a
                                  client's request carries its id, which the arena's calls to the backend
                                  send as X-Request-Id
      --metrics-listen HOST:PORT  serves /metrics (Prometheus's text format) there, an internal address
                                  apart from --listen; logs "metrics on HOST:PORT" (port 0 picks one)
      --role gateway|host         a node of a cluster (docs/scale.md), in the directory, beating every 5 s;
                                  it ends the games of nodes dead past 15 s through the backend. A gateway
                                  takes the players' links and sends their room requests to the hosts; a
                                  host runs the rooms, and ends its games as abandoned once cut off from
                                  the directory for 10 s. Without --role the arena is alone.
      --internal-listen HOST:PORT a host's listener for the gateways' internal links (default 127.0.0.1:0;
                                  logged as "internal link on HOST:PORT")
      --directory URL             the cluster's directory, postgresql://... (a password goes in PGPASSFILE,
                                  never in the URL)
      --node-id NAME              this node's id, unique in the cluster: 1 to 32 of A-Z a-z 0-9 - _

  talvine-arena --help
)";

// Reads the whole file by streaming its buffer into a string. A path that cannot be opened throws
// with `what` in the text, so main ends with "cannot read the config file PATH". An empty file
// gives an empty string, which the JSON check in main then refuses.
std::string readFile(const std::string& path, const char* what) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Turns the command line into ArenaOptions, builds the Arena and runs it until it stops. The exit
// code is 0 after help or a normal stop, and 2 when a std::exception reaches the handler at the
// bottom.
int main(int argc, char** argv) {
    // Declared outside the try so the handler can still look at it: it has no value when the
    // parser itself threw.
    std::optional<server::ProgramOptions> options;
    try {
        options.emplace(argc, argv, 1,
                        server::ProgramOptions::Known{{"listen", "backend-url", "internal-secret-file", "config",
                                                       "log-level", "metrics-listen", "log-format", "role", "directory",
                                                       "node-id", "internal-listen"}});
        // Answered before the required options are read, so --help works alone.
        if (options->has("help")) {
            std::cout << kUsage;
            return 0;
        }
        if (!options->positional().empty())
            throw std::runtime_error("unexpected argument " + options->positional().front());
        // Each of these throws when its option is missing, so a bad command line ends here, before
        // logging is set up or the secret is read.
        const auto listen = server::listenAddress(options->required("listen"));
        const std::string backendUrl = options->required("backend-url");
        const std::string secretFile = options->required("internal-secret-file");
        // Set up before the Arena is built, so the lines logged from here on follow the chosen
        // level and format.
        server::setupLogging("arena", options->valueOr("log-level", "info"), options->valueOr("log-format", "text"));
        server::crypto::init();

        arena::ArenaOptions o;
        o.host = listen.host;
        o.port = listen.port;
        o.backendUrl = backendUrl;
        o.internalSecret = server::requireSecretFile(secretFile, "internal secret");
        o.metricsListen = options->valueOr("metrics-listen", "");
        // The cluster fields are filled only when a role is given, and the directory and node id
        // then become required. Without a role they keep their defaults.
        if (auto role = options->value("role")) {
            if (*role != "host" && *role != "gateway") throw std::runtime_error("--role must be gateway or host");
            // The check above let only two names through, so false here means host.
            o.cluster.gateway = *role == "gateway";
            o.cluster.directoryUrl = options->required("directory");
            o.cluster.nodeId = options->required("node-id");
            if (auto internal = options->value("internal-listen")) {
                // Only a host has a listener for internal links, so a gateway given this option is
                // refused rather than having it ignored.
                if (o.cluster.gateway) throw std::runtime_error("--internal-listen goes with --role host");
                const auto at = server::listenAddress(*internal);
                o.cluster.internalHost = at.host;
                o.cluster.internalPort = at.port;
            }
        } else if (options->has("directory") || options->has("node-id") || options->has("internal-listen")) {
            // Without --role these options would have no effect. For example, --node-id a alone
            // stops the start instead of quietly running a lone arena.
            throw std::runtime_error("--directory, --node-id and --internal-listen go with --role");
        }
        if (auto config = options->value("config")) {
            // The last argument turns parse exceptions off: bad text comes back as a discarded
            // value, which the next line turns into a plain message.
            auto json = nlohmann::json::parse(readFile(*config, "config"), nullptr, false);
            if (json.is_discarded()) throw std::runtime_error("the config file is not JSON");
            o.settings = arena::Settings::fromJson(json);
        }

        // Built only once all options and files have been read. The metrics address is asked for
        // before run() and is empty when there is nothing to announce.
        arena::Arena arena(o);
        if (const std::string at = arena.metricsAddress(); !at.empty()) spdlog::info("metrics on {}", at);
        // The stop signals are handled on the arena's own thread, set up before readiness is announced.
        arena.run(true, [&] { spdlog::info("listening on {}:{}", o.host, arena.port()); });
        spdlog::info("stopped");
        return 0;
    } catch (const std::exception& e) {
        // The usage text follows the message only when parsing failed or no options were given. A
        // wrong value, such as an unknown role, gets the message alone.
        std::cerr << "talvine-arena: " << e.what() << "\n" << (!options || options->empty() ? kUsage : "");
        return 2;
    }
}
