#pragma once
// Layered JSON configuration: built-in defaults, then an optional base file, then the live overrides file
// that `config set` writes. Files are re-read when they change, so a change needs no restart.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace talvine::server {

struct ConfigSnapshot {
    std::shared_ptr<const nlohmann::json> root;
    std::uint64_t revision = 0;
};

class ConfigStore {
public:
    ConfigStore(nlohmann::json defaults, std::string baseFile, std::string overridesFile);
    ~ConfigStore();

    // The current configuration; checks the files for changes at most every 50 ms.
    ConfigSnapshot snapshot();
    // Forces a re-read now (tests, start-up).
    void reload();

    // Effective value at a dotted path (array elements by index); nullptr json when absent.
    static const nlohmann::json* find(const nlohmann::json& root, const std::string& dottedPath);
    static void deepMerge(nlohmann::json& into, const nlohmann::json& from);

    // Writes VALUE at the path into the overrides file. The text is read according to the kind of the
    // value already there (text stays text, a number must be a number, ...). Throws std::runtime_error with
    // a message for the operator when the value does not fit.
    void set(const std::string& dottedPath, const std::string& valueText);
    nlohmann::json effective();

private:
    struct FileStamp {
        bool exists = false;
        std::int64_t mtimeNs = 0;
        std::int64_t size = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stamp(const std::string& path);
    void loadLocked();

    std::unique_ptr<nlohmann::json> defaults_;
    std::string baseFile_;
    std::string overridesFile_;
    std::mutex mutex_;
    std::shared_ptr<const nlohmann::json> current_;
    std::uint64_t revision_ = 0;
    FileStamp baseStamp_, overridesStamp_;
    std::chrono::steady_clock::time_point lastCheck_{};
};

} // namespace talvine::server
