// The request channel's wire format and its reply handling, against a loopback server that records
// exactly what arrives.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <thread>

#include "AppHarness.h"
#include "platform/http/HttpClient.h"

namespace talvine::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Answers every request with the next canned reply and keeps the bodies it received.
class RecordingServer {
public:
    // Port 0 lets the system choose a free port, so url() has to ask the acceptor which one it
    // got. listen() comes before the thread starts, so a client may connect as soon as the
    // constructor returns, even if serve() has not reached accept() yet.
    explicit RecordingServer(std::vector<std::pair<int, std::string>> replies) : replies_(std::move(replies)) {
        acceptor_.open(tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: stop_ is set first, then the throwaway connection wakes an accept() that
    // would otherwise block forever, and serve() sees the flag and returns so that join() can
    // finish. The error_code overload keeps a failed connect from throwing out of a destructor.
    ~RecordingServer() {
        stop_ = true;
        boost::system::error_code ec;
        tcp::socket poke(io_);
        poke.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/public/V0.5/"; }
    // Returns a copy taken under the lock, because the server thread may append while the test is
    // still reading.
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

private:
    // Handles one connection at a time, and connection i gets reply i. Replies therefore match
    // requests by order of arrival, whatever the request contains.
    void serve() {
        for (std::size_t i = 0; !stop_; ++i) {
            tcp::socket socket(io_);
            boost::system::error_code ec;
            acceptor_.accept(socket, ec);
            if (ec || stop_) return;
            std::string data;
            char buf[4096];
            // headerEnd stays npos until the blank line has arrived, and length stays 0 when there
            // is no Content-Length, so such a request ends with its headers.
            std::size_t headerEnd = std::string::npos, length = 0;
            while (true) {
                const std::size_t n = socket.read_some(asio::buffer(buf), ec);
                if (ec) break;
                data.append(buf, n);
                if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                    // The search is case-sensitive, and 16 is the length of "Content-Length: ",
                    // which leaves stoul at the first digit.
                    const auto at = data.find("Content-Length: ");
                    if (at != std::string::npos) length = std::stoul(data.substr(at + 16));
                }
                // A request may arrive in several pieces. With headerEnd at 100 and a length of
                // 20, reading goes on until 124 bytes are in, the 4 being the blank line's own
                // characters.
                if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) break;
            }
            {
                std::lock_guard lock(mutex_);
                // The body is stored before the reply goes out, so a client that has its reply can
                // already find its request in bodies(). A connection that ends before its headers
                // do is stored as an empty string.
                bodies_.push_back(headerEnd == std::string::npos ? "" : data.substr(headerEnd + 4));
            }
            // The index stops at the last entry: with four replies, the sixth connection (i = 5)
            // still gets entry 3. The list needs at least one entry.
            const auto& [status, body] = replies_[std::min(i, replies_.size() - 1)];
            const std::string reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            asio::write(socket, asio::buffer(reply), ec);
        }
    }
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    std::vector<std::pair<int, std::string>> replies_;
    // Started in the constructor's body rather than its initialiser list, so the members declared
    // below it exist before serve() touches them.
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::atomic<bool> stop_{false};
};

struct Channel : ::testing::Test {
    std::vector<std::pair<bool, std::string>> calls;
    // The callback holds a pointer to the fixture and appends one pair per call, so calls.size()
    // shows how many requests were answered through a callback.
    RequestData record() {
        return [this](bool s, std::string r) { calls.emplace_back(s, std::move(r)); };
    }
};

TEST_F(Channel, TheEnvelopeFollowsTheCallersFieldsInOrderAndValuesSurviveEncoding) {
    RecordingServer server({{200, R"({"status":"OK","data":[{"token":"t"}]})"}});
    AppHarness app(server.url(), "k3y", std::filesystem::temp_directory_path() / "talvine-channel-a");
    GameManager::actionReporter = [](const std::string&) {};
    app.launch("Showcase");
    // A space, '&' and '=' would split or change the field if the token went out unencoded.
    PrefsStore::get().setString("TOKEN", "tok en&=");
    app.gm().FCM_ID = "";
    WebRequestManager::getInstance()->startRequest(
        {{"TAG", "LOGIN"}, {"mobile", "98 76&5=4"}, {"password", "pässwörd +%"}}, record());
    ASSERT_TRUE(app.settle([&] { return !calls.empty(); }));
    EXPECT_EQ(calls[0], (std::pair<bool, std::string>{true, R"({"status":"OK","data":[{"token":"t"}]})"}));

    // The raw body is kept beside the decoded fields, because decoding hides how a character was
    // escaped.
    const std::string body = server.bodies().at(0);
    auto fields = formDecode(body);
    ASSERT_TRUE(fields.has_value()) << body;
    std::vector<std::string> names;
    for (auto& [k, v] : *fields) names.push_back(k);
    // The first three names are the caller's, in the order given; the channel adds the other five
    // after them.
    EXPECT_EQ(names, (std::vector<std::string>{"TAG", "mobile", "password", "key", "gameVersion", "device", "token", "fcm"}));
    EXPECT_EQ((*fields)[1].second, "98 76&5=4");
    EXPECT_EQ((*fields)[2].second, "pässwörd +%");
    EXPECT_EQ((*fields)[3].second, "k3y");
    EXPECT_EQ((*fields)[4].second, "1.0");
    EXPECT_EQ((*fields)[5].second, Device::uniqueIdentifier());
    EXPECT_EQ((*fields)[6].second, "tok en&=");
    // An empty FCM_ID is still sent as a field with no value, not left out.
    EXPECT_EQ((*fields)[7].second, "") << "no push token yet";
    // The exact escapes are pinned here: the space becomes '+', '&' becomes %26 and '=' becomes
    // %3D. Finding the text at 0 also proves that TAG opens the body.
    EXPECT_EQ(body.find("TAG=LOGIN&mobile=98+76%265%3D4&"), 0u);
    GameManager::actionReporter = nullptr;
}

TEST_F(Channel, FailuresUnreadableRepliesAndRevokedTokensAreHandledInOnePlace) {
    // The replies are used up in this order, one per request below, so adding or moving a request
    // shifts the reply that every later step sees.
    RecordingServer server({{500, R"({"status":"OK"})"},
                            {200, "not json at all"},
                            {200, R"({"no_status":1})"},
                            {200, R"({"status":"NOT_VALID","message":"x"})"}});
    AppHarness app(server.url(), "k3y", std::filesystem::temp_directory_path() / "talvine-channel-b");
    GameManager::actionReporter = [](const std::string&) {};
    app.launch("Showcase");
    auto* channel = WebRequestManager::getInstance();

    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    ASSERT_TRUE(app.settle([&] { return !calls.empty(); }));
    // The body of this reply says OK, yet the callback gets false and the status text, so the HTTP
    // status decides before the body does.
    EXPECT_EQ(calls[0], (std::pair<bool, std::string>{false, "HTTP status 500"})) << "a 500 is a transport failure";
    EXPECT_TRUE(channel->Offline());
    EXPECT_TRUE(app.reachScene("Offline"));

    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    // No callback will signal these two replies, so the wait is on the server's count: one request
    // from above plus two here.
    ASSERT_TRUE(app.settle([&] { return server.bodies().size() == 3; }));
    // Bodies are recorded before their replies are sent, so a count of 3 does not mean the app has
    // handled them. The predicate never holds, which gives a late callback time to show up.
    app.settle([] { return false; }, 0.2);
    EXPECT_EQ(calls.size(), 1u) << "unreadable replies reach no callback";
    EXPECT_FALSE(channel->Offline()) << "a reply arrived";

    // Sound and the token are set first so that the checks below can only pass if the revoked
    // token's reply resets them.
    app.gm().Sound(true);
    PrefsStore::get().setString("TOKEN", "revoked");
    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    ASSERT_TRUE(app.reachScene("Register"));
    EXPECT_EQ(calls.size(), 1u) << "NOT_VALID reaches no callback";
    EXPECT_FALSE(app.gm().Sound());
    EXPECT_EQ(PrefsStore::get().getString("TOKEN"), "");
    EXPECT_TRUE(app.logs.contains("Delete Token"));
    GameManager::actionReporter = nullptr;
}

} // namespace
} // namespace talvine::testing
