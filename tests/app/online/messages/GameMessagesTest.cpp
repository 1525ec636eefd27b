/*
 * Pins the text of outgoing game messages, byte for byte, and how awkward characters in them are
 * escaped and counted. One test compares writer output with literals, one sends a chat line
 * through ServerMessage::parse and back, and one checks the UTF-16 length up to MaxTextUnits. The
 * tests share no state.
 */
#include "online/messages/GameMessages.h"

#include "online/messages/ServerMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace talvine::messages {
namespace {

TEST(GameMessages, WritersProduceTheExactText) {
    struct Case {
        std::string written;
        std::string expected;
    };
    // Key order and spacing count, as whole strings are compared. The first row needs the R"x(
    // delimiter because its text holds )" itself; \xC3\xA9 stands outside the raw literals because
    // escapes are not read inside them.
    const Case cases[] = {
        {gameRequest("Player1", "Avatar (2)"), R"x({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"Player1", "PIC":"Avatar (2)"})x"},
        {gameRequest("", ""), R"({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"", "PIC":""})"},
        {move(3), R"({"TAG":"Move", "VALUE":"3"})"},
        {move(-1), R"({"TAG":"Move", "VALUE":"-1"})"},
        {turnReceived(), R"({"TAG":"TURN_RECIEVED"})"},
        {leaveGame(), R"({"TAG":"LEAVE_GAME"})"},
        {chat("Asha", "hi", 42), R"({"TAG":"CHAT", "player":"Asha", "message":"hi", "player_id":"42"})"},
        {chat("A \"B\"", "say \"go\"\\now\n\ttab\x01 \xC3\xA9 /", 7),
         R"({"TAG":"CHAT", "player":"A \"B\"", "message":"say \"go\"\\now\n\ttab\u0001 )" "\xC3\xA9" R"( /", "player_id":"7"})"},
        {moveComplete(true, 15), R"({"TAG":"MoveComplete", "GAME_OVER":"True", "WINNER":"15"})"},
        {moveComplete(false, -1), R"({"TAG":"MoveComplete", "GAME_OVER":"False", "WINNER":"-1"})"},
        // A stray byte that is not UTF-8 cannot break the message.
        {chat("x", "bad \xFF byte", 1), R"({"TAG":"CHAT", "player":"x", "message":"bad )" "\xEF\xBF\xBD" R"( byte", "player_id":"1"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(GameMessages, HostileChatReadsBackUnchanged) {
    const std::string line = "\"}, \"TAG\":\"LEAVE_GAME\"\\\"\n\r\b\f\x1F" + std::string(5000, 'z');
    const auto parsed = ServerMessage::parse(chat("P", line, 9));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->tag(), "CHAT");
    EXPECT_EQ(parsed->text("message"), line);
    EXPECT_EQ(parsed->integer("player_id"), 9);
}

TEST(GameMessages, Utf16LengthCountsAsTheRoomServiceDoes) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xC3\xA9\xE2\x82\xAC"), 2u);    // é €
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);        // an emoji is a surrogate pair
    // \xFF counts one, and \xE2\x82, the start of a three-byte character, counts two, giving 3.
    EXPECT_EQ(utf16Length("\xFF\xE2\x82"), 3u);            // bad and cut-off bytes count one each
    EXPECT_EQ(utf16Length(std::string(MaxTextUnits, 'a')), MaxTextUnits);
}

} // namespace
} // namespace talvine::messages
