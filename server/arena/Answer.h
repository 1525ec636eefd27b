#pragma once
// A reply to a client's request, as every part of the room service writes it: the request's id, the
// result code and, for a refusal, why.
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

inline protocol::rooms::ServiceFrame answer(std::uint64_t re, std::uint8_t code, std::string error = {}) {
    protocol::rooms::ServiceFrame f;
    f.re = re;
    f.code = code;
    f.error = std::move(error);
    return f;
}

// A frame body written once and shared by every session that is sent it.
inline std::shared_ptr<const std::string> shared(std::string body) {
    return std::make_shared<const std::string>(std::move(body));
}

} // namespace talvine::arena
