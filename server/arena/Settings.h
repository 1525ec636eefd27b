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
    int tokenCheckSeconds = 60;      // a session's login is checked with the backend again this often
    std::string appKey;              // when set, connect must carry this key
    std::int64_t maxFee = 1'000'000; // largest stake a room may ask
    int rematchSeconds = 15;         // after a game, both must accept another within this
    int startWaitSeconds = 20;       // players wait this long for the stakes to be taken (starts are repeated)
    // Matchmaking at a stake: two waiting players meet when their ratings differ by at most the band of the
    // one who has waited longer: it starts at matchBandStart and widens by matchBandGrowthPerSecond a second.
    int matchBandStart = 100;
    int matchBandGrowthPerSecond = 10;
    // Limits of one connection.
    int handshakeSeconds = 10;     // TCP accepted to WebSocket open, and open to connect
    int quietSeconds = 3;          // TCP accepted and not a byte sent: closed after this
    int idleSeconds = 60;          // nothing heard (frames or pings) for this long closes the link
    double messagesPerSecond = 20; // sustained request rate
    double messageBurst = 40;      // requests allowed at once
    std::size_t maxFrameBytes = std::size_t{16} * 1024;
    int maxRoomsPerSession = 4; // rooms joined at once
    int maxCreatedRooms = 4;    // rooms created and still empty
    int maxConnectionsPerAddress = 256;
    int ipv6PrefixLength = 64; // an IPv6 client is counted by this prefix of its address (one subscriber's)
    int maxConnections = 20000;
    // Frames kept for a client until it acknowledges them, and bytes its link has not yet taken: past
    // either, the session ends (a client that does not acknowledge, or acknowledges what it does not read).
    std::size_t maxUnackedFrames = 4096;
    std::size_t maxUnackedBytes = std::size_t{4} << 20;
    std::size_t maxOutboxBytes = std::size_t{8} << 20; // holds a recovery's resend of every kept frame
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
