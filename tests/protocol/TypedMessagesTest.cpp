// Every game message both ways: its writer's exact text, read back to the same value by its reader (and
// by no reader of the other side, "CHAT" aside); then what the readers make of texts other servers or
// hostile players could send.
#include <string>

#include <gtest/gtest.h>

#include "protocol/messages/MessageTags.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::protocol::messages {
namespace {

// Mixes what a writer must escape (quotes, a backslash, a tab) with what it must carry through
// intact: a two-byte letter and a four-byte emoji.
const std::string kName = "Zo\xC3\xAB \"the\" \\ best\t\xF0\x9F\x98\x80";
// Starts with characters that would end the JSON string early and look like a second tag if the
// quotes went out unescaped. Control characters and 5000 more letters follow, so escaping and
// length are tried together.
const std::string kLine = "\"}, \"TAG\":\"LEAVE_GAME\"\\\"\n\r\b\f\x1F\x7F" + std::string(5000, 'z');

// Labels a failing case with the start of its written form. The cut at 80 bytes keeps the long
// texts built from kLine from flooding the output.
template <class Message> std::string shown(const Message& m) {
    return std::visit([](const auto& v) { return write(v).substr(0, 80); }, m);
}

// Each case is written, compared with its exact text, read back by the player's reader, looked up
// in the list of player tags, and finally offered to the server's reader.
TEST(ProtocolTypedMessages, EveryPlayerMessageIsWrittenExactlyAndReadsBackEqual) {
    struct Case {
        PlayerMessage message;
        std::string text; // "" where only the round trip is checked
    };
    // Numbers travel as quoted strings and booleans as "True" or "False". Tags must keep the
    // spelling shown, TURN_RECIEVED and the mixed-case Move included, since the comparison is
    // exact. Move{-1} shows that neither writing nor reading limits the column to the board.
    const Case cases[] = {
        {GameRequest{"Player1", "Avatar (2)"},
         R"x({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"Player1", "PIC":"Avatar (2)"})x"},
        {GameRequest{"", ""}, R"({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"", "PIC":""})"},
        {GameRequest{kName, kLine}, ""},
        {Move{3}, R"({"TAG":"Move", "VALUE":"3"})"},
        {Move{-1}, R"({"TAG":"Move", "VALUE":"-1"})"},
        {TurnReceived{}, R"({"TAG":"TURN_RECIEVED"})"},
        {LeaveGame{}, R"({"TAG":"LEAVE_GAME"})"},
        {MoveComplete{true, 15}, R"({"TAG":"MoveComplete", "GAME_OVER":"True", "WINNER":"15"})"},
        {MoveComplete{false, -1}, R"({"TAG":"MoveComplete", "GAME_OVER":"False", "WINNER":"-1"})"},
        {Resign{}, R"({"TAG":"RESIGN"})"},
        {Rematch{true}, R"({"TAG":"REMATCH", "ACCEPT":"True"})"},
        {Rematch{false}, R"({"TAG":"REMATCH", "ACCEPT":"False"})"},
        {Chat{"Asha", "hi", 42}, R"({"TAG":"CHAT", "player":"Asha", "message":"hi", "player_id":"42"})"},
        {Chat{"Asha", "say \"go\"", 7}, R"({"TAG":"CHAT", "player":"Asha", "message":"say \"go\"", "player_id":"7"})"},
        {Chat{kName, kLine, 2147483647}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.message));
        const std::string text = write(c.message);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        // The reader returns an optional, which is unequal to any value when empty, so a refused
        // text fails here too.
        EXPECT_EQ(readPlayerMessage(text), c.message);
        // Ties the tag list to the reader: a new player message must be added to both.
        EXPECT_TRUE(tags::sentByPlayer(TaggedRecord::read(text)->tag())) << "listed as a player's";
        const auto asServer = readServerMessage(text);
        if (std::holds_alternative<Chat>(c.message)) {
            // Chat has the same tag and fields in both directions, so the other reader must give
            // the same line instead of refusing it.
            EXPECT_EQ(asServer, ServerMessage{std::get<Chat>(c.message)}) << "a chat line comes back to everyone";
        } else {
            EXPECT_FALSE(asServer.has_value());
        }
    }
}

