#pragma once
// The push-messaging registration token, sent as "fcm" with every backend request. Written only by
// the request channel (through RequestChannel::pushRegistration) when the messaging service hands it
// a token; empty until then.
#include <string>

namespace talvine::core {

struct PushRegistration {
    std::string FCM_ID;
};

} // namespace talvine::core
