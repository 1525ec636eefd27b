/*
 * Builds the settings from the built-in defaults and a JSON object of overrides, and answers
 * whether a page's origin may connect. Each known key is checked for kind and range as it is read,
 * and the two byte limits that depend on each other are compared once both are in. The first bad
 * value throws, so a caller gets a complete Settings or none; unknown keys are passed over.
 */
#include "arena/Settings.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/rooms/RoomProtocol.h"

namespace talvine::arena {

namespace {

// An absent key leaves the default in out. Both bounds are themselves allowed, and they are
// compared before the conversion, so they must fit T.
template <class T> void take(const nlohmann::json& in, const char* key, T& out, double low, double high) {
    auto it = in.find(key);
    if (it == in.end()) return;
    if (!it->is_number() || it->get<double>() < low || it->get<double>() > high)
        throw std::runtime_error(std::string("setting ") + key + " must be a number from " + std::to_string(low) +
                                 " to " + std::to_string(high));
    out = it->get<T>();
}

} // namespace

Settings Settings::fromJson(const nlohmann::json& in) {
    Settings s;
    if (!in.is_object()) throw std::runtime_error("the settings must be a JSON object");
    // With 0 the expiry timer is due as soon as the link closes, leaving a recovery next to no
    // time.
    take(in, "recovery_seconds", s.recoverySeconds, 0, 86400);
    take(in, "turn_seconds", s.turnSeconds, 1, 3600);
    take(in, "first_turn_delay_ms", s.firstTurnDelayMs, 0, 60000);
    take(in, "private_wait_seconds", s.privateWaitSeconds, 1, 86400);
    take(in, "empty_room_seconds", s.emptyRoomSeconds, 1, 86400);
    take(in, "finished_room_seconds", s.finishedRoomSeconds, 1, 86400);
    // The upper bound keeps half the interval, 43200000 ms, within the 32 bits that
    // checkTokenLater draws from.
    take(in, "token_check_seconds", s.tokenCheckSeconds, 1, 86400);
    take(in, "max_fee", s.maxFee, 0, 1e12);
    take(in, "rematch_seconds", s.rematchSeconds, 1, 3600);
    take(in, "start_wait_seconds", s.startWaitSeconds, 1, 3600);
    take(in, "match_band_start", s.matchBandStart, 0, 100000);
    take(in, "match_band_growth_per_second", s.matchBandGrowthPerSecond, 0, 100000);
    take(in, "handshake_seconds", s.handshakeSeconds, 1, 3600);
    take(in, "quiet_seconds", s.quietSeconds, 1, 3600);
    take(in, "idle_seconds", s.idleSeconds, 1, 86400);
    take(in, "messages_per_second", s.messagesPerSecond, 0.1, 1e9);
    take(in, "message_burst", s.messageBurst, 1, 1e9);
    take(in, "max_frame_bytes", s.maxFrameBytes, 1024, 1 << 20);
    take(in, "max_rooms_per_session", s.maxRoomsPerSession, 1, 1000);
    take(in, "max_created_rooms", s.maxCreatedRooms, 1, 1000);
    take(in, "max_connections_per_address", s.maxConnectionsPerAddress, 1, 1e6);
    take(in, "ipv6_prefix_length", s.ipv6PrefixLength, 1, 128);
    take(in, "max_connections", s.maxConnections, 1, 1e7);
    // A client acknowledges only every so many frames: it must be able to leave that many kept, and more.
    take(in, "max_unacked_frames", s.maxUnackedFrames, 2 * protocol::rooms::AckEveryFrames, 1e7);
    take(in, "max_unacked_bytes", s.maxUnackedBytes, 65536, 1 << 30);
    take(in, "max_outbox_bytes", s.maxOutboxBytes, 65536, 1 << 30);
    take(in, "backend_threads", s.backendThreads, 1, 64);
    if (auto it = in.find("app_key"); it != in.end()) {
        if (!it->is_string()) throw std::runtime_error("setting app_key must be text");
        s.appKey = it->get<std::string>();
    }
    // Compared after both are read, since either may be left at its default: max_unacked_bytes of
    // 16 MiB alone is refused, because the outbox default is 8 MiB.
    if (s.maxOutboxBytes < s.maxUnackedBytes)
        throw std::runtime_error(
            "setting max_outbox_bytes must be at least max_unacked_bytes (a recovery resends them)");
    if (auto it = in.find("allowed_origins"); it != in.end()) {
        if (!it->is_array()) throw std::runtime_error("setting allowed_origins must be a list of texts");
        for (const auto& origin : *it) {
            if (!origin.is_string() || origin.get<std::string>().empty() || origin.get<std::string>().size() > 255)
                throw std::runtime_error("setting allowed_origins must be a list of texts");
            s.allowedOrigins.push_back(origin.get<std::string>());
        }
    }
    return s;
}

// The whole text must match, so scheme, host, port and letter case all have to agree with a listed
// entry. With an empty list only a handshake without an Origin passes.
bool Settings::allowsOrigin(std::string_view origin) const {
    if (origin.empty()) return true;
    for (const auto& allowed : allowedOrigins)
        if (allowed == origin) return true;
    return false;
}

} // namespace talvine::arena
