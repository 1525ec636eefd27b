// What the players of an online match say to and about each other beyond typed lines: the quick lines
// and emotes, muting the opponent, the opponent's profile from their seat, and reporting them with the
// match's last chat lines, on the real board screen against the recording room client and a stand-in
// backend on loopback.
#include "OnlineFixture.h"
#include "WalletServer.h"
#include "online/ChatController.h"
#include "online/OpponentProfile.h"
#include "online/QuickChat.h"
#include "platform/ui/Button.h"
#include "protocol/messages/PlayerMessage.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

const std::string kChatPanel = "Canvas/ChatPanel";
const std::string kProfile = "Canvas/OpponentPanels/OpponentProfile/Card";
const std::string kReport = "Canvas/OpponentPanels/ReportPanel/Card";

// Uses the protocol's own writer, so the same helper serves for lines the server delivers and for
// the exact text expected in sent.
std::string chatLine(int id, const std::string& line, const std::string& name) {
    return protocol::messages::write(protocol::messages::Chat{name, line, id});
}
// Wraps the data in the envelope the backend answers with: a status, a message for the player and
// the data itself.
std::string okReply(const json& data, const std::string& message = "") {
    return json{{"status", "OK"}, {"message", message}, {"data", data}}.dump();
}

struct MatchSocial : OnlineFixture {
    WalletServer backend;

    void SetUp() override {
        OnlineFixture::SetUp();
        account::WebRequestManager::getInstance()->URL = backend.url();
        playOnlineAgainst(kThem, "Ravi");
        // This room id comes back as room_id in the report, which ties the report to the match.
        subscribed(0, "AC3DE4");
        engine.loadSceneNow("Board");
        engine.advance(1.1); // the loading cover goes once the board is ready
        // Whatever was sent while the match was set up is dropped, so the tests can compare the
        // whole list.
        sent.clear();
    }
    bool settleBackend(const std::function<bool()>& done) { return settleWithoutTime(done); }
    // Returns the texts of one kind of row, in list order. Destroyed rows can still be among the
    // children, and a hidden row counts as absent, which is how muted lines disappear from the
    // result. Notes keep their text under Body, chat lines under Bubble.
    std::vector<std::string> lines(const std::string& side) {
        std::vector<std::string> out;
        for (const auto& row : object(kChatPanel + "/Container").children())
            if (!row->destroyed() && row->name() == side && row->activeSelf())
                out.push_back(side == "Note" ? row->find("Body/Text")->getComponent<ui::Text>()->text
                                             : row->find("Bubble/Text")->getComponent<ui::Text>()->text);
        return out;
    }
    void theySay(const std::string& line) { server(chatLine(kThem, line, "Ravi")); }
    void iSay(const std::string& line) { server(chatLine(kMe, line, "Asha")); }
    // A hidden status reads as empty, so waiting for a non-empty one also waits until it is shown.
    std::string reportStatus() { return shown(kReport + "/Status") ? text(kReport + "/Status") : ""; }
};

TEST_F(MatchSocial, QuickLinesAndEmotesGoOutWithOneTapAsChatLines) {
    tap("Canvas/ChatButton");
    tap(kChatPanel + "/Quick");
    EXPECT_TRUE(shown(kChatPanel + "/QuickChat"));
    EXPECT_FALSE(shown(kChatPanel + "/Container")) << "the palette takes the list's place";
    const std::vector<std::string> quick = {"Good luck!", "Well played!", "Nice move!",
                                            "Oops!",      "Thanks!",      "Good game!"};
    // The controls are numbered from 1 and the vector from 0, so Line1 carries quick[0] and Line2,
    // tapped below, carries "Well played!".
    for (std::size_t i = 0; i < quick.size(); ++i)
        EXPECT_EQ(text(kChatPanel + "/QuickChat/Line" + std::to_string(i + 1) + "/Text"), quick[i]);
    theySay("Ready when you are");
    engine.advance(0.05);
    screenshot("board-quick-chat.png");

    tap(kChatPanel + "/QuickChat/Line2");
    EXPECT_EQ(sent, std::vector<std::string>{chatLine(kMe, "Well played!", "Asha")}) << "an ordinary chat line";
    EXPECT_FALSE(shown(kChatPanel + "/QuickChat")) << "closed, so the line is seen coming back";
    EXPECT_TRUE(shown(kChatPanel + "/Container"));
    tap(kChatPanel + "/Quick");
    tap(kChatPanel + "/QuickChat/Emote1");
    // Asserted because the next line reads sent[1].
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], chatLine(kMe, "\U0001F600", "Asha"));
    // The emote appears in the list once the server sends it back, just like a typed line.
    iSay("\U0001F600");
    EXPECT_EQ(lines("Mine"), std::vector<std::string>{"\U0001F600"});
    engine.advance(0.05);
    screenshot("board-chat-emote.png");

    // Through the typed lines' path, refusals included: nothing goes while the link is down (the
    // connection pop-up covers the board then, so the palette's line is sent from behind it).
    tap(kChatPanel + "/Quick");
    connection(1);
    object(kChatPanel).getComponent<online::QuickChat>()->send("Good luck!");
    // Still the quick line and the emote from before: the refused line added nothing.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(text(kChatPanel + "/Note"), "Not connected to the game server: the line was not sent.");
}

