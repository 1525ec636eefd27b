#pragma once
// What the app asks of the device: its unique identifier, the platform, the app's version text and
// network reachability. The identifier lives in its own file in the data folder, outside the
// preferences store, so clearing the preferences (log-out) keeps it.
#include <filesystem>
#include <string>

namespace talvine::device {

class Device {
public:
    static constexpr const char* kIdFile = "device-id";

    // Uses (or creates) the identifier file in dataDir from now on.
    static void open(const std::filesystem::path& dataDir);
    // 32 lower-case hex digits (128 random bits), stable for the install. Without open(), one random
    // identifier per process.
    static std::string uniqueIdentifier();
    // "Android", "Linux", "Windows" or "macOS".
    static std::string platformName();
    // The app's version text from the settings.
    static std::string appVersion();
    // Desktop builds have no reachability probe and report reachable; a request that cannot get
    // through fails on its own.
    static bool networkReachable();

    // The identifier stored in dir, made and written atomically when missing or unreadable.
    static std::string loadOrCreateId(const std::filesystem::path& dir);
    // Tests: forget the opened folder.
    static void resetForTests();
};

} // namespace talvine::device
