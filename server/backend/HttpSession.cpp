#include "backend/HttpSession.h"

#include <array>
#include <chrono>
#include <string_view>

#include <boost/asio/write.hpp>
#include <spdlog/spdlog.h>

#include "backend/Replies.h"
#include "common/RequestId.h"

namespace talvine::backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
// After an early refusal: what is read (and dropped) at most before the connection closes anyway.
constexpr auto kLingerTimeout = std::chrono::seconds(5);
constexpr std::size_t kLingerBytes = std::size_t{8} << 20;

} // namespace

HttpSession::HttpSession(tcp::socket socket, std::size_t maxBody, const HttpHandler& handler,
                         std::shared_ptr<HttpConnections> connections, std::string addressKey)
    : stream_(std::move(socket)), maxBody_(maxBody), handler_(handler), connections_(std::move(connections)),
      addressKey_(std::move(addressKey)) {
    ++connections_->open;
}

HttpSession::~HttpSession() {
    beast::error_code ec;
    stream_.socket().close(ec);
    if (!addressKey_.empty()) {
        std::lock_guard lock(connections_->mutex);
        auto it = connections_->perAddress.find(addressKey_);
        if (it != connections_->perAddress.end() && --it->second == 0) connections_->perAddress.erase(it);
    }
    --connections_->open;
    if (connections_->running) connections_->onClosed();
}

void HttpSession::start(server::Millis acceptedAt) {
    if (connections_->limits.firstByteMillis <= 0) {
        heard_ = true;
        read();
        return;
    }
    {
        std::lock_guard lock(connections_->mutex);
        connections_->silent.emplace_back(acceptedAt, weak_from_this());
    }
    // The first bytes land in the buffer the request's reader starts from.
    stream_.expires_after(kIdleTimeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        if (ec) {
            self->close();
            return;
        }
        self->heard_ = true;
        self->buffer_.commit(n);
        self->read();
    });
}

void HttpSession::closeIfSilent() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        if (self->heard_) return;
        beast::error_code ec;
        self->stream_.socket().close(ec); // the pending read ends, and the session with it
    });
}

void HttpSession::read() {
    parser_.emplace();
    parser_->body_limit(maxBody_);
    parser_->header_limit(16 * 1024);
    stream_.expires_after(kIdleTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

// Clients such as libcurl ask before sending a larger body; answer at once instead of letting them wait.
void HttpSession::onHeader(beast::error_code ec) {
    if (ec) {
        onRead(ec);
        return;
    }
    // A body is framed one way only: chunked alone, or a length. Anything else could be read one way
    // here and another way by a proxy in front.
    const auto& h = parser_->get();
    if (h.count(http::field::transfer_encoding) > 0 &&
        (h.count(http::field::transfer_encoding) > 1 || !beast::iequals(h[http::field::transfer_encoding], "chunked") ||
         h.count(http::field::content_length) > 0)) {
        HttpReply r;
        r.status = 400;
        r.body = notOk("The request's Transfer-Encoding is not accepted.");
        write(std::move(r), false, true);
        return;
    }
    // Most bodies arrived with their header: parse them from the buffer without another read.
    while (!parser_->is_done() && buffer_.size() > 0) {
        std::size_t used = parser_->put(buffer_.data(), ec);
        buffer_.consume(used);
        if (ec == http::error::need_more) {
            ec = {};
            break;
        }
        if (ec) {
            onRead(ec);
            return;
        }
        if (used == 0) break;
    }
    if (parser_->is_done()) {
        onRead({});
        return;
    }
    auto readBody = [self = shared_from_this()] {
        http::async_read(self->stream_, self->buffer_, *self->parser_,
                         [self](beast::error_code e, std::size_t) { self->onRead(e); });
    };
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue") && !parser_->is_done()) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(stream_, asio::buffer(kContinue),
                          [self = shared_from_this(), readBody](beast::error_code e, std::size_t) {
                              if (e) {
                                  self->close();
                                  return;
                              }
                              readBody();
                          });
        return;
    }
    readBody();
}

