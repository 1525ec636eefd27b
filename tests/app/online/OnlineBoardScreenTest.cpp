// The board screen of an online match: the chat, the notes of what the game server decided, the seats and
// the way back, on the real board screen against the recording room client.
#include "OnlineFixture.h"
#include "online/ChatController.h"
#include "online/MatchNotices.h"
#include "platform/ui/InputField.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/rooms/RoomProtocol.h"

namespace talvine::testing {
namespace {

const std::string kChat = "Canvas/ChatPanel";

// The id comes first because it decides the side a line is shown on. The name is a default, as
// most tests do not depend on it.
std::string chatFrom(int id, const std::string& line, const std::string& name = "Ravi") {
    return protocol::messages::write(protocol::messages::Chat{name, line, id});
}

// The fixture opens the board of an online match against one opponent and then plays both ends:
// say() and tap() act as the user, with the results collected in sent, while server() delivers
// what the game server would say. A line the user sends is not echoed by itself; a test that wants
// it shown must deliver it.
struct OnlineBoardScreen : OnlineFixture {
    void SetUp() override {
        OnlineFixture::SetUp();
        playOnlineAgainst(kThem, "Ravi");
        engine.loadSceneNow("Board");
        engine.advance(1.1); // the loading cover goes once the board is ready
        sent.clear();
    }
    // The lines of one side of the list, oldest first.
    std::vector<std::string> lines(const std::string& side) {
        // Hidden rows are included and just destroyed ones left out, so the list can be read while
        // the panel is closed or its older lines are scrolled away.
        std::vector<std::string> out;
        for (const auto& row : object(kChat + "/Container").children())
            if (!row->destroyed() && row->name() == side)
                out.push_back(row->find("Bubble/Text")->getComponent<ui::Text>()->text);
        return out;
    }
    std::string typed() { return object(kChat + "/Input").getComponent<ui::InputField>()->text(); }
    // Goes through the real field and button, so the field's length limit and the clearing after a
    // send apply as they do for a player.
    void say(const std::string& line) {
        type(kChat + "/Input", line);
        tap(kChat + "/Send");
    }
};

TEST_F(OnlineBoardScreen, ALineIsSentAndClearedAtOnceAndShownOnlyWhenItComesBack) {
    EXPECT_FALSE(shown(kChat)) << "the board starts with the chat hidden";
    tap("Canvas/ChatButton");
    ASSERT_TRUE(shown(kChat));
    say("Hi \"Ravi\"");
    // The quotes in the line must be escaped, or the message would no longer be valid JSON. The id
    // is written as text, as the other numbers in these messages are.
    const std::string mine = R"({"TAG":"CHAT", "player":"Asha", "message":"Hi \"Ravi\"", "player_id":"42"})";
    EXPECT_EQ(sent, std::vector<std::string>{mine});
    EXPECT_EQ(typed(), "");
    EXPECT_TRUE(lines("Mine").empty()) << "not before it comes back";
    // The game server sends a line back to its author as well, and this copy is what makes the
    // bubble.
    server(mine);
    EXPECT_EQ(lines("Mine"), std::vector<std::string>{"Hi \"Ravi\""});
    // The side is the sender's id, whatever the name says.
    server(chatFrom(kThem, "Hello!", "Asha"));
    // An empty line is dropped on arrival too, not just when typed.
    server(chatFrom(kMe, "", "Someone"));
    EXPECT_EQ(lines("Theirs"), std::vector<std::string>{"Hello!"});
    EXPECT_EQ(lines("Mine"), (std::vector<std::string>{"Hi \"Ravi\""})) << "an empty line is no bubble";
    // Enter sends as well.
    type(kChat + "/Input", "gg");
    send({{"cmd", "key"}, {"key", "enter"}});
    // One line came from the button and one from the Enter key.
    EXPECT_EQ(sent.size(), 2u);
    screenshot("board-chat.png");
}

TEST_F(OnlineBoardScreen, AnEmptyLineSendsNothingAndASpaceIsALine) {
    tap("Canvas/ChatButton");
    // Nothing has been typed yet, so the tap must not produce a chat message with an empty text.
    tap(kChat + "/Send");
    EXPECT_TRUE(sent.empty());
    // The line is not trimmed before the check for emptiness.
    say(" ");
    EXPECT_EQ(sent, std::vector<std::string>{chatFrom(kMe, " ", "Asha")});
}

