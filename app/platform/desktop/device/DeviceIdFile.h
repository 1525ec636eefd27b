#pragma once
// The desktop keeps the device identifier in its own file in the data folder (device-id), outside the
// preferences store, so clearing the preferences (log-out) keeps it.
#include <filesystem>
#include <string>

namespace talvine::device {

inline constexpr const char* kIdFile = "device-id";

// The identifier stored in dir, made and written atomically when missing or unreadable.
std::string loadOrCreateId(const std::filesystem::path& dir);
// Uses (or creates) the identifier file in dataDir from now on (Device::uniqueIdentifier).
void openIdFile(const std::filesystem::path& dataDir);

} // namespace talvine::device
