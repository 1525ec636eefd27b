#include "common/RequestId.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/Crypto.h"

namespace talvine::server {

namespace {
thread_local std::string current;
}

RequestScope::RequestScope(std::string id) : previous_(std::exchange(current, std::move(id))) {}

RequestScope::~RequestScope() {
    current = std::move(previous_);
}

const std::string& currentRequestId() {
    return current;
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
