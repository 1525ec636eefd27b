/*
 * Keeps one process-wide identifier behind a mutex and answers fixed questions about the build.
 * The identifier is either handed over through useIdentifier or drawn at random on the first
 * request, and later requests return the same text until it is replaced or cleared.
 */
#include "platform/device/Device.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <random>

#include "platform/settings/Settings.h"

namespace talvine::device {

namespace {
constexpr std::size_t kIdBytes = 16;

std::mutex& idMutex() {
    static std::mutex m;
    return m;
}
std::string& cachedId() {
    static std::string id;
    return id;
}
} // namespace

std::string Device::newIdentifier() {
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < kIdBytes; i += 4) {
        const std::uint32_t bits = source();
        for (int b = 0; b < 4; ++b) {
            // Takes the lowest byte first: bits 0x12345678 append "78563412". Four draws of 32
            // bits fill the 16 bytes.
            const unsigned byte = (bits >> (8 * b)) & 0xff;
            hex += kHex[byte >> 4];
            hex += kHex[byte & 0xf];
        }
    }
    return hex;
}

bool Device::wellFormed(const std::string& id) {
    return id.size() == kIdBytes * 2 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void Device::useIdentifier(std::string id) {
    std::lock_guard lock(idMutex());
    cachedId() = std::move(id);
}

std::string Device::uniqueIdentifier() {
    std::lock_guard lock(idMutex());
    // Check and fill happen under one lock, so threads asking at the same time get the same
    // identifier. An empty string means "none yet", also after useIdentifier("").
    if (cachedId().empty()) cachedId() = newIdentifier();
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
#elif defined(__EMSCRIPTEN__)
    return "Web"; // the page: the browser's own system is not the app's business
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
