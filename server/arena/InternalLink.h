#pragma once
// One internal link between two nodes of a cluster (docs/scale.md): a WebSocket of text frames whose opening
// request carries the internal secret as a bearer token and the connecting node's id, checked by the side
// that accepts it (InternalListener.h) before the link opens. Frames leave in order through one write queue;
// a frame over the size limit, a binary frame or an outbox past its bound closes the link. Runs on one event
// loop; every callback comes on it.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace talvine::arena {

struct InternalLimits {
    std::size_t maxFrameBytes = std::size_t{1} << 20;
    std::size_t maxOutboxBytes = std::size_t{64} << 20;
    int handshakeSeconds = 10;
};

class InternalLink : public std::enable_shared_from_this<InternalLink> {
public:
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    // The path and header of the opening request.
    static constexpr const char* kPath = "/internal/v1/link";
    static constexpr const char* kNodeHeader = "X-Talvine-Node";

    InternalLink(Stream stream, std::string peer, const InternalLimits& limits);
    InternalLink(const InternalLink&) = delete;
    InternalLink& operator=(const InternalLink&) = delete;

    // Connects to HOST:PORT as node `self`; done gets the open link, or null with why.
    using Connected = std::function<void(std::shared_ptr<InternalLink>, const std::string& why)>;
    static void connect(boost::asio::io_context& io, const std::string& address, const std::string& secret,
                        const std::string& self, const InternalLimits& limits, Connected done);

    // The accepting side (InternalListener): completes the opening whose request was read and checked.
    void accept(boost::beast::http::request<boost::beast::http::empty_body> request, std::function<void(bool ok)> done);
    // Starts reading; frame runs for each text frame, closed once when the link ends (why: "" for a close
    // asked for by either side).
    void start(std::function<void(std::string_view text)> frame, std::function<void(const std::string& why)> closed);
    void send(std::string text);
    // A close frame after what is queued.
    void close();
    const std::string& peer() const { return peer_; } // the other node's id (the connecting one's, as it said)

private:
    void read();
    void write();
    void closeNow();
    void end(const std::string& why);

    Stream ws_;
    std::string peer_;
    InternalLimits limits_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    std::size_t outboxBytes_ = 0;
    bool writing_ = false;
    bool ended_ = false;
    bool closeAsked_ = false;
    std::function<void(std::string_view)> frame_;
    std::function<void(const std::string&)> closed_;
};

} // namespace talvine::arena
