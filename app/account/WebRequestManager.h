#pragma once
// The app's only road to the backend: every action is a form posted to one address. The channel
// adds the envelope, posts the form without blocking the main thread, handles what is the same for
// every action (transport failures, a token that is no longer valid) and hands the rest of the
// reply to the caller's callback on the main thread, while the caller is alive.
//
// A form that moves money ("MAKE_PAYMENT_REQUEST", "ACCOUNT", "VIDEO_REWARD") carries a request key:
// the same form sent again before an "OK" answer to it (after no answer, a broken link, the offline
// screen, a refusal) carries the same key, so the backend does it once; after the "OK" the same form
// is a new request. A caller that means a new request with the same values (one more watched video)
// puts a key of its own in the form.
#include <deque>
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
    engine::Routine start1(Form form, RequestData requestedData, std::string intent);
    bool staysOffline(bool wasOffline) const;
    // The key of a money-moving form (its fields before the envelope, intent); a new one for a new form.
    const std::string& keyFor(const std::string& intent);
    void accepted(const std::string& intent);
    bool offline_ = false;
    // Forms not yet answered "OK", with their keys, the oldest first (a few at most are kept).
    std::deque<std::pair<std::string, std::string>> keys_;
};

} // namespace talvine::account