TEST_F(MatchSocial, AMutedOpponentsLinesAreNeitherShownNorCountedUntilUnmuted) {
    tap("Canvas/ChatButton");
    theySay("hello");
    iSay("hi");
    tap(kChatPanel + "/Mute");
    EXPECT_EQ(text(kChatPanel + "/Mute/Text"), "Unmute");
    // Muting also hides the line that was already on screen, not just those that follow.
    EXPECT_TRUE(lines("Theirs").empty());
    EXPECT_EQ(lines("Mine"), std::vector<std::string>{"hi"});
    EXPECT_EQ(lines("Note"), std::vector<std::string>{"Chat from your opponent is muted."});
    engine.advance(0.05);
    screenshot("board-chat-muted.png");

    // The same button closes the chat here, because unread lines are counted while the panel is
    // closed.
    tap("Canvas/ChatButton");
    theySay("you will lose");
    theySay("badly");
    EXPECT_FALSE(shown("Canvas/ChatButton/Unread")) << "muted lines are not counted";
    tap("Canvas/ChatButton");
    EXPECT_TRUE(lines("Theirs").empty());

    tap(kChatPanel + "/Mute");
    EXPECT_EQ(text(kChatPanel + "/Mute/Text"), "Mute");
    // Unmuting brings back the line from before the mute and the two that came during it, in their
    // original order. Muting hides lines and does not discard them.
    EXPECT_EQ(lines("Theirs"), (std::vector<std::string>{"hello", "you will lose", "badly"}));
    tap(kChatPanel + "/Mute");
    EXPECT_EQ(lines("Note").size(), 1u) << "said once";
    // Kept for a report all the same, with the seats' names.
    const auto& kept = object(kChatPanel).getComponent<online::ChatController>()->recentLines();
    // The kept lines are "hello", "hi", "you will lose" and "badly": the user's own line belongs
    // to them, the mute note does not.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.back().player, "Ravi");
    EXPECT_EQ(kept.back().text, "badly");
}

TEST_F(MatchSocial, TheOpponentsSeatOpensTheirProfileAndTheReportCarriesTheLastLines) {
    backend.answer(
        "PLAYER_PROFILE",
        okReply({{"user_id", kThem}, {"name", "Ravi"}, {"avatar", "Avatar (8)"}, {"rating", 1540}, {"games", 212}}));
    backend.answer("REPORT_PLAYER",
                   okReply(json::array(), "Thank you. Your report has been received and will be reviewed."));
    for (int i = 0; i < 55; ++i) theySay("line " + std::to_string(i));
    iSay(std::string(250, 'x'));

    tap("Canvas/Seats/OpponentSeat/ProfileTap");
    ASSERT_TRUE(shown(kProfile));
    EXPECT_EQ(text(kProfile + "/Name"), "Ravi");
    // The value reads "-" until the backend's record arrives, so a change of that text marks the
    // answer. The name is known from the match and is there at once.
    ASSERT_TRUE(settleBackend([&] { return text(kProfile + "/Rating/Value") != "-"; }));
    EXPECT_EQ(WalletServer::field(backend.forms("PLAYER_PROFILE").at(0), "player_id"), "77");
    EXPECT_EQ(text(kProfile + "/Rating/Value"), "1540");
    EXPECT_EQ(text(kProfile + "/Games/Value"), "212");
    EXPECT_EQ(sprite(kProfile + "/Avatar"), "Avatar/Avatar (8)");
    screenshot("board-opponent-profile.png");

    tap(kProfile + "/Report");
    ASSERT_TRUE(shown(kReport));
    tap(kReport + "/Send");
    // The panel refuses by itself when no reason is chosen. The single form found further down
    // proves that this first tap posted nothing.
    EXPECT_EQ(reportStatus(), "Choose a reason first.");
    tap(kReport + "/Abuse");
    screenshot("board-report.png");
    tap(kReport + "/Send");
    // The first part of the pair is the box's title, empty as long as no box is shown.
    ASSERT_TRUE(settleBackend([&] { return !messageBox().first.empty(); }));
    EXPECT_EQ(messageBox().second, "Thank you. Your report has been received and will be reviewed.");
    EXPECT_FALSE(shown(kReport));

    const auto forms = backend.forms("REPORT_PLAYER");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(WalletServer::field(forms[0], "player_id"), "77");
    EXPECT_EQ(WalletServer::field(forms[0], "room_id"), "AC3DE4");
    EXPECT_EQ(WalletServer::field(forms[0], "reason"), "abuse");
    // The chat travels as JSON text inside one form field, so it has to be parsed on its own.
    const json chat = json::parse(WalletServer::field(forms[0], "chat"));
    ASSERT_EQ(chat.size(), 50u) << "the last 50 lines";
    EXPECT_EQ(chat[0], (json{{"player", "Ravi"}, {"text", "line 6"}}));
    EXPECT_EQ(chat[49], (json{{"player", "Asha"}, {"text", std::string(200, 'x')}})) << "cut to 200 characters";

    // One report a match: both ways to it say so.
    for (const std::string& opener : {kProfile + "/Report", kChatPanel + "/Report"}) {
        EXPECT_FALSE(object(opener).getComponent<ui::Button>()->interactable) << opener;
        EXPECT_EQ(text(opener + "/Text"), "Reported");
    }
}