TEST(ProtocolTypedMessages, EveryServerMessageIsWrittenExactlyAndReadsBackEqual) {
    using R = EndReason;
    struct Case {
        ServerMessage message;
        std::string text;
    };
    // Two layouts occur. Messages that carry a list are written without blanks and with their keys
    // in alphabetical order; the others start with TAG and put a blank after each comma.
    // StakeSettled uses both, depending on whether it has ratings. An EndReason of Played writes
    // no REASON at all, and TimeValue writes 30 without a fraction but keeps 12.5.
    const Case cases[] = {
        {RoomInfo{{{12, "Asha", "Avatar (2)"}, {13, "R \"v\"", ""}}, true},
         R"x({"ROOM_DATA":[{"DISPLAY_NAME":"Asha","PIC":"Avatar (2)","PLAYER_ID":"12"},)x"
         R"x({"DISPLAY_NAME":"R \"v\"","PIC":"","PLAYER_ID":"13"}],"TAG":"ROOM_INFO"})x"},
        {RoomInfo{{}, true}, R"({"ROOM_DATA":[],"TAG":"ROOM_INFO"})"},
        {RoomInfo{{{1, kName, kLine}}, true}, ""},
        {StartDeal{}, R"({"TAG":"START_DEAL"})"},
        {Turn{42}, R"({"TAG":"TURN", "PLAYER":"42"})"},
        {TimeValue{30}, R"({"TAG":"TIME_VALUE", "VALUE":"30"})"},
        {TimeValue{0}, R"({"TAG":"TIME_VALUE", "VALUE":"0"})"},
        {TimeValue{12.5f}, R"({"TAG":"TIME_VALUE", "VALUE":"12.5"})"},
        {MoveDone{3, 42}, R"({"TAG":"MOVE_DONE", "VALUE":"3", "PLAYER":"42"})"},
        {WinnerPlayer{{{5, 0}, {4, 0}, {3, 0}, {2, 0}}, 42, R::Played, true},
         R"({"CELL":[{"column":"0","row":"5"},{"column":"0","row":"4"},{"column":"0","row":"3"},)"
         R"({"column":"0","row":"2"}],"PLAYER":"42","TAG":"WINNER_PLAYER"})"},
        {WinnerPlayer{{}, 42, R::Left, true}, R"({"CELL":[],"PLAYER":"42","REASON":"LEFT","TAG":"WINNER_PLAYER"})"},
        {WinnerPlayer{{}, 7, R::OutOfTime, true},
         R"({"CELL":[],"PLAYER":"7","REASON":"OUT_OF_TIME","TAG":"WINNER_PLAYER"})"},
        {DrawGame{R::Played}, R"({"TAG":"DRAW_GAME"})"},
        {DrawGame{R::Stopped}, R"({"TAG":"DRAW_GAME", "REASON":"STOPPED"})"},
        {StakeSettled{100, 42, 180}, R"({"TAG":"STAKE_SETTLED", "STAKE":"100", "WINNER":"42", "PRIZE":"180"})"},
        {StakeSettled{50, 0, 0}, R"({"TAG":"STAKE_SETTLED", "STAKE":"50", "WINNER":"0", "PRIZE":"0"})"},
        {StakeSettled{50, 42, 90, {{42, 1512, 12}, {7, 1488, -12}}},
         R"({"PRIZE":"90","RATINGS":[{"CHANGE":"12","PLAYER_ID":"42","RATING":"1512"},)"
         R"({"CHANGE":"-12","PLAYER_ID":"7","RATING":"1488"}],"STAKE":"50","TAG":"STAKE_SETTLED","WINNER":"42"})"},
        {WinnerPlayer{{}, 7, R::Resigned, true},
         R"({"CELL":[],"PLAYER":"7","REASON":"RESIGNED","TAG":"WINNER_PLAYER"})"},
        {MatchFound{"ACD347"}, R"({"TAG":"MATCH_FOUND", "ROOM":"ACD347"})"},
        {RematchOffer{15}, R"({"TAG":"REMATCH_OFFER", "SECONDS":"15"})"},
        {RematchAccepted{42}, R"({"TAG":"REMATCH_ACCEPTED", "PLAYER":"42"})"},
        {RematchClosed{RematchEnd::Declined, 42}, R"({"TAG":"REMATCH_CLOSED", "REASON":"DECLINED", "PLAYER":"42"})"},
        {RematchClosed{RematchEnd::Left, 7}, R"({"TAG":"REMATCH_CLOSED", "REASON":"LEFT", "PLAYER":"7"})"},
        {RematchClosed{RematchEnd::TimedOut, 0}, R"({"TAG":"REMATCH_CLOSED", "REASON":"TIMED_OUT", "PLAYER":"0"})"},
        {RematchClosed{RematchEnd::NoCoins, 7}, R"({"TAG":"REMATCH_CLOSED", "REASON":"NO_COINS", "PLAYER":"7"})"},
        {RematchClosed{RematchEnd::Failed, 0}, R"({"TAG":"REMATCH_CLOSED", "REASON":"FAILED", "PLAYER":"0"})"},
        {Chat{"Ravi", "gg", 13}, R"({"TAG":"CHAT", "player":"Ravi", "message":"gg", "player_id":"13"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.message));
        const std::string text = write(c.message);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(readServerMessage(text), c.message);
        // Chat is left out because the player's reader accepts it as well.
        if (!std::holds_alternative<Chat>(c.message)) {
            EXPECT_FALSE(readPlayerMessage(text).has_value()) << "a player cannot send it";
            // The tag list must agree with the reader: a server tag listed as a player's fails
            // here.
            EXPECT_FALSE(tags::sentByPlayer(TaggedRecord::read(text)->tag()));
        }
    }
}

