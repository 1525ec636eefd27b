#pragma once
// A screen's request to the backend that waits a bounded time for its answer: one at a time (a newer ask
// makes an older answer void), and after `patience` seconds without an answer it fails with `noAnswer`.
// The answer comes read: an OK reply, or why the request failed (the backend's message, else `failed`).
// Its timer and callback belong to the owning component and end with it.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/RequestChannel.h"
#include "platform/engine/Component.h"

namespace talvine::core {

class PatientRequest {
public:
    struct Refusals {
        std::string failed;   // no readable reply, or a refusal without a message
        std::string noAnswer; // the patience ran out
    };
    using Ok = std::function<void(const nlohmann::json& reply)>;
    using Failed = std::function<void(const std::string& why)>;

    PatientRequest(engine::Component& owner, double patienceSeconds, Refusals refusals)
        : owner_(owner), patience_(patienceSeconds), refusals_(std::move(refusals)) {}

    void ask(RequestChannel::Form form, Ok ok, Failed failed);
    // Whatever is under way is void from now on.
    void drop();

private:
    void answered(bool success, const std::string& body, const Ok& ok, const Failed& failed);

    engine::Component& owner_;
    double patience_;
    Refusals refusals_;
    std::uint64_t asked_ = 0; // the ask whose answer is awaited; anything else is stale
    engine::TimerId timer_ = 0;
};

} // namespace talvine::core
