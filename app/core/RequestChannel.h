#pragma once
// The backend request channel as the layers beside account see it: app/account's WebRequestManager
// is the one the app runs, and it takes this service slot while it lives. Replies are read with
// core/BackendReply.h.
//
//   service<core::RequestChannel>().startRequest({{"TAG", "ACCOUNT"}, ...}, {*this, [this](bool e, std::string r)
//   {...}});
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Lifetime.h"

namespace talvine::core {

class GameManager;
struct PushRegistration;

class RequestChannel {
public:
    // status true: a reply arrived and responsecode is its body; false: transport failure and
    // responsecode is the error text.
    using RequestData = engine::Callback<void(bool status, std::string responsecode)>;
    using Form = std::vector<std::pair<std::string, std::string>>;

    virtual ~RequestChannel() = default;
    // Posts form (beginning with "TAG") plus the envelope; requestedData runs later on the main
    // thread, once, unless the reply is "NOT_VALID" or unreadable, or its owner is gone by then.
    virtual void startRequest(Form form, RequestData requestedData) = 0;

protected:
    // The push token that goes with every request: the channel keeps it, nothing else writes it.
    static PushRegistration& pushRegistration(GameManager& gm);
};

} // namespace talvine::core
