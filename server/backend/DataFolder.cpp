/*
 * Keeps small text files in the data folder: secrets created once and then reread, and the
 * recorded path of the base configuration.
 */
#include "backend/DataFolder.h"

#include "common/Crypto.h"
#include "common/SecretFile.h"
#include "common/TextFile.h"

namespace talvine::backend {

namespace fs = std::filesystem;

std::string dataSecret(const fs::path& dir, const std::string& name) {
    const fs::path file = dir / name;
    if (!fs::exists(file)) server::replaceTextFile(file.string(), server::crypto::randomHex(32) + "\n", true);
    return server::requireSecretFile(file.string(), "data secret");
}

std::string baseConfigFile(const fs::path& dir) {
    std::string text = server::readTextFile((dir / "config-file.path").string()).value_or("");
    // Only the first line counts; without a newline find gives npos and the whole text is kept.
    return text.substr(0, text.find('\n'));
}

void recordBaseConfigFile(const fs::path& dir, const std::string& file) {
    server::replaceTextFile((dir / "config-file.path").string(), file + "\n");
}

bool dataFolderOpenToOthers(const fs::path& dir) {
    // A single group or other bit is enough: 0750 gives true, 0700 false.
    return (fs::status(dir).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
}

} // namespace talvine::backend
