// talvine-arena: the room service and the game server behind it.
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "arena/Arena.h"
#include "common/Crypto.h"
#include "common/Logging.h"

using namespace talvine;

namespace {

const char* kUsage = R"(Usage:
  talvine-arena --listen HOST:PORT --backend-url URL --internal-secret-file FILE [--config FILE]
                [--log-level LEVEL]
      Runs the room service and the game server. Logs "listening on HOST:PORT" when ready (port 0 picks a
      free port). SIGINT or SIGTERM stops it: games in progress end as abandoned and the stakes go back.
      --listen HOST:PORT          address the app's room client connects to (WebSocket)
      --backend-url URL           the backend, http://HOST:PORT (its internal API checks logins and settles)
      --internal-secret-file FILE the secret shared with the backend's internal API
      --config FILE               JSON object of settings (recovery_seconds, turn_seconds, ...; see
                                  docs/arena.md)
      --log-level LEVEL           debug, info (default), warn or error

  talvine-arena --help
)";

std::string readFile(const std::string& path, const char* what) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--help" || a == "-h") {
                std::cout << kUsage;
                return 0;
            }
            if (a.rfind("--", 0) != 0 || i + 1 >= argc) throw std::runtime_error("unexpected argument " + a);
            options[a.substr(2)] = argv[++i];
        }
        for (const auto& [k, v] : options)
            if (k != "listen" && k != "backend-url" && k != "internal-secret-file" && k != "config" && k != "log-level")
                throw std::runtime_error("unknown option --" + k);
        for (const char* required : {"listen", "backend-url", "internal-secret-file"})
            if (!options.count(required)) throw std::runtime_error(std::string("--") + required + " is required");
        server::setupLogging("arena", options.count("log-level") ? options["log-level"] : "info");
        server::crypto::init();

        arena::ArenaOptions o;
        const std::string listen = options["listen"];
        const auto colon = listen.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("--listen must be HOST:PORT");
        o.host = listen.substr(0, colon);
        const int port = std::stoi(listen.substr(colon + 1));
        if (port < 0 || port > 65535) throw std::runtime_error("the port must be 0 to 65535");
        o.port = static_cast<unsigned short>(port);
        o.backendUrl = options["backend-url"];
        o.internalSecret = trimmed(readFile(options["internal-secret-file"], "internal secret"));
        if (o.internalSecret.empty()) throw std::runtime_error("the internal secret file is empty");
        if (options.count("config")) {
            auto json = nlohmann::json::parse(readFile(options["config"], "config"), nullptr, false);
            if (json.is_discarded()) throw std::runtime_error("the config file is not JSON");
            o.settings = arena::Settings::fromJson(json);
        }

        arena::Arena arena(o);
        // The stop signals are handled on the arena's own thread, set up before readiness is announced.
        arena.run(true, [&] { spdlog::info("listening on {}:{}", o.host, arena.port()); });
        spdlog::info("stopped");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "talvine-arena: " << e.what() << "\n" << (options.empty() ? kUsage : "");
        return 2;
    }
}
