/*
 * Decides from counts in the store whether a login attempt may go on. reserve builds the attempt's
 * keys, works out the longest wait they call for and, if there is none, counts the attempt and
 * returns a Ticket holding those keys and the time. The ticket then goes to succeeded or to
 * release; after a wrong password neither is needed, as the count already stands as a failure.
 * Check and count share one updateLoginState callback, so they work on the same state.
 */
#include "backend/LoginGate.h"

#include <algorithm>

namespace talvine::backend {

namespace {

// Takes out one entry, not all equal ones: two attempts in the same second leave the same time
// twice, and the other one must still count.
void dropOne(LoginState& state, const std::string& key, std::int64_t at) {
    auto it = state.wide.find(key);
    if (it == state.wide.end()) return;
    if (auto pos = std::find(it->second.begin(), it->second.end(), at); pos != it->second.end()) it->second.erase(pos);
}

// The keys a number's failures count under: from one device, and from one client address.
std::string deviceKey(const std::string& mobile, const std::string& device) {
    return "nd:" + mobile + "|" + device;
}
std::string addressKey(const std::string& mobile, const std::string& address) {
    return "na:" + mobile + "|" + address;
}

} // namespace

// With freeFailures 5, firstDelay 10 and maxDelay 60, 4 failures give 0, 5 give 10, 6 give 20, and
// 8 give 60 instead of 80. The cap of 30 keeps the shift below the integer's width.
std::int64_t LoginGate::delayAfter(int failures, const Settings& s) {
    if (failures < s.freeFailures) return 0;
    int doublings = std::min(failures - s.freeFailures, 30);
    return std::min(s.maxDelay, s.firstDelay << doublings);
}

std::optional<LoginGate::Ticket> LoginGate::reserve(const std::string& mobile, const std::string& device,
                                                    const std::string& address, bool knownDevice, std::int64_t now,
                                                    const Settings& s, std::int64_t& retryAfter) {
    Ticket t;
    t.at = now;
    t.numberKeys.push_back(deviceKey(mobile, device));
    if (!address.empty() && !knownDevice) t.numberKeys.push_back(addressKey(mobile, address));
    std::vector<std::pair<std::string, int>> wide;
    if (!device.empty()) wide.emplace_back("d:" + device, s.perDevice);
    if (!address.empty()) wide.emplace_back("a:" + address, s.perAddress);
    for (const auto& [k, max] : wide) t.wideKeys.push_back(k);

    std::int64_t wait = 0;
    // The store may run this again (a retried transaction): it starts from what it is given each time.
    store_.updateLoginState(t.numberKeys, t.wideKeys, now - s.window, [&](LoginState& state) {
        wait = 0;
        for (const auto& k : t.numberKeys) {
            auto it = state.numbers.find(k);
            if (it == state.numbers.end()) continue;
            // A count left alone for forgetAfter is dropped before its nextAt is looked at, so the
            // number starts again from zero.
            if (it->second.last <= now - s.forgetAfter) {
                state.numbers.erase(it);
                continue;
            }
            wait = std::max(wait, it->second.nextAt - now);
        }
        for (const auto& [k, max] : wide) {
            auto it = state.wide.find(k);
            if (it == state.wide.end()) continue;
            const auto& times = it->second;
            // Times are appended in order, so the front one leaves the window first: with window
            // 600, front 1000 and now 1300, the wait is 300.
            if (static_cast<int>(times.size()) >= max) wait = std::max(wait, times.front() + s.window - now);
        }
        // All keys are checked before one is counted, so a refused attempt adds nothing and asking
        // early does not lengthen the wait.
        if (wait > 0) return;
        for (const auto& k : t.numberKeys) {
            auto& n = state.numbers[k];
            ++n.failures;
            n.last = now;
            n.nextAt = now + delayAfter(n.failures, s);
        }
        for (const auto& k : t.wideKeys) state.wide[k].push_back(now);
    });
    if (wait > 0) {
        retryAfter = wait;
        return std::nullopt;
    }
    return t;
}

// The number's keys go with their earlier failures, but a wide key loses just this attempt: one
// good login must not clear the failures on other numbers.
void LoginGate::succeeded(const Ticket& t, const Settings& s) {
    store_.updateLoginState(t.numberKeys, t.wideKeys, t.at - s.window, [&](LoginState& state) {
        for (const auto& k : t.numberKeys) state.numbers.erase(k);
        for (const auto& k : t.wideKeys) dropOne(state, k, t.at);
    });
}

void LoginGate::release(const Ticket& t, const Settings& s) {
    store_.updateLoginState(t.numberKeys, t.wideKeys, t.at - s.window, [&](LoginState& state) {
        for (const auto& k : t.numberKeys) {
            auto it = state.numbers.find(k);
            if (it == state.numbers.end()) continue;
            if (--it->second.failures <= 0) {
                state.numbers.erase(it);
                continue;
            }
            // With freeFailures 5 and firstDelay 10, going back from 6 failures to 5 moves nextAt
            // from last + 20 to last + 10.
            it->second.nextAt = it->second.last + delayAfter(it->second.failures, s);
        }
        for (const auto& k : t.wideKeys) dropOne(state, k, t.at);
    });
}

// No wide keys are passed, so the counts across numbers stay as they are.
void LoginGate::forget(const std::string& mobile, const std::string& device, const std::string& address) {
    std::vector<std::string> keys{deviceKey(mobile, device)};
    if (!address.empty()) keys.push_back(addressKey(mobile, address));
    store_.updateLoginState(keys, {}, 0, [&](LoginState& state) {
        for (const auto& k : keys) state.numbers.erase(k);
    });
}

} // namespace talvine::backend