void HttpSession::onRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
        close();
        return;
    }
    if (ec) {
        // Unreadable HTTP: answer once and close, so the client learns what went wrong.
        bool tooBig =
            ec == http::error::body_limit || ec == http::error::header_limit || ec == http::error::buffer_overflow;
        HttpReply r;
        r.status = tooBig ? 413 : 400;
        r.body = notOk(tooBig ? "The request is too large." : "The request is not valid HTTP.");
        write(std::move(r), false, true);
        return;
    }
    auto& req = parser_->get();
    HttpRequest in;
    in.method = std::string(req.method_string());
    in.target = std::string(req.target());
    in.body = std::move(req.body());
    in.contentType = std::string(req[http::field::content_type]);
    in.authorization = std::string(req[http::field::authorization]);
    in.acceptEncoding = std::string(req[http::field::accept_encoding]);
    in.ifNoneMatch = std::string(req[http::field::if_none_match]);
    in.cookie = std::string(req[http::field::cookie]);
    const auto sentId = req["X-Request-Id"];
    in.requestId = server::acceptedRequestId(std::string_view(sentId.data(), sentId.size()));
    if (in.requestId.empty()) in.requestId = server::newRequestId();
    // Every line logged while this request is handled on this thread carries its id; the reply tells it.
    server::RequestScope scope(in.requestId);
    if (!peer_) {
        // Asked once a connection: the peer does not change.
        beast::error_code unknown;
        const auto at = stream_.socket().remote_endpoint(unknown);
        peer_.emplace();
        if (!unknown) {
            peer_->address = at.address();
            peer_->proxy = connections_->proxies.trusts(at.address());
            if (!peer_->proxy) peer_->client = connections_->proxies.clientAddress(at.address(), "");
        }
    }
    if (peer_->proxy) {
        // Several X-Forwarded-For headers are one list, in order (each hop may add its own header).
        std::string forwarded;
        for (auto range = req.equal_range("X-Forwarded-For"); range.first != range.second; ++range.first) {
            if (!forwarded.empty()) forwarded += ',';
            forwarded.append(range.first->value().data(), range.first->value().size());
        }
        in.clientAddress = connections_->proxies.clientAddress(peer_->address, forwarded);
    } else {
        in.clientAddress = peer_->client;
    }
    bool keepAlive = req.keep_alive();
    // A reply given before the handler returns is written at once; a later one comes back to this
    // connection's strand.
    auto self = shared_from_this();
    auto state = std::make_shared<Reply>();
    state->thread = std::this_thread::get_id();
    Respond respond = [self, state, keepAlive, id = in.requestId](HttpReply out) {
        if (state->answered.exchange(true)) return;
        out.headers.emplace_back("X-Request-Id", id);
        if (state->inHandler && std::this_thread::get_id() == state->thread) {
            state->now = std::move(out);
            return;
        }
        asio::post(self->stream_.get_executor(),
                   [self, keepAlive, out = std::move(out)]() mutable { self->write(std::move(out), keepAlive); });
    };
    try {
        handler_(in, respond);
    } catch (const std::exception& e) {
        spdlog::error("handler failed: {}", e.what());
        HttpReply failed;
        failed.status = 500;
        failed.body = notOk("The service had an internal error.");
        respond(std::move(failed));
    }
    state->inHandler = false;
    if (state->now) write(std::move(*state->now), keepAlive);
}

namespace {

// A header value or name that would end its line early is left out: it cannot be written safely.
bool fitsOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace

void HttpSession::write(HttpReply r, bool keepAlive, bool linger) {
    // The head is written by hand and goes out with the body in one gathered write.
    const auto status = static_cast<http::status>(r.status);
    // Replies that carry no body by definition carry no length either.
    const bool bodyless = r.status / 100 == 1 || r.status == 204 || r.status == 304;
    if (bodyless) r.body.clear();
    head_.clear();
    head_ += "HTTP/1.1 ";
    head_ += std::to_string(r.status);
    head_ += ' ';
    const auto reason = http::obsolete_reason(status);
    head_.append(reason.data(), reason.size());
    head_ += "\r\nServer: talvine-backend\r\nContent-Type: ";
    head_ += fitsOneLine(r.contentType) ? r.contentType : std::string("application/octet-stream");
    head_ += "\r\n";
    for (const auto& [k, v] : r.headers) {
        if (!fitsOneLine(k) || !fitsOneLine(v) || k.find(':') != std::string::npos) {
            spdlog::error("a reply header that does not fit on one line was left out");
            continue;
        }
        head_ += k;
        head_ += ": ";
        head_ += v;
        head_ += "\r\n";
    }
    if (!bodyless) {
        head_ += "Content-Length: ";
        head_ += std::to_string(r.body.size());
        head_ += "\r\n";
    }
    if (!keepAlive) head_ += "Connection: close\r\n";
    head_ += "\r\n";
    body_ = std::move(r.body);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
    asio::async_write(stream_, buffers,
                      [self = shared_from_this(), keepAlive, linger](beast::error_code ec, std::size_t) {
                          if (!ec && linger) {
                              // The reply is out and the end of it told; what the client still sends is dropped.
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              self->stream_.expires_after(kLingerTimeout);
                              self->lingerThenClose(0);
                              return;
                          }
                          if (ec || !keepAlive) {
                              self->close();
                              return;
                          }
                          self->read();
                      });
}

void HttpSession::lingerThenClose(std::size_t drained) {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(std::size_t{64} << 10),
                            [self = shared_from_this(), drained](beast::error_code ec, std::size_t n) {
                                if (ec || drained + n > kLingerBytes) {
                                    self->close();
                                    return;
                                }
                                self->lingerThenClose(drained + n);
                            });
}

void HttpSession::close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
}

} // namespace talvine::backend