TEST_F(OnlineBoardScreen, LinesThatCameWhileTheChatWasClosedAreCountedOnItsButtonAndShownWhenItOpens) {
    const std::string unread = "Canvas/ChatButton/Unread";
    EXPECT_FALSE(shown(unread));
    server(chatFrom(kThem, "Hi! Before you ever opened the chat"));
    server(chatFrom(kThem, "Ready?"));
    server(chatFrom(kMe, "my own line, sent just before closing")); // never unseen
    ASSERT_TRUE(shown(unread));
    // Three lines came in, but the user's own is not counted, which leaves two.
    EXPECT_EQ(text(unread + "/Count"), "2");
    screenshot("board-chat-unread.png");

    tap("Canvas/ChatButton");
    engine.advance(0.02);
    EXPECT_FALSE(shown(unread));
    // These lines came before the panel was first opened, so they must have been kept while it was
    // hidden.
    EXPECT_EQ(lines("Theirs"), (std::vector<std::string>{"Hi! Before you ever opened the chat", "Ready?"}));
    EXPECT_EQ(lines("Mine"), std::vector<std::string>{"my own line, sent just before closing"});
    screenshot("board-chat-kept-lines.png");
    server(chatFrom(kThem, "seen at once"));
    EXPECT_FALSE(shown(unread)) << "nothing is unseen while the panel is open";

    tap("Canvas/ChatButton");
    EXPECT_FALSE(shown(kChat)) << "the control hides it again";
    // Four texts that must not raise the count: another tag, no JSON at all, a chat without a
    // player id and a chat whose id is no number.
    for (const char* text : {R"({"TAG":"TURN","PLAYER":"42"})", "not json", R"({"TAG":"CHAT","message":"x"})",
                             R"({"TAG":"CHAT","message":"x","player_id":"seven"})"})
        server(text);
    EXPECT_FALSE(shown(unread)) << "other tags and unreadable chats add nothing";
    // The two early lines and "seen at once": the list took in none of the four texts above.
    EXPECT_EQ(lines("Theirs").size(), 3u);
    // The texts are handed straight to the client and delivered together by one advance below. A
    // hundred unread lines is the first count past 99, where the button changes to "99+".
    for (int i = 0; i < 100; ++i) client().reportChat("GameServer", chatFrom(kThem, "line " + std::to_string(i)));
    engine.advance(0.02);
    EXPECT_EQ(text(unread + "/Count"), "99+");
    screenshot("board-chat-unread-many.png");
}

TEST_F(OnlineBoardScreen, ALineTheServiceWouldRefuseStaysTypedWithTheReason) {
    tap("Canvas/ChatButton");
    // The field takes the longest plain line one chat text has room for, and no more.
    say(std::string(protocol::rooms::MaxChatUnits, 'a'));
    ASSERT_EQ(sent.size(), 1u);
    // The typed text is as long as a whole chat text may be, so with the JSON around it it could
    // not fit. The field has cut it so that the finished message fills the limit exactly. Plain
    // letters take one byte and one UTF-16 unit each, so size() can be compared with the limit.
    EXPECT_EQ(sent[0].size(), protocol::rooms::MaxChatUnits);
    sent.clear();

    std::string wide;
    for (int i = 0; i < 500; ++i) wide += "\xF0\x9F\x98\x80"; // 500 characters, 1000 UTF-16 units
    say(wide);
    EXPECT_TRUE(sent.empty());
    // A refused line stays in the field, so the player can shorten it and need not type it again.
    EXPECT_EQ(typed(), wide);
    EXPECT_EQ(text(kChat + "/Note"), "This line is too long to send. Please shorten it.");

    connection(5); // no link, and no pop-up over the board
    say("are you there?");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(text(kChat + "/Note"), "Not connected to the game server: the line was not sent.");
    connection(0);
    // Nothing is typed again: the line refused without a link is still in the field and goes out
    // with this tap.
    tap(kChat + "/Send");
    EXPECT_EQ(sent.size(), 1u);
    // The note belongs to the refusal and goes away with the next line that is sent.
    EXPECT_FALSE(shown(kChat + "/Note"));
}

