/*
 * Writes the settings to a file, starts the arena on it, keeps the port that start() returns and
 * stops the child on destruction.
 */
#include "ArenaProcess.h"

#include <csignal>
#include <fstream>

namespace talvine::e2e {

ArenaProcess::ArenaProcess(unsigned short backendPort, const std::filesystem::path& secretFile,
                           const nlohmann::json& settings, const std::filesystem::path& dir) {
    const auto config = dir / "arena.json";
    // The temporary stream closes at the end of this statement, so the settings are written out
    // before the child starts.
    std::ofstream(config) << settings.dump(2);
    port_ = child_.start({std::string(TALVINE_BIN_DIR) + "/talvine-arena", "--listen", "127.0.0.1:0", "--backend-url",
                          "http://127.0.0.1:" + std::to_string(backendPort), "--internal-secret-file",
                          secretFile.string(), "--config", config.string(), "--metrics-listen", "127.0.0.1:0"});
}

unsigned short ArenaProcess::metricsPort() {
    return child_.loggedPort("metrics on 127.0.0.1:"); // logged before readiness
}

ArenaProcess::~ArenaProcess() {
    child_.stop(SIGTERM);
}

} // namespace talvine::e2e
