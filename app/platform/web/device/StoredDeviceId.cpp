/*
 * Takes the device identifier from the page's storage, or makes and stores a new one if that is
 * missing or malformed.
 */
#include "platform/web/device/StoredDeviceId.h"

#include <cstdlib>
#include <string>

#include "platform/device/Device.h"

extern "C" {
char* talvine_device_id();
void talvine_device_keep_id(const char* id);
}

namespace talvine::device {

void openStoredId() {
    char* raw = talvine_device_id();
    std::string id = raw ? raw : "";
    // The page's string is already copied, and freeing null does nothing.
    std::free(raw);
    if (!Device::wellFormed(id)) {
        id = Device::newIdentifier();
        talvine_device_keep_id(id.c_str());
    }
    Device::useIdentifier(id);
}

} // namespace talvine::device