TEST_F(OnlineBoardScreen, TheListKeepsItsNewestLinesInView) {
    tap("Canvas/ChatButton");
    for (int i = 0; i < int(online::ChatController::MaxLines) + 5; ++i)
        client().reportChat("GameServer", chatFrom(i % 2 ? kThem : kMe, "line " + std::to_string(i)));
    engine.advance(0.05);
    const auto& rows = object(kChat + "/Container").children();
    // Removed rows may still be among the children, marked as destroyed, so the live ones are
    // gathered before counting.
    std::vector<engine::GameObject*> live;
    for (const auto& r : rows)
        if (!r->destroyed()) live.push_back(r.get());
    ASSERT_EQ(live.size(), online::ChatController::MaxLines);
    EXPECT_EQ(live.front()->find("Bubble/Text")->getComponent<ui::Text>()->text, "line 5");
    // A row outside the view keeps its place in the list while its bubble is switched off, so the
    // bubble tells what can be seen.
    EXPECT_TRUE(live.back()->find("Bubble")->activeSelf()) << "the newest line is in view";
    EXPECT_FALSE(live.front()->find("Bubble")->activeSelf()) << "the oldest is scrolled away";
}

TEST_F(OnlineBoardScreen, TheMatchNotesTellWhatTheGameServerDecided) {
    const std::string toast = "Canvas/MatchNotices/Toast";
    const std::string reason = "Canvas/ResultPanel/Card/Reason";
    // The user's turn ran out: the server dropped a token for them.
    server(R"({"TAG":"TURN","PLAYER":"42"})");
    server(R"({"TAG":"TIME_VALUE","VALUE":"0"})");
    // A move by the player whose time has just reached 0 is taken as one the server made for them.
    // That order of messages is what brings up the note.
    server(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"42"})");
    EXPECT_TRUE(shown(toast));
    EXPECT_EQ(text(toast + "/Text"), "Time is up! A token was dropped for you.");
    // The note has a time of its own and goes without a further message from the server.
    engine.advance(online::MatchNotices::ToastSeconds + 0.1);
    EXPECT_FALSE(shown(toast));
    // The opponent's ran out a second time: the win has no line, and the server says why.
    server(R"({"TAG":"TURN","PLAYER":"77"})");
    server(R"({"TAG":"TIME_VALUE","VALUE":"0"})");
    // The empty cell list means that no line of tokens won, so the result needs the reason to be
    // understandable.
    server(R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"42","REASON":"OUT_OF_TIME"})");
    EXPECT_EQ(text(toast + "/Text"), "Your opponent ran out of time twice.");
    engine.advance(4.5);
    EXPECT_TRUE(shown("Canvas/ResultPanel"));
    EXPECT_FALSE(shown(toast)) << "gone before the result panel";
    EXPECT_EQ(text(reason), "Your opponent ran out of time twice.");
}

// The reason comes with the end: nothing is guessed from the messages before it.
TEST_F(OnlineBoardScreen, TheReasonTheGameServerGivesIsToldAndAGamePlayedToItsEndTellsNone) {
    // One run of server messages and what the board should tell afterwards. An empty reason means
    // neither a text on the result panel nor a toast.
    struct Case {
        std::vector<std::string> messages;
        std::string reason;
        bool goodNews; // told in the good-news colour
    };
    // The same reason reads differently by winner: LEFT with winner 42 means that the opponent
    // went, with winner 77 that the user did. A stopped game counts as good news because the stake
    // comes back. The last case has a player id that cannot be read, so its reason is not told
    // either.
    const Case cases[] = {
        {{R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"42","REASON":"LEFT"})"},
         "Your opponent has left the game.",
         true},
        {{R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"77","REASON":"LEFT"})"}, "You left the game.", false},
        {{R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"42","REASON":"OUT_OF_TIME"})"},
         "Your opponent ran out of time twice.",
         true},
        {{R"({"TAG":"TURN","PLAYER":"42"})",
          R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"77","REASON":"OUT_OF_TIME"})"},
         "You ran out of time twice.",
         false},
        {{R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"42"})", R"({"TAG":"DRAW_GAME", "REASON":"STOPPED"})"},
         "The game was stopped. Your stake is returned.",
         true},
        {{R"({"TAG":"WINNER_PLAYER","CELL":[{"row":"5","column":"0"}],"PLAYER":"42"})"}, "", false},
        {{R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"42"})", R"({"TAG":"DRAW_GAME"})"}, "", false},
        {{R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"x","REASON":"LEFT"})"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.back());
        // The board is loaded anew for each case, so a reason or toast from the previous one
        // cannot pass for the current one.
        engine.loadSceneNow("Board");
        engine.advance(0.05);
        for (const auto& m : c.messages) server(m);
        EXPECT_EQ(text("Canvas/ResultPanel/Card/Reason"), c.reason);
        EXPECT_EQ(shown("Canvas/MatchNotices/Toast"), !c.reason.empty());
        // Without a reason there is no text whose colour could be checked.
        if (c.reason.empty()) continue;
        auto* notices = engine.findByPath("Canvas/MatchNotices")->getComponent<online::MatchNotices>();
        EXPECT_EQ(notices->Reason->color, c.goodNews ? notices->GoodNewsColor : notices->BadNewsColor);
    }
}

