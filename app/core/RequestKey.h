#pragma once
// The key of one intent that moves money (a withdrawal, a payment order, a watched video's reward),
// sent as "request_key": made when the intent is first sent and sent again with every retry of it, so
// the backend does it once however often it arrives. Other values are another intent with a new key,
// and so is whatever follows an accepted one.
#include <string>

namespace talvine::core {

class RequestKey {
public:
    // The key for an intent with these values: the kept one while they stay the same, else a new one.
    const std::string& forIntent(const std::string& values);
    // The backend accepted the intent: the next one is new.
    void accepted();

private:
    bool kept_ = false;
    std::string values_;
    std::string key_;
};

} // namespace talvine::core
