#pragma once
// What the app asks of the device: its unique identifier, the platform, the app's version text and
// network reachability. Where the identifier is kept is the platform's (the desktop's: a file of its own
// in the data folder, outside the preferences store, so clearing the preferences at log-out keeps it;
// platform/desktop/device/DeviceIdFile.h), which hands it over with useIdentifier.
#include <string>

namespace talvine::device {

class Device {
public:
    // 32 lower-case hex digits (128 random bits), stable for the install. Until the platform hands
    // over the stored one, one random identifier per process.
    static std::string uniqueIdentifier();
    // "Android", "Linux", "Windows", "macOS" or "Web" (the browser build).
    static std::string platformName();
    // The app's version text from the settings.
    static std::string appVersion();
    // Desktop builds have no reachability probe and report reachable; a request that cannot get
    // through fails on its own.
    static bool networkReachable();

    // The identifier from now on (the platform's stored one).
    static void useIdentifier(std::string id);
    // A fresh identifier: 32 lower-case hex digits of non-deterministic bits (std::random_device).
    static std::string newIdentifier();
    // Whether text looks like an identifier.
    static bool wellFormed(const std::string& id);
    // Tests: forget the identifier handed over.
    static void resetForTests();
};

} // namespace talvine::device
