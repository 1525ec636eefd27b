#include "backend/LoginGate.h"

#include <algorithm>

namespace talvine::backend {

namespace {
// Bounds the memory a flood of made-up numbers and devices can make us hold.
constexpr std::size_t kMaxKeys = 200000;
} // namespace

std::int64_t LoginGate::delayAfter(int failures, const Settings& s) {
    if (failures < s.freeFailures) return 0;
    int doublings = std::min(failures - s.freeFailures, 30);
    return std::min(s.maxDelay, s.firstDelay << doublings);
}

void LoginGate::prune(std::int64_t now, const Settings& s) {
    if (numbers_.size() > kMaxKeys)
        std::erase_if(numbers_,
                      [&](const auto& kv) { return kv.second.nextAt <= now && kv.second.last <= now - s.window; });
    if (wide_.size() > kMaxKeys)
        std::erase_if(wide_, [&](const auto& kv) { return kv.second.empty() || kv.second.back() <= now - s.window; });
}

std::optional<LoginGate::Ticket> LoginGate::reserve(const std::string& mobile, const std::string& device,
                                                    const std::string& address, bool knownDevice, std::int64_t now,
                                                    const Settings& s, std::int64_t& retryAfter) {
    Ticket t;
    t.at = now;
    t.numberKeys.push_back("nd:" + mobile + "|" + device);
    if (!address.empty() && !knownDevice) t.numberKeys.push_back("na:" + mobile + "|" + address);
    std::vector<std::pair<std::string, int>> wide;
    if (!device.empty()) wide.emplace_back("d:" + device, s.perDevice);
    if (!address.empty()) wide.emplace_back("a:" + address, s.perAddress);

    std::lock_guard lock(mutex_);
    prune(now, s);
    std::int64_t wait = 0;
    for (const auto& k : t.numberKeys) {
        auto it = numbers_.find(k);
        if (it == numbers_.end()) continue;
        if (it->second.last <= now - s.forgetAfter) {
            numbers_.erase(it);
            continue;
        }
        wait = std::max(wait, it->second.nextAt - now);
    }
    for (const auto& [k, max] : wide) {
        auto it = wide_.find(k);
        if (it == wide_.end()) continue;
        auto& q = it->second;
        while (!q.empty() && q.front() <= now - s.window) q.pop_front();
        if (static_cast<int>(q.size()) >= max) wait = std::max(wait, q.front() + s.window - now);
    }
    if (wait > 0) {
        retryAfter = wait;
        return std::nullopt;
    }
    for (const auto& k : t.numberKeys) {
        auto& n = numbers_[k];
        ++n.failures;
        n.last = now;
        n.nextAt = now + delayAfter(n.failures, s);
    }
    for (const auto& [k, max] : wide) {
        wide_[k].push_back(now);
        t.wideKeys.push_back(k);
    }
    return t;
}

void LoginGate::succeeded(const Ticket& t) {
    std::lock_guard lock(mutex_);
    for (const auto& k : t.numberKeys) numbers_.erase(k);
    for (const auto& k : t.wideKeys) {
        auto it = wide_.find(k);
        if (it == wide_.end()) continue;
        if (auto pos = std::find(it->second.begin(), it->second.end(), t.at); pos != it->second.end())
            it->second.erase(pos);
    }
}

void LoginGate::release(const Ticket& t, const Settings& s) {
    std::lock_guard lock(mutex_);
    for (const auto& k : t.numberKeys) {
        auto it = numbers_.find(k);
        if (it == numbers_.end()) continue;
        if (--it->second.failures <= 0) {
            numbers_.erase(it);
            continue;
        }
        it->second.nextAt = it->second.last + delayAfter(it->second.failures, s);
    }
    for (const auto& k : t.wideKeys) {
        auto it = wide_.find(k);
        if (it == wide_.end()) continue;
        if (auto pos = std::find(it->second.begin(), it->second.end(), t.at); pos != it->second.end())
            it->second.erase(pos);
    }
}

} // namespace talvine::backend
