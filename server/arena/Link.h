#pragma once
// What the room service knows of one client connection: it can carry frames and be closed. The WebSocket
// connection (Connection.h) is the real one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ServerClock.h"

namespace talvine::arena {

using server::Millis;
struct Session;

// A request allowance: the burst at most, refilled at the sustained rate.
struct Allowance {
    double tokens = 0;
    Millis at = 0; // when tokens was last brought up to date
};

class Link {
public:
    virtual ~Link() = default;
    // Sends one frame: "{", then "seq":N, when it is numbered (seq > 0), then body, the frame's JSON after
    // its opening brace (one body serves every receiver of a room's frame). The bytes are copied out at once.
    virtual void send(std::uint64_t seq, std::string_view body) = 0;
    // Ends the connection (a close frame with the reason, then the socket); closed() follows.
    virtual void close(std::string_view reason) = 0;
    // Drops the socket at once (a client that does not take its last frames).
    virtual void abort() = 0;
    virtual const std::string& address() const = 0;
    // Bytes sent and not yet taken by the socket (a client that does not read lets them pile up).
    virtual std::size_t waiting() const = 0;
    // Nothing has arrived from the client yet.
    virtual bool silent() const = 0;

    // Kept by the room service.
    Millis openedAt = 0;  // TCP accepted
    Millis lastHeard = 0; // last frame or ping
    bool open = false;    // WebSocket handshake done
    bool closing = false;
    Session* session = nullptr;
    bool connecting = false; // a connect is being checked with the backend
    std::string countedAs;   // the key of the per-address count
    Allowance rate;          // requests of this link
    int strikes = 0;         // refused frames; too many close the link
};

} // namespace talvine::arena
