/*
 * Pins the JSON text that the message writers produce and checks that the parser recovers the same
 * fields from it. Exact text is compared first, which fixes the order and spelling of the fields;
 * later tests pass written messages through readBack and look at tags and values. The last two
 * cover text that is not UTF-8 and length in UTF-16 units.
 */
#include "protocol/messages/GameMessages.h"

#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace talvine::protocol::messages {
namespace {

// Throws when parsing fails, so a test stops with the offending text instead of reading an empty
// optional.
ServerMessage readBack(const std::string& text) {
    auto message = ServerMessage::parse(text);
    if (!message) throw std::runtime_error("not a message: " + text);
    return *message;
}

TEST(ProtocolGameMessages, WritersProduceTheExactText) {
    struct Case {
        std::string written;
        std::string expected;
    };
    // The x delimiter is needed because "Avatar (2)" contains the )" that would end a plain raw
    // string. Expected bytes above ASCII sit in ordinary literals between the raw ones, since a
    // raw string does not process \xC3.
    const Case cases[] = {
        {gameRequest("Player1", "Avatar (2)"),
         R"x({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"Player1", "PIC":"Avatar (2)"})x"},
        {gameRequest("", ""), R"({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"", "PIC":""})"},
        {move(3), R"({"TAG":"Move", "VALUE":"3"})"},
        {move(-1), R"({"TAG":"Move", "VALUE":"-1"})"},
        {turnReceived(), R"({"TAG":"TURN_RECIEVED"})"},
        {leaveGame(), R"({"TAG":"LEAVE_GAME"})"},
        {chat("Asha", "hi", 42), R"({"TAG":"CHAT", "player":"Asha", "message":"hi", "player_id":"42"})"},
        {chat("A \"B\"", "say \"go\"\\now\n\ttab\x01 \xC3\xA9 /", 7),
         R"({"TAG":"CHAT", "player":"A \"B\"", "message":"say \"go\"\\now\n\ttab\u0001 )"
         "\xC3\xA9"
         R"( /", "player_id":"7"})"},
        {moveComplete(true, 15), R"({"TAG":"MoveComplete", "GAME_OVER":"True", "WINNER":"15"})"},
        {moveComplete(false, -1), R"({"TAG":"MoveComplete", "GAME_OVER":"False", "WINNER":"-1"})"},
        // A stray byte that is not UTF-8 cannot break the message.
        {chat("x", "bad \xFF byte", 1), R"({"TAG":"CHAT", "player":"x", "message":"bad )"
                                        "\xEF\xBF\xBD"
                                        R"( byte", "player_id":"1"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(ProtocolGameMessages, EveryWriterReadsBackEqual) {
    const std::string name = "Zo\xC3\xAB \"the\" \\ best\t\xF0\x9F\x98\x80";
    // This chat line imitates the end of its own field followed by a second TAG. If its quotes
    // went out unescaped, the message would break or change its tag.
    const std::string line = "\"}, \"TAG\":\"LEAVE_GAME\"\\\"\n\r\b\f\x1F\x7F" + std::string(5000, 'z');

    const ServerMessage request = readBack(gameRequest(name, "Avatar (2)"));
    EXPECT_TRUE(request.is(tags::GameRequest));
    EXPECT_EQ(request.text("DISPLAY_NAME"), name);
    EXPECT_EQ(request.text("PIC"), "Avatar (2)");

    for (int column : {0, 6, -1}) {
        const ServerMessage m = readBack(move(column));
        EXPECT_TRUE(m.is(tags::Move));
        EXPECT_EQ(m.integer("VALUE"), column);
    }
    EXPECT_TRUE(readBack(turnReceived()).is(tags::TurnReceived));
    EXPECT_TRUE(readBack(leaveGame()).is(tags::LeaveGame));

    const ServerMessage said = readBack(chat(name, line, 2147483647));
    EXPECT_TRUE(said.is(tags::Chat));
    EXPECT_EQ(said.text("player"), name);
    EXPECT_EQ(said.text("message"), line);
    EXPECT_EQ(said.integer("player_id"), 2147483647);

    for (bool over : {true, false}) {
        const ServerMessage done = readBack(moveComplete(over, 15));
        EXPECT_TRUE(done.is(tags::MoveComplete));
        EXPECT_EQ(done.text("GAME_OVER"), over ? "True" : "False");
        EXPECT_EQ(done.integer("WINNER"), 15);
    }

    const ServerMessage any = readBack(writeMessage("T \"x\"", {{"k\"ey", "v\\al"}, {"", ""}}));
    EXPECT_EQ(any.tag(), "T \"x\"");
    EXPECT_EQ(any.text("k\"ey"), "v\\al");
    EXPECT_TRUE(any.has(""));
}

TEST(ProtocolGameMessages, TextThatIsNotUtf8IsRepairedAndStillReads) {
    // Cut-off sequence, lone continuation byte, overlong form, surrogate: the bad bytes become U+FFFD, the
    // rest of the text and the other fields are kept.
    const std::string bad = "\xEF\xBF\xBD";
    // The literals are split because a hex escape takes in all the hex digits that follow, so
    // \x80b would be read as one number.
    const ServerMessage m = readBack(chat("x\xE2\x82",
                                          "a\x80"
                                          "b\xC0\xAF"
                                          "c\xED\xA0\x80",
                                          1));
    EXPECT_EQ(m.text("player"), "x" + bad);
    // The overlong pair gives two replacements and the surrogate three, one per byte, whereas the
    // cut-off E2 82 in the player name gives a single one.
    EXPECT_EQ(m.text("message"), "a" + bad + "b" + bad + bad + "c" + bad + bad + bad);
    EXPECT_EQ(m.integer("player_id"), 1);
}

TEST(ProtocolGameMessages, Utf16LengthCountsAsTheRoomServiceDoes) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xC3\xA9\xE2\x82\xAC"), 2u); // é €
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);     // an emoji is a surrogate pair
    // The cut-off E2 82 counts as two units here, though the writer replaces it with one
    // character, so this length can exceed that of the repaired text.
    EXPECT_EQ(utf16Length("\xFF\xE2\x82"), 3u);         // bad and cut-off bytes count one each
    EXPECT_EQ(utf16Length(std::string(MaxTextUnits, 'a')), MaxTextUnits);
}

} // namespace
} // namespace talvine::protocol::messages
