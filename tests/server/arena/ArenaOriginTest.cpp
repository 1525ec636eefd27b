// Browsers' links are taken only from the pages the settings allow; the desktop app sends no Origin and
// is taken as before.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ArenaFixture.h"

namespace {

using talvine::arena::Settings;
using talvine::test::ArenaFixture;

// A WebSocket handshake with this Origin header (none when empty): whether the link opened.
bool opens(unsigned short port, const std::string& origin) {
    namespace asio = boost::asio;
    namespace websocket = boost::beast::websocket;
    asio::io_context io;
    websocket::stream<boost::beast::tcp_stream> ws(io);
    boost::beast::get_lowest_layer(ws).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& request) {
        if (!origin.empty()) request.set(boost::beast::http::field::origin, origin);
    }));
    boost::system::error_code ec;
    ws.handshake("127.0.0.1", "/", ec);
    return !ec;
}

class ArenaOrigin : public ArenaFixture {
public:
    void SetUp() override {
        Settings s = relaxed();
        s.allowedOrigins = {"http://127.0.0.1:8080", "http://192.168.1.20:8080"};
        startArena(s);
    }
};

TEST_F(ArenaOrigin, OnlyTheAllowedPagesAndTheDesktopAppOpenALink) {
    struct Case {
        const char* origin;
        bool opens;
    };
    for (const Case& c : {Case{"", true}, Case{"http://127.0.0.1:8080", true}, Case{"http://192.168.1.20:8080", true},
                          Case{"http://evil.example", false}, Case{"http://127.0.0.1:8081", false},
                          Case{"http://127.0.0.1:8080/", false}, Case{"null", false}}) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(opens(hall->port(), c.origin), c.opens);
    }
    // A refused browser leaves the arena as it was: the next player plays on.
    auto p = player(0, "After");
    EXPECT_TRUE(p.client);
}

TEST(ArenaOriginSettings, TheListIsReadAndCheckedWithTheOtherSettings) {
    EXPECT_TRUE(Settings{}.allowsOrigin("")) << "no Origin: not a browser";
    EXPECT_FALSE(Settings{}.allowsOrigin("http://127.0.0.1:8080")) << "no list: no browser";
    const auto s = Settings::fromJson(nlohmann::json{{"allowed_origins", {"http://a.example:8080"}}});
    EXPECT_TRUE(s.allowsOrigin("http://a.example:8080"));
    for (const auto& bad : {nlohmann::json{{"allowed_origins", "http://a.example"}},
                            nlohmann::json{{"allowed_origins", {1}}}, nlohmann::json{{"allowed_origins", {""}}}})
        EXPECT_THROW(Settings::fromJson(bad), std::runtime_error) << bad.dump();
}

} // namespace