TEST_F(OnlineBoardScreen, TheResultPanelsWayBackTellsTheGameServerTheUserLeaves) {
    server(R"({"TAG":"WINNER_PLAYER","CELL":[{"row":"5","column":"0"}],"PLAYER":"42"})");
    // The result panel follows the end of the game with a delay, so time has to pass before its
    // button can be tapped.
    engine.advance(4.6);
    ASSERT_TRUE(shown("Canvas/ResultPanel"));
    EXPECT_FALSE(shown("Canvas/ResultPanel/Card/PlayAgain")) << "no second game on an online board";
    // Both records are emptied just before the tap, so what they hold afterwards was caused by it.
    sent.clear();
    calls();
    tap("Canvas/ResultPanel/Card/Lobby");
    // Leaving is told to the game server as a message. The room client gets no call for it.
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "the room itself is not left";
    engine.advance(0.02);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

TEST_F(OnlineBoardScreen, AnOpponentWithoutAPictureHasTheDefaultOne) {
    // The fixture seats the opponent without naming a picture. The user's seat is checked next to
    // it to show that the default is not used for both.
    EXPECT_EQ(sprite("Canvas/Seats/OpponentSeat/Avatar"), "images/user-default");
    EXPECT_EQ(sprite("Canvas/Seats/PlayerSeat/Avatar"), "Avatar/Avatar (3)");
}

TEST_F(OnlineBoardScreen, OfflineTheBoardOffersNoChat) {
    // SetUp has made this an online match, so the opponent is replaced by an offline one and the
    // board loaded again.
    gm().matchWriter().seatOfflineOpponent("Player1", "Avatar (2)", false);
    engine.loadSceneNow("Board");
    engine.advance(0.05);
    EXPECT_FALSE(shown("Canvas/ChatButton"));
    // Even a complete end message with a reason must leave an offline board untouched.
    server(R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"42","REASON":"LEFT"})");
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Reason"), "");
}

TEST_F(OnlineBoardScreen, AFirstTurnAndMoveThatCameWhileTheBoardWasLoadingShowAsTheyShould) {
    // Run for both sides, because the token's colour and the turn marker depend on who moves
    // first.
    for (const int player : {kMe, kThem}) {
        SCOPED_TRACE(player);
        // A new opponent record, as a stake table starts one, without a token yet.
        gm().matchWriter().awaitOpponent();
        // Name and picture are empty, so the colours have to come out right from the id alone.
        gm().matchWriter().seatOnlineOpponent(kThem, "", "");
        engine.loadSceneNow("Board");
        // A twentieth of a second is too short for the loading cover to go, so the turn and the
        // move below arrive while the board is still being prepared. The check of LoadScreen
        // confirms it.
        engine.advance(0.05);
        const std::string id = std::to_string(player);
        server(R"({"TAG":"TURN","PLAYER":")" + id + R"("})");
        server(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":")" + id + R"("})");
        EXPECT_TRUE(shown("Canvas/LoadScreen")) << "still loading";
        engine.advance(0.2);
        // The value 3 is the column, and the first token in it lands in row 0. The user plays red
        // and the opponent yellow, whoever begins.
        EXPECT_EQ(sprite("Canvas/Board/Cell 0,3/TokenImage"), player == kMe ? "Token/Red" : "Token/Yellow");
        server(R"({"TAG":"TURN","PLAYER":")" + id + R"("})");
        engine.advance(1.1); // the seats are set up
        // Both markers are compared with the player, so exactly one of them may be lit in each
        // round.
        EXPECT_EQ(shown("Canvas/Seats/PlayerSeat/TurnHolder"), player == kMe);
        EXPECT_EQ(shown("Canvas/Seats/OpponentSeat/TurnHolder"), player == kThem);
    }
}

} // namespace
} // namespace talvine::testing
