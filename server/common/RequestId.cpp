#include "common/RequestId.h"

#include <algorithm>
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
    return crypto::randomHex(8);
}

std::string acceptedRequestId(std::string_view sent) {
    const bool fits = !sent.empty() && sent.size() <= 64 && std::all_of(sent.begin(), sent.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
    });
    return fits ? std::string(sent) : std::string();
}

} // namespace talvine::server
