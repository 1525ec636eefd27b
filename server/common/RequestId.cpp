#include "common/RequestId.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

#include "common/Crypto.h"

namespace talvine::server {

namespace {
thread_local RequestScope::Id current;
}

RequestScope::RequestScope(std::string id) : previous_(std::exchange(current, Id{std::move(id)})) {}

RequestScope::RequestScope(const std::string& prefix, std::uint64_t number)
    : previous_(std::exchange(current, Id{{}, &prefix, number})) {}

RequestScope::~RequestScope() {
    current = std::move(previous_);
}

const std::string& currentRequestId() {
    if (current.prefix) {
        current.text = *current.prefix + std::to_string(current.number);
        current.prefix = nullptr;
    }
    return current.text;
}

std::string newRequestId() {
    // A random start for the process, then each id a step of an odd multiplier on from the last: no two
    // alike within the process (a bijection of the counter), unrelated across processes, and no system
    // call per request.
    static const std::uint64_t start = [] {
        const std::string hex = crypto::randomHex(8);
        return std::stoull(hex, nullptr, 16);
    }();
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t v = start + counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ULL;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = kDigits[(v >> (60 - 4 * i)) & 0xf];
    return out;
}

std::string acceptedRequestId(std::string_view sent) {
    const bool fits = !sent.empty() && sent.size() <= 64 && std::all_of(sent.begin(), sent.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
    });
    return fits ? std::string(sent) : std::string();
}

} // namespace talvine::server
