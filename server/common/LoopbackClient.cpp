/*
 * Sends HTTP requests one at a time over a connection kept in Impl and turns the replies into
 * plain structs. request() reuses the open stream or connects first, while raw() works on a
 * connection of its own. Both read through readResponse(), which drops the stream when the server
 * will not keep it open. A null stream means that the next request has to connect. Nothing here
 * locks, so one object serves one thread at a time.
 */
#include "common/LoopbackClient.h"

#include <strings.h>

#include <cstdint>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace talvine::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Names compare without regard to case and the first match wins. An absent header and an empty one
// both give an empty string.
std::string ClientResponse::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

struct LoopbackClient::Impl {
    std::string host;
    unsigned short port;
    std::string from;
    // Declared before the stream so that it is destroyed after it; the socket needs its context to
    // the end.
    asio::io_context ioc;
    std::unique_ptr<beast::tcp_stream> stream;
    beast::flat_buffer buffer;

    // Replaces whatever stream there was. The host must be a numeric address, since make_address
    // looks up no names and throws for "localhost".
    void connect() {
        stream = std::make_unique<beast::tcp_stream>(ioc);
        stream->expires_after(std::chrono::seconds(60));
        if (!from.empty()) {
            // A socket must be open before it can be bound, and it is opened for IPv4, so from has
            // to be an IPv4 address. Port 0 lets the system pick a free one.
            stream->socket().open(tcp::v4());
            stream->socket().bind(tcp::endpoint(asio::ip::make_address(from), 0));
        }
        stream->connect(tcp::endpoint(asio::ip::make_address(host), port));
        // Bytes left from the former connection would otherwise be read as the start of the next
        // response.
        buffer.clear();
    }

    ClientResponse readResponse() {
        http::response_parser<http::string_body> parser;
        // 64 MiB (67108864 bytes); a larger body makes the read throw.
        parser.body_limit(std::uint64_t{64} << 20);
        stream->expires_after(std::chrono::seconds(120));
        http::read(*stream, buffer, parser);
        auto& res = parser.get();
        ClientResponse out;
        out.status = static_cast<int>(res.result_int());
        out.body = res.body();
        for (const auto& f : res) out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        if (!res.keep_alive()) stream.reset();
        return out;
    }
};

LoopbackClient::LoopbackClient(std::string host, unsigned short port, std::string from)
    : impl_(std::make_unique<Impl>()) {
    impl_->host = std::move(host);
    impl_->port = port;
    impl_->from = std::move(from);
}

LoopbackClient::~LoopbackClient() = default;

void LoopbackClient::close() {
    impl_->stream.reset();
}

ClientResponse LoopbackClient::request(const std::string& method, const std::string& target, const std::string& body,
                                       const std::string& contentType,
                                       const std::vector<std::pair<std::string, std::string>>& headers) {
    http::request<http::string_body> req;
    req.method_string(method);
    req.target(target);
    req.version(11);
    req.set(http::field::host, impl_->host + ":" + std::to_string(impl_->port));
    if (!contentType.empty()) req.set(http::field::content_type, contentType);
    // set() replaces a field of the same name, so a caller's header overrides the Host or
    // Content-Type above, and of a name given twice the last value stays.
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    // Must follow the body, since it works out the length header from it.
    req.prepare_payload();
    req.keep_alive(true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool fresh = false;
        try {
            if (!impl_->stream) {
                impl_->connect();
                // Set after connect() returns, so a failed connect on the first pass is tried once
                // more, whereas a failed exchange on a new connection is reported at once.
                fresh = true;
            }
            impl_->stream->expires_after(std::chrono::seconds(60));
            http::write(*impl_->stream, req);
            return impl_->readResponse();
        } catch (const std::exception& e) {
            impl_->stream.reset();
            // A kept-alive connection may have been closed by the server; retry once on a new one.
            if (fresh || attempt == 1) throw std::runtime_error(std::string("HTTP request failed: ") + e.what());
        }
    }
    throw std::runtime_error("HTTP request failed");
}

// Connects anew, which also drops a connection kept by request(), so the bytes are the first the
// server sees on it. The stream is dropped afterwards as well, and the next request() starts on a
// clean one.
ClientResponse LoopbackClient::raw(const std::string& bytes) {
    try {
        impl_->connect();
        asio::write(impl_->stream->socket(), asio::buffer(bytes));
        auto r = impl_->readResponse();
        impl_->stream.reset();
        return r;
    } catch (const std::exception& e) {
        impl_->stream.reset();
        throw std::runtime_error(std::string("HTTP request failed: ") + e.what());
    }
}

} // namespace talvine::server
