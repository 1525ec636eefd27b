/*
 * Reads and changes the configuration, which is made of three layers: the built-in defaults, the
 * base file and the overrides. ConfigStore works on files, so when the store is a PostgresStore
 * the overrides are copied from the database into a temporary folder first, and after a change the
 * file's text goes back to the database. With any other store the overrides file named in the
 * layers is used directly.
 */
#include "backend/ConfigChanges.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "backend/Defaults.h"
#include "backend/PostgresStore.h"
#include "common/ConfigStore.h"
#include "common/TextFile.h"

namespace talvine::backend {

namespace fs = std::filesystem;

namespace {

// A folder of this process's own for a copy of the configuration, removed at the end.
class ScratchDir {
public:
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change, and it
    // makes the folder for its owner only.
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "talvine-config-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, while the other may still be using it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Gives the value as JSON text, so a string keeps its quotes and an empty string differs from a
// missing key, which gives no text at all.
std::string valueText(server::ConfigStore& cfg, const std::string& key) {
    const nlohmann::json eff = cfg.effective();
    const nlohmann::json* v = server::ConfigStore::find(eff, key);
    return v ? v->dump() : std::string();
}

} // namespace

nlohmann::json effectiveConfig(Store& store, const ConfigLayers& layers) {
    if (auto* pg = dynamic_cast<PostgresStore*>(&store)) {
        ScratchDir scratch;
        const std::string overrides = (scratch.path() / "config.json").string();
        server::replaceTextFile(overrides, pg->configOverrides().body);
        return server::ConfigStore(defaultConfig(), layers.baseFile, overrides).effective();
    }
    return server::ConfigStore(defaultConfig(), layers.baseFile, layers.overridesFile).effective();
}

// Takes no store, so it sees the overrides file only and never overrides kept in a database.
std::string configValueText(const ConfigLayers& layers, const std::string& key) {
    server::ConfigStore cfg(defaultConfig(), layers.baseFile, layers.overridesFile);
    return valueText(cfg, key);
}

void changeConfig(Store& store, const ConfigLayers& layers, const std::string& key, const std::string& value,
                  const std::string& by, std::int64_t now) {
    std::string before, after;
    if (auto* pg = dynamic_cast<PostgresStore*>(&store)) {
        ScratchDir scratch;
        const std::string overrides = (scratch.path() / "config.json").string();
        // Read, changed and written back under the row's lock, so two changes at once both stay.
        pg->changeConfigOverrides([&](const std::string& current) {
            server::replaceTextFile(overrides, current);
            server::ConfigStore cfg(defaultConfig(), layers.baseFile, overrides);
            before = valueText(cfg, key);
            cfg.set(key, value);
            server::ConfigStore changed(defaultConfig(), layers.baseFile, overrides);
            after = valueText(changed, key);
            return server::readTextFile(overrides).value_or("");
        });
    } else {
        server::ConfigStore cfg(defaultConfig(), layers.baseFile, layers.overridesFile);
        before = valueText(cfg, key);
        cfg.set(key, value);
        // Read back through a new ConfigStore, so the history shows what the file now yields.
        after = configValueText(layers, key);
    }
    // A value set to what it was already is no change to keep.
    if (before != after) store.addConfigChange({0, key, before, after, by, now});
}

} // namespace talvine::backend
