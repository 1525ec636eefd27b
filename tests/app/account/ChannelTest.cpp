// The request channel's wire format and its reply handling, against a loopback server that records
// exactly what arrives.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "RecordingServer.h"
#include "platform/http/HttpClient.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {
namespace {

// Sends requests through the app's channel and compares the recorded bodies and the callback
// results with what is expected. Callbacks made by record() append to calls, so its size tells how
// many requests were answered to their caller. Replies are handled while settle runs frames, so
// each check follows a wait.
struct Channel : ::testing::Test {
    engine::Lifetime lifetime;
    std::vector<std::pair<bool, std::string>> calls;
    account::RequestData record() {
        return {lifetime, [this](bool s, std::string r) { calls.emplace_back(s, std::move(r)); }};
    }
};

TEST_F(Channel, TheEnvelopeFollowsTheCallersFieldsInOrderAndValuesSurviveEncoding) {
    RecordingServer server({{200, R"({"status":"OK","data":[{"token":"t"}]})"}});
    AppHarness app(server.url(), "k3y", AppHarness::scratch("channel-a"));
    app.recordUsage = true;
    app.launch("Showcase");
    app.prefs().setString("TOKEN", "tok en&=");
    ASSERT_EQ(app.gm().pushRegistration().FCM_ID, "") << "no push token has come";
    // The caller gives three fields and the channel appends five of its own. The values hold a
    // space, an ampersand, an equals sign, a plus and a percent sign, which would split or change
    // the form if sent raw.
    account::WebRequestManager::getInstance()->startRequest(
        {{"TAG", "LOGIN"}, {"mobile", "98 76&5=4"}, {"password", "pässwörd +%"}}, record());
    ASSERT_TRUE(app.settle([&] { return !calls.empty(); }));
    EXPECT_EQ(calls[0], (std::pair<bool, std::string>{true, R"({"status":"OK","data":[{"token":"t"}]})"}));

    const std::string body = server.bodies().at(0);
    auto fields = protocol::formDecode(body);
    ASSERT_TRUE(fields.has_value()) << body;
    std::vector<std::string> names;
    for (auto& [k, v] : *fields) names.push_back(k);
    EXPECT_EQ(names,
              (std::vector<std::string>{"TAG", "mobile", "password", "key", "gameVersion", "device", "token", "fcm"}));
    EXPECT_EQ((*fields)[1].second, "98 76&5=4");
    EXPECT_EQ((*fields)[2].second, "pässwörd +%");
    EXPECT_EQ((*fields)[3].second, "k3y");
    EXPECT_EQ((*fields)[4].second, "1.0");
    EXPECT_EQ((*fields)[5].second, device::Device::uniqueIdentifier());
    EXPECT_EQ((*fields)[6].second, "tok en&=");
    EXPECT_EQ((*fields)[7].second, "") << "no push token yet";
    // Decoding alone would not pin down the bytes sent. Here the space becomes +, & becomes %26
    // and = becomes %3D, and position 0 requires TAG to open the body.
    EXPECT_EQ(body.find("TAG=LOGIN&mobile=98+76%265%3D4&"), 0u);
}

TEST_F(Channel, FailuresUnreadableRepliesAndRevokedTokensAreHandledInOnePlace) {
    // One reply per request, in this order, so adding or moving a request below shifts the case
    // that each later one meets.
    RecordingServer server({{500, R"({"status":"OK"})"},
                            {200, "not json at all"},
                            {200, R"({"no_status":1})"},
                            {200, R"({"status":1})"},
                            {200, R"({"status":"NOT_VALID","message":"x"})"}});
    AppHarness app(server.url(), "k3y", AppHarness::scratch("channel-b"));
    app.recordUsage = true;
    app.launch("Showcase");
    // Fetched once and still used after the move to the offline screen, so the channel must
    // outlive a scene change.
    auto* channel = account::WebRequestManager::getInstance();

    // A transport failure: the log line, then the callback (the app not yet marked offline and
    // still where it was), then the flag, then the move to the offline screen.
    bool sawLogLine = false, sawOfflineFlag = true;
    // This and the two flags start with values the checks reject, so only the callback can make
    // them pass.
    std::string sceneAtCallback;
    // The state is captured inside the callback because the offline flag is already set by the
    // time settle returns.
    channel->startRequest({{"TAG", "USER_INFO"}}, {lifetime, [&](bool s, std::string r) {
                                                       sawLogLine = app.logs.contains("HTTP status 500");
                                                       sawOfflineFlag = channel->Offline();
                                                       sceneAtCallback = app.engine.activeSceneName();
                                                       calls.emplace_back(s, std::move(r));
                                                   }});
    ASSERT_TRUE(app.settle([&] { return !calls.empty(); }));
    // The body says "OK" but is not consulted: the caller gets the transport error text instead.
    EXPECT_EQ(calls[0], (std::pair<bool, std::string>{false, "HTTP status 500"})) << "a 500 is a transport failure";
    EXPECT_TRUE(sawLogLine);
    EXPECT_FALSE(sawOfflineFlag);
    EXPECT_EQ(sceneAtCallback, "Showcase");
    EXPECT_TRUE(channel->Offline());
    EXPECT_TRUE(app.reachScene("Offline"));

    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    ASSERT_TRUE(app.settle([&] { return server.bodies().size() == 3; }));
    // Three bodies show only that the requests arrived. These extra frames give both replies time
    // to be handled before the callback count is checked.
    app.settle([] { return false; }, 0.2);
    EXPECT_EQ(calls.size(), 1u) << "unreadable replies reach no callback";
    EXPECT_FALSE(channel->Offline()) << "a reply arrived";

    // A status that is not text is any status but "NOT_VALID": the caller reads it.
    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    ASSERT_TRUE(app.settle([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[1], (std::pair<bool, std::string>{true, R"({"status":1})"}));

    // Sound and token are set first so that their clearing by the NOT_VALID reply can be seen.
    app.gm().Sound(true);
    app.prefs().setString("TOKEN", "revoked");
    channel->startRequest({{"TAG", "USER_INFO"}}, record());
    ASSERT_TRUE(app.reachScene("Register"));
    EXPECT_EQ(calls.size(), 2u) << "NOT_VALID reaches no callback";
    EXPECT_FALSE(app.gm().Sound());
    EXPECT_EQ(app.prefs().getString("TOKEN"), "");
    EXPECT_TRUE(app.logs.contains("Delete Token"));
}

} // namespace
} // namespace talvine::testing
