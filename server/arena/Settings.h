#pragma once
// The arena's settings: built-in defaults, overridden by the JSON object of --config (same key names).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace talvine::arena {

struct Settings {
    // Sessions and games.
    int recoverySeconds = 120;       // a dropped link keeps its session and seat this long
    int turnSeconds = 30;            // time of one turn, counted down by "TIME_VALUE"
    int firstTurnDelayMs = 2000;     // from "START_DEAL" to the first "TURN" (the boards open meanwhile)
    int privateWaitSeconds = 600;    // a private room whose creator waits alone closes after this
    int emptyRoomSeconds = 60;       // a room just created that nobody has joined closes after this
    int finishedRoomSeconds = 120;   // a finished game's room closes after this
    std::string appKey;              // when set, connect must carry this key
    std::int64_t maxFee = 1'000'000; // largest stake a room may ask
    // Limits of one connection.
    int handshakeSeconds = 10;     // TCP accepted to WebSocket open, and open to connect
    int idleSeconds = 60;          // nothing heard (frames or pings) for this long closes the link
    double messagesPerSecond = 20; // sustained request rate
    double messageBurst = 40;      // requests allowed at once
    std::size_t maxFrameBytes = std::size_t{16} * 1024;
    int maxRoomsPerSession = 4; // rooms joined at once
    int maxCreatedRooms = 4;    // rooms created and still empty
    int maxConnectionsPerAddress = 256;
    int maxConnections = 20000;
    std::size_t maxUnackedFrames = 4096; // frames kept for a client that does not acknowledge
    int backendThreads = 2;
    // The pages whose browsers may connect ("http://host:port", as browsers send Origin). A connection
    // without an Origin (the desktop app, not a browser) is taken; a browser's from another page is not.
    std::vector<std::string> allowedOrigins;

    // Whether a handshake with this Origin header (empty: none sent) may open a link.
    bool allowsOrigin(std::string_view origin) const;

    // Throws std::runtime_error naming a key of the wrong kind or out of range.
    static Settings fromJson(const nlohmann::json& overrides);
};

} // namespace talvine::arena
