/*
 * Keeps an identifier in a file and a copy of it in memory behind a mutex. open() fills the copy
 * from the file, and uniqueIdentifier() hands the copy out, making a random one if there is none
 * yet. So open() has to come first for the stored identifier to be used from the start.
 */
#include "platform/device/Device.h"

#include "platform/log/Log.h"
#include "platform/prefs/AtomicFile.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <mutex>
#include <sodium.h>
#include <system_error>

namespace talvine::device {

namespace {

// 16 bytes make 32 hex digits. With another size, wellFormed() would refuse the identifiers
// already stored and they would be replaced.
constexpr std::size_t kIdBytes = 16;

std::mutex& idMutex() {
    static std::mutex m;
    return m;
}

// Hold idMutex() while using this reference. An empty text means that no identifier has been set
// yet.
std::string& cachedId() {
    static std::string id;
    return id;
}

std::string randomId() {
    // A static local, so the library is set up once, before the first random bytes are drawn.
    static const int init = sodium_init();
    (void)init;
    unsigned char bytes[kIdBytes];
    randombytes_buf(bytes, sizeof bytes);
    // One char more than the digits, for the zero that sodium_bin2hex writes at the end.
    char hex[kIdBytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

bool wellFormed(const std::string& id) {
    return id.size() == kIdBytes * 2 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::string Device::loadOrCreateId(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / kIdFile;
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (existed) {
        std::string id = prefs::readAll(file).value_or("");
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (wellFormed(id)) return id;
        log::warning("Device: device id file unreadable, making a new one");
    }
    // Reached when the file is missing or its text is not well formed. If saving fails, the new
    // identifier is still returned and serves this run, but the next one will not find it.
    std::string id = randomId();
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (!prefs::writeAtomically(file, id + "\n", 0600, error))
        log::error("Device: cannot save the device id: " + error);
    return id;
}

void Device::open(const std::filesystem::path& dataDir) {
    // Done before the lock is taken, so other threads do not wait for the disk.
    std::string id = loadOrCreateId(dataDir);
    std::lock_guard lock(idMutex());
    cachedId() = std::move(id);
}

std::string Device::uniqueIdentifier() {
    std::lock_guard lock(idMutex());
    if (cachedId().empty()) cachedId() = randomId();
    return cachedId();
}

void Device::resetForTests() {
    std::lock_guard lock(idMutex());
    cachedId().clear();
}

std::string Device::platformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

std::string Device::appVersion() {
    return settings::Settings::current().appVersion;
}

bool Device::networkReachable() {
    return true;
}

} // namespace talvine::device
