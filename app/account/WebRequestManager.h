#pragma once
// The app's only road to the backend: every action is a form posted to one address. The channel
// adds the envelope, posts the form without blocking the main thread, handles what is the same for
// every action (transport failures, a token that is no longer valid) and hands the rest of the
// reply to the caller's callback on the main thread, while the caller is alive.
#include <string>
#include <utility>
#include <vector>

#include "core/RequestChannel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Lifetime.h"

namespace talvine::account {

// status true: a reply arrived and responsecode is its body; false: transport failure and
// responsecode is the error text. Made from its owner: {*this, [this](bool e, std::string r) {...}}.
using RequestData = core::RequestChannel::RequestData;
using Form = core::RequestChannel::Form;

// Other layers reach it as the run's core::RequestChannel.
class WebRequestManager : public engine::Component, public core::RequestChannel {
public:
    static WebRequestManager* getInstance() { return engine::instanceOf<WebRequestManager>(); }

    // Posts form (beginning with "TAG") plus the envelope; requestedData runs later on the main
    // thread, once, unless the reply is "NOT_VALID" or unreadable, or its owner is gone by then.
    void startRequest(Form form, RequestData requestedData) override;

    bool Offline() const { return offline_; }
    void Offline(bool value) { offline_ = value; }

    // Analytics (written to a local events file) and the push token.
    bool analyticsInitialized = false;
    void sendEvent(const std::string& msg);
    void sendEventWithValue(const std::string& msg, const std::string& value);
    void OnTokenReceived(const std::string& sender, const std::string& token);
    void InitializeAnalytics();

    // The base address, from the settings.
    std::string URL;

    void awake() override;

    // The form's body as it goes out (envelope included), for tests of the wire format.
    static std::string encodeBody(const Form& form);

private:
    engine::Routine start1(Form form, RequestData requestedData);
    bool staysOffline(bool wasOffline) const;
    bool offline_ = false;
};

} // namespace talvine::account
