/*
 * Reads the device identifier from its file, or makes a new one and saves it, and hands it to
 * Device. When saving fails, the error is logged and the new identifier still serves this run.
 */
#include "platform/desktop/device/DeviceIdFile.h"

#include <system_error>

#include "platform/desktop/prefs/AtomicFile.h"
#include "platform/device/Device.h"
#include "platform/files/FileBytes.h"
#include "platform/log/Log.h"

namespace talvine::device {

std::string loadOrCreateId(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / kIdFile;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string id = files::readAll(file).value_or("");
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (Device::wellFormed(id)) return id;
        log::warning("Device: device id file unreadable, making a new one");
    }
    std::string id = Device::newIdentifier();
    // A failure here is not thrown; it shows up as the failed write below.
    std::filesystem::create_directories(dir, ec);
    std::string error;
    // Mode 0600 leaves the file to its owner alone. The newline added here is stripped on loading.
    if (!prefs::writeAtomically(file, id + "\n", 0600, error))
        log::error("Device: cannot save the device id: " + error);
    return id;
}

void openIdFile(const std::filesystem::path& dataDir) {
    Device::useIdentifier(loadOrCreateId(dataDir));
}

} // namespace talvine::device
