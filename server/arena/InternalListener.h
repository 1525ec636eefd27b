#pragma once
// Where a room host accepts the internal links of the cluster's other nodes (InternalLink.h): the opening
// request must be a WebSocket upgrade to InternalLink::kPath carrying the internal secret as a bearer token
// (compared in constant time) and a valid node id; anything else is answered 401 or 400 and closed, with
// the reason logged at most once a second. Runs on one event loop.
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "arena/InternalLink.h"

namespace talvine::arena {

class InternalListener {
public:
    using Accepted = std::function<void(std::shared_ptr<InternalLink>)>;
    // Binds at once (port 0 picks one; throws when it cannot); secret must not be empty.
    InternalListener(boost::asio::io_context& io, const std::string& host, unsigned short port, std::string secret,
                     InternalLimits limits, Accepted accepted);
    ~InternalListener();
    InternalListener(const InternalListener&) = delete;
    InternalListener& operator=(const InternalListener&) = delete;

    unsigned short port() const;
    void stop();

private:
    void accept();
    void opened(boost::asio::ip::tcp::socket socket);

    boost::asio::ip::tcp::acceptor acceptor_;
    std::string secret_;
    InternalLimits limits_;
    Accepted accepted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace talvine::arena
