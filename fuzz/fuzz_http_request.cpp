// The backend's request parsing: raw bytes read as one HTTP/1.1 request with the front's limits (Beast's
// parser, 16 KiB of header, the default body limit), then handed as the front hands it to the service's
// router (forms, payment pages, callbacks, the arena's internal API, the issuer, media) over a real SQLite
// file. Nothing crashes, and no request makes the service fail inside (a 500): each is answered or refused.
#include <cstddef>
#include <cstdint>

#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "BackendFixture.h"
#include "Check.h"

namespace http = boost::beast::http;
using talvine::fuzz::BackendFixture;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BackendFixture& backend = BackendFixture::get();
    http::request_parser<http::string_body> parser;
    parser.body_limit(16384);
    parser.header_limit(16 * 1024);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (used < size && !parser.is_done()) {
        const std::size_t n = parser.put(boost::asio::buffer(data + used, size - used), ec);
        if (ec || n == 0) break;
        used += n;
    }
    // As Beast's own read does: the end of the stream is told only to a parser that has had bytes.
    if (!ec && !parser.is_done() && parser.got_some()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;

    auto& req = parser.get();
    talvine::backend::HttpRequest in;
    in.method = std::string(req.method_string());
    in.target = std::string(req.target());
    in.body = std::move(req.body());
    in.contentType = std::string(req[http::field::content_type]);
    in.authorization = std::string(req[http::field::authorization]);
    in.clientAddress = "127.0.0.1";
    const auto reply = backend.handle(in);
    FUZZ_CHECK(reply.status != 500);
    if (reply.contentType == "application/json")
        FUZZ_CHECK(!nlohmann::json::parse(reply.body, nullptr, false).is_discarded());
    backend.clock.advance(1);
    return 0;
}
