#pragma once
// Failed logins slow the guesser without locking the owner out. Failures count per number and device
// and per number and client address: after `freeFailures` of them each further attempt from there waits
// a delay that doubles from `firstDelay` up to `maxDelay`, while the owner on another device and
// address logs in as usual. Across numbers, a device or an address with too many failures in the
// window is refused as well.
//
// An attempt is reserved (counted as failed) before its password is checked, so guesses sent all at
// once get no more checks than guesses sent one after the other; a success takes its reservation back
// and clears its number's keys. The counts live in the store, so every replica sees the same ones.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/ServiceSettings.h"
#include "backend/Store.h"

namespace talvine::backend {

class LoginGate {
public:
    // The "login" settings (ServiceSettings.h).
    using Settings = LoginSettings;

    struct Ticket {
        std::vector<std::string> numberKeys;
        std::vector<std::string> wideKeys;
        std::int64_t at = 0;
    };

    explicit LoginGate(Store& store) : store_(store) {}

    // The reservation for one attempt; nullopt when it must wait (retryAfter: seconds, at least 1).
    // knownDevice: the number's owner has logged in from this device before; the number's count at the
    // client address (which the owner may share with a guesser) does not hold it back.
    std::optional<Ticket> reserve(const std::string& mobile, const std::string& device, const std::string& address,
                                  bool knownDevice, std::int64_t now, const Settings& s, std::int64_t& retryAfter);
    // The password was right.
    void succeeded(const Ticket& t, const Settings& s);
    // The password was never checked (the service was busy): the attempt does not count.
    void release(const Ticket& t, const Settings& s);
    // The number's owner proved it another way (a code sent to it): its failures from this device and
    // address are forgotten.
    void forget(const std::string& mobile, const std::string& device, const std::string& address);

private:
    static std::int64_t delayAfter(int failures, const Settings& s);

    Store& store_;
};

} // namespace talvine::backend