TEST(ProtocolTypedMessages, FieldsReadAsTextOrNumbersAndAMessageThatDoesNotReadIsEmpty) {
    EXPECT_EQ(readServerMessage(R"({"TAG":"TURN","PLAYER":42})"), ServerMessage{Turn{42}});
    // Bare, quoted and blank-padded numbers may be mixed within one message.
    EXPECT_EQ(readServerMessage(R"({"TAG":"MOVE_DONE","VALUE":3,"PLAYER":" 9 "})"), ServerMessage(MoveDone{3, 9}));
    EXPECT_EQ(readServerMessage(R"({"TAG":"TIME_VALUE","VALUE":"7"})"), ServerMessage{TimeValue{7}});
    // Missing text fields read as empty strings; they do not make the request unreadable.
    EXPECT_EQ(readPlayerMessage(R"({"TAG":"GAME_REQUEST"})"), PlayerMessage{GameRequest{}});
    // The last VALUE counts, so the move is 5 and the 4.0e0 before it does no harm.
    EXPECT_EQ(readPlayerMessage(R"({"TAG":"Move","VALUE":4.0e0,"VALUE":"5"})"), PlayerMessage{Move{5}});
    // A required number that is missing or does not convert empties the whole message: MOVE_DONE
    // without PLAYER, or STAKE_SETTLED without PRIZE. A required list must be there and be a list,
    // so ROOM_DATA as an object is refused. Move is a player's tag, which this reader does not
    // take.
    for (const char* text :
         {R"({"TAG":"TURN"})", R"({"TAG":"TURN","PLAYER":"seven"})",
          R"({"TAG":"MOVE_DONE","VALUE":"12abc","PLAYER":"7"})", R"({"TAG":"MOVE_DONE","VALUE":"3"})",
          R"({"TAG":"TIME_VALUE","VALUE":"soon"})", R"({"TAG":"CHAT","message":"x"})", R"({"TAG":"ROOM_INFO"})",
          R"({"TAG":"ROOM_INFO","ROOM_DATA":{}})", R"({"TAG":"WINNER_PLAYER","PLAYER":"7"})",
          R"({"TAG":"SOMETHING_ELSE"})", R"({"TAG":"STAKE_SETTLED","STAKE":"10","WINNER":"4"})", "not json",
          R"(["TAG","TURN"])", R"({"TAG":"Move"})"})
        EXPECT_FALSE(readServerMessage(text).has_value()) << text;
    // A column of 3.5 is refused, not cut to 3, and "4x" is not taken as 4. TURN has a good number
    // but belongs to the server.
    for (const char* text : {R"({"TAG":"Move","VALUE":"x"})", R"({"TAG":"Move","VALUE":3.5})",
                             R"({"TAG":"CHAT","player":"p","message":"m","player_id":"4x"})",
                             R"({"TAG":"MoveComplete","GAME_OVER":"True"})", R"({"TAG":"TURN","PLAYER":"1"})"})
        EXPECT_FALSE(readPlayerMessage(text).has_value()) << text;
}

