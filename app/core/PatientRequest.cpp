/*
 * Sends a request and turns its reply, refusal or silence into at most one call of ok or failed.
 * The ticket tells the current answer from a stale one.
 */
#include "core/PatientRequest.h"

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "platform/engine/Engine.h" // Component::service

namespace talvine::core {

void PatientRequest::ask(RequestChannel::Form form, Ok ok, Failed failed) {
    const std::uint64_t ticket = ++asked_;
    owner_.service<RequestChannel>().startRequest(std::move(form),
                                                  {owner_, [this, ticket, ok, failed](bool e, std::string r) {
                                                       if (ticket == asked_) answered(e, r, ok, failed);
                                                   }});
    if (timer_) owner_.cancelInvoke(timer_);
    timer_ = owner_.invoke(patience_, [this, failed] {
        timer_ = 0;
        // Voids the ticket, so an answer that comes after the timeout is ignored.
        ++asked_;
        failed(refusals_.noAnswer);
    });
}

void PatientRequest::drop() {
    ++asked_;
    if (timer_) owner_.cancelInvoke(timer_);
    timer_ = 0;
}

void PatientRequest::answered(bool success, const std::string& body, const Ok& ok, const Failed& failed) {
    // The timer is cleared before the callbacks run: ok or failed may ask again, and that newer
    // timer must not be cancelled here.
    if (timer_) owner_.cancelInvoke(timer_);
    timer_ = 0;
    const auto reply = reply::read(success, body);
    if (!reply) return failed(refusals_.failed);
    if (!reply::ok(*reply)) {
        const std::string message = reply::message(*reply);
        return failed(message.empty() ? refusals_.failed : message);
    }
    ok(*reply);
}

} // namespace talvine::core