TEST_F(MatchSocial, TheReportFromTheChatTellsTheBackendsRefusalAndTheProfileItsFailure) {
    // The refusal comes with HTTP status 200. The status inside the body decides, and its message
    // is what the player reads.
    backend.answer("REPORT_PLAYER",
                   {{200, R"({"status":"NOT_OK","message":"You have reported this player already."})"}});
    tap("Canvas/ChatButton");
    tap(kChatPanel + "/Report");
    ASSERT_TRUE(shown(kReport));
    EXPECT_EQ(text(kReport + "/Question"),
              "Why are you reporting Ravi? The last lines of this match's chat go with the report.");
    tap(kReport + "/Cheating");
    tap(kReport + "/Send");
    ASSERT_TRUE(settleBackend([&] { return !reportStatus().empty(); }));
    EXPECT_EQ(reportStatus(), "You have reported this player already.");
    // Nothing was said in this match, so the field is an empty array and not missing.
    EXPECT_EQ(WalletServer::field(backend.forms("REPORT_PLAYER").at(0), "chat"), "[]");
    // A refused report does not use up the one report of the match, so the way to it stays open.
    EXPECT_TRUE(object(kChatPanel + "/Report").getComponent<ui::Button>()->interactable) << "not reported";
    tap("Canvas/OpponentPanels/ReportPanel/Card/Close");

    // This record has user id 5 while 77 was asked for. A well-formed answer about someone else
    // must count as a failed load.
    json someoneElse = {{"user_id", 5}, {"name", "Zed"}, {"avatar", ""}, {"rating", 1}, {"games", 1}};
    // The answers are used in order: the first request gets the wrong player's record, the retry
    // gets no answer at all.
    backend.answer("PLAYER_PROFILE", {{200, okReply(someoneElse)}, WalletServer::never()});
    tap("Canvas/Seats/OpponentSeat/ProfileTap");
    const std::string problem = kProfile + "/Problem";
    ASSERT_TRUE(settleBackend([&] { return shown(problem); }));
    EXPECT_EQ(text(problem + "/Text"), "This player's profile could not be loaded.");
    EXPECT_EQ(text(kProfile + "/Name"), "Ravi") << "another player's record is not shown";
    tap(problem + "/Retry");
    // The retry has to reach the backend before time moves on. The wait for an answer is then
    // ended by engine time, just past the profile's patience.
    ASSERT_TRUE(settleBackend([&] { return backend.count("PLAYER_PROFILE") == 2; }));
    engine.advance(online::OpponentProfile::kPatienceSeconds + 0.1);
    EXPECT_EQ(text(problem + "/Text"), "The server did not answer.");
}

TEST_F(MatchSocial, OfflineTheSeatIsNoControl) {
    // SetUp has already opened the board as an online match, so the opponent is seated anew and
    // the scene loaded again for the board to take the change.
    gm().matchWriter().seatOfflineOpponent("Player1", "Avatar (2)", false);
    engine.loadSceneNow("Board");
    engine.advance(0.05);
    EXPECT_FALSE(shown("Canvas/Seats/OpponentSeat/ProfileTap"));
}

} // namespace
} // namespace talvine::testing