TEST(ProtocolTypedMessages, ListsReadEntryByEntryAndAFailureKeepsWhatCameBefore) {
    // For texts that must read as a win: std::get throws if another kind of message comes back.
    auto winner = [](const char* text) { return std::get<WinnerPlayer>(*readServerMessage(text)); };
    const WinnerPlayer partWay = winner(
        R"({"TAG":"WINNER_PLAYER","PLAYER":"9","CELL":[{"row":"0","column":"3"},{"row":5,"column":0},{"row":"x","column":1},{"row":"4","column":"4"}]})");
    // Reading stops at the row "x", so the good cell {4, 4} after it is not taken either; the two
    // before it stay.
    EXPECT_EQ(partWay.cells, (std::vector<Cell>{{0, 3}, {5, 0}}));
    EXPECT_FALSE(partWay.complete);
    // A missing PLAYER does not empty this message, as it does for TURN: the one cell is kept and
    // complete tells the caller that something was lost.
    const WinnerPlayer noPlayer = winner(R"({"TAG":"WINNER_PLAYER","CELL":[{"row":"0","column":"3"}]})");
    EXPECT_EQ(noPlayer.cells.size(), 1u);
    EXPECT_FALSE(noPlayer.complete) << "the cells read, the player after them did not";
    // The 7 becomes a record without a row, so the list fails although PLAYER is fine.
    EXPECT_FALSE(winner(R"({"TAG":"WINNER_PLAYER","CELL":[7],"PLAYER":1})").complete);
    // An empty list is a whole one, as in a win by resignation, which has no cells to show.
    EXPECT_TRUE(winner(R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":1})").complete);

    const RoomInfo info = std::get<RoomInfo>(*readServerMessage(
        R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":12,"DISPLAY_NAME":"Ravi"},{"DISPLAY_NAME":"Mia"},{"PLAYER_ID":14}]})x"));
    // Ravi's missing PIC reads as empty text, but the second entry has no PLAYER_ID and ends the
    // list, so the third is dropped with it.
    EXPECT_EQ(info.players, (std::vector<RoomPlayer>{{12, "Ravi", ""}}));
    EXPECT_FALSE(info.complete);
}

TEST(ProtocolTypedMessages, AReasonNobodyKnowsReadsAsAGamePlayedToItsEnd) {
    // The fallback is the same value that a message without REASON stands for, so an unknown word
    // does not cost the reader the result.
    EXPECT_EQ(std::get<DrawGame>(*readServerMessage(R"({"TAG":"DRAW_GAME","REASON":"ASTEROID"})")).reason,
              EndReason::Played);
    EXPECT_EQ(std::get<DrawGame>(*readServerMessage(R"({"TAG":"DRAW_GAME","REASON":7})")).reason, EndReason::Played);
    EXPECT_EQ(
        std::get<WinnerPlayer>(*readServerMessage(R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":1,"REASON":"left"})"))
            .reason,
        EndReason::Played)
        << "reasons are spelled exactly";
}

// The rematch's and the ratings' fields are new: what an older or a hostile sender makes of them.
TEST(ProtocolTypedMessages, RematchAnswersAndRatingsReadSafely) {
    EXPECT_EQ(readPlayerMessage(R"({"TAG":"REMATCH"})"), PlayerMessage{Rematch{false}}) << "no answer declines";
    // A JSON true becomes the text "true", which is not the exact "True" that accepts, so the
    // answer is a refusal.
    EXPECT_EQ(readPlayerMessage(R"({"TAG":"REMATCH","ACCEPT":true})"), PlayerMessage{Rematch{false}});
    // An unknown reason becomes Failed here, not the Played used for finished games, and the
    // player's number is kept.
    EXPECT_EQ(std::get<RematchClosed>(*readServerMessage(R"({"TAG":"REMATCH_CLOSED","REASON":"BORED","PLAYER":3})")),
              (RematchClosed{RematchEnd::Failed, 3}));
    // REMATCH_CLOSED needs its PLAYER even when the reason reads. An empty ROOM is refused, unlike
    // the empty names of a GAME_REQUEST.
    for (const char* text : {R"({"TAG":"REMATCH_CLOSED","REASON":"LEFT"})", R"({"TAG":"REMATCH_OFFER"})",
                             R"({"TAG":"REMATCH_ACCEPTED","PLAYER":"x"})", R"({"TAG":"MATCH_FOUND","ROOM":""})"})
        EXPECT_FALSE(readServerMessage(text).has_value()) << text;
    // Ratings are extra: an entry that does not read is left out, the settlement still reads.
    const auto settled = std::get<StakeSettled>(*readServerMessage(
        R"({"TAG":"STAKE_SETTLED","STAKE":5,"WINNER":1,"PRIZE":9,"RATINGS":[{"PLAYER_ID":1,"RATING":"x","CHANGE":1},)"
        R"(3,{"PLAYER_ID":2,"RATING":1490,"CHANGE":-10}]})"));
    // Unlike cells and room players, a bad entry does not stop this list: the rating "x" and the
    // bare 3 are skipped, and player 2 after them is kept.
    EXPECT_EQ(settled, (StakeSettled{5, 1, 9, {{2, 1490, -10}}}));
    // An object where the list should be counts as no ratings, and the stake, winner and prize
    // still read.
    EXPECT_TRUE(std::get<StakeSettled>(*readServerMessage(R"({"TAG":"STAKE_SETTLED","STAKE":5,"WINNER":1,)"
                                                          R"("PRIZE":9,"RATINGS":{}})"))
                    .ratings.empty());
}

} // namespace
} // namespace talvine::protocol::messages
