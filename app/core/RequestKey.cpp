/*
 * Remembers the values a key was made for and repeats the key until they change or the backend
 * accepts.
 */
#include "core/RequestKey.h"

#include "platform/device/Device.h"

namespace talvine::core {

const std::string& RequestKey::forIntent(const std::string& values) {
    if (!kept_ || values != values_) {
        values_ = values;
        key_ = device::Device::newIdentifier(); // 32 hex digits of non-deterministic bits
        kept_ = true;
    }
    return key_;
}

void RequestKey::accepted() {
    kept_ = false;
}

} // namespace talvine::core
