#include <fstream>
#include <future>
#include <thread>
#include <utility> // before Boost 1.74's asio/awaitable.hpp, which uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <gtest/gtest.h>

#include "../prefs/TempDir.h"
#include "platform/desktop/http/CurlHttpClient.h"
#include "platform/log/Log.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

// Self-signed test certificates (valid until 2126): one naming 127.0.0.1 and localhost, one naming
// only other.example.
constexpr const char* kLoopbackCert = R"(-----BEGIN CERTIFICATE-----
MIIBtDCCAVmgAwIBAgIUMYp1P0AXIzYDnwLG4zKJ9JZ057cwCgYIKoZIzj0EAwIw
IDEeMBwGA1UEAwwVdGFsdmluZS10ZXN0LWxvb3BiYWNrMCAXDTI2MTIyMzA0MDkw
NloYDzIxMjYxMTI5MDQwOTA2WjAgMR4wHAYDVQQDDBV0YWx2aW5lLXRlc3QtbG9v
cGJhY2swWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAATeSGebm3pTP8oNdppjLUzR
FnyouG5e1C+b8ltdsL4eZFLFTP/8OYYo8oIAEbdh5hMXOoe8ifv6U6ZkDY4wV2Zg
o28wbTAdBgNVHQ4EFgQU1HhqgZSyWTEEjpTa9sjvW/NjHW8wHwYDVR0jBBgwFoAU
1HhqgZSyWTEEjpTa9sjvW/NjHW8wGgYDVR0RBBMwEYcEfwAAAYIJbG9jYWxob3N0
MA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSQAwRgIhAJ+b2u6VFMO8nSVF
vXG3dQZq89I4AoPYfSgWCPyDwRukAiEAs8QztS0nfMnLCS5vTOoTxWsRwS+Zcve3
ujvbF3IeLxU=
-----END CERTIFICATE-----
)";
constexpr const char* kLoopbackKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgJcmsYKaqGUmtCTuv
61SntzcHmZZpr2aXofTruEKxMq+hRANCAATeSGebm3pTP8oNdppjLUzRFnyouG5e
1C+b8ltdsL4eZFLFTP/8OYYo8oIAEbdh5hMXOoe8ifv6U6ZkDY4wV2Zg
-----END PRIVATE KEY-----
)";
constexpr const char* kOtherCert = R"(-----BEGIN CERTIFICATE-----
MIIBqjCCAVGgAwIBAgIUeWD4vXNnT5KE/cVaD9q8+JzbrPMwCgYIKoZIzj0EAwIw
HTEbMBkGA1UEAwwSdGFsdmluZS10ZXN0LW90aGVyMCAXDTI2MTIyMzA0MDkwNloY
DzIxMjYxMTI5MDQwOTA2WjAdMRswGQYDVQQDDBJ0YWx2aW5lLXRlc3Qtb3RoZXIw
WTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAQNySPOtft3CPEh1sK+/6cBZd+AdtQ+
9DKkGrqDlFpc51sqs5FzAIEyGqbqkLEwjtxkgA64aeCwA5/ih2rtqctzo20wazAd
BgNVHQ4EFgQUmmab7Tv4W47VMiSIkahlgWuistQwHwYDVR0jBBgwFoAUmmab7Tv4
W47VMiSIkahlgWuistQwGAYDVR0RBBEwD4INb3RoZXIuZXhhbXBsZTAPBgNVHRMB
Af8EBTADAQH/MAoGCCqGSM49BAMCA0cAMEQCID5T+3SUYsvImX58MdMlE4qen9Tl
fqQhOjkHvD23VLpdAiBnydD+fRiufeo1hZ7LuEU1PZzfCYIDOfOz/fYKWx0ygg==
-----END CERTIFICATE-----
)";
constexpr const char* kOtherKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgd2i4NZTXTVlbCv+j
+JW4OEm2EKjRLAmlxoKFKJZ3pBKhRANCAAQNySPOtft3CPEh1sK+/6cBZd+AdtQ+
9DKkGrqDlFpc51sqs5FzAIEyGqbqkLEwjtxkgA64aeCwA5/ih2rtqctz
-----END PRIVATE KEY-----
)";

// An https server on 127.0.0.1 that answers every request with 200 "secure".
class TlsServer {
public:
    TlsServer(const char* cert, const char* key) : tls_(asio::ssl::context::tls_server), acceptor_(io_) {
        tls_.use_certificate_chain(asio::buffer(cert, std::strlen(cert)));
        tls_.use_private_key(asio::buffer(key, std::strlen(key)), asio::ssl::context::pem);
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~TlsServer() {
        asio::post(io_, [this] { io_.stop(); });
        thread_.join();
    }
    std::string url(const std::string& host) const { return "https://" + host + ":" + std::to_string(port_) + "/"; }

private:
    struct Session {
        Session(asio::ip::tcp::socket s, asio::ssl::context& c) : stream(std::move(s), c) {}
        boost::beast::ssl_stream<boost::beast::tcp_stream> stream;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
    };

    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
            if (ec) return;
            auto s = std::make_shared<Session>(std::move(socket), tls_);
            s->stream.async_handshake(asio::ssl::stream_base::server, [s](boost::system::error_code hs) {
                if (hs) return; // the client refused our certificate
                http::async_read(s->stream, s->buffer, s->request, [s](boost::system::error_code rd, std::size_t) {
                    if (rd) return;
                    s->response.result(200);
                    s->response.version(11);
                    s->response.keep_alive(false);
                    s->response.body() = "secure";
                    s->response.prepare_payload();
                    http::async_write(s->stream, s->response, [s](boost::system::error_code, std::size_t) {});
                });
            });
            accept();
        });
    }

    asio::io_context io_;
    asio::ssl::context tls_;
    asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread thread_;
};

talvine::http::HttpResponse fetch(const std::string& url, const std::string& caFile) {
    talvine::http::HttpOptions options;
    options.caFile = caFile;
    talvine::http::CurlHttpClient client(options);
    std::promise<talvine::http::HttpResponse> promise;
    client.get(url, [&](talvine::http::HttpResponse r) { promise.set_value(std::move(r)); });
    auto future = promise.get_future();
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) std::abort();
    return future.get();
}

TEST(HttpsTest, CertificatesAreCheckedForTrustAndHostName) {
    talvine::log::setConsole(false);
    TempDir dir;
    const auto loopbackCa = (dir.path() / "loopback.crt").string();
    const auto otherCa = (dir.path() / "other.crt").string();
    std::ofstream(loopbackCa) << kLoopbackCert;
    std::ofstream(otherCa) << kOtherCert;

    TlsServer trusted(kLoopbackCert, kLoopbackKey);
    talvine::http::HttpResponse ok = fetch(trusted.url("127.0.0.1"), loopbackCa);
    EXPECT_TRUE(ok.transportOk) << ok.error;
    EXPECT_EQ(ok.body, "secure");

    // The same server without its certificate being trusted: the system store does not know it.
    talvine::http::HttpResponse untrusted = fetch(trusted.url("127.0.0.1"), "");
    EXPECT_FALSE(untrusted.transportOk);
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;

    // A trusted certificate issued for another name.
    TlsServer wrongName(kOtherCert, kOtherKey);
    talvine::http::HttpResponse mismatch = fetch(wrongName.url("127.0.0.1"), otherCa);
    EXPECT_FALSE(mismatch.transportOk);
    EXPECT_FALSE(mismatch.error.empty());
}

} // namespace
