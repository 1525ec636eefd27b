// The text form of the game messages and the chat length the room service measures.
#include "protocol/messages/GameMessages.h"

#include <string>

#include <gtest/gtest.h>

#include "protocol/messages/MessageRecord.h"
#include "protocol/rooms/RoomProtocol.h"

namespace talvine::protocol::messages {
namespace {

TaggedRecord readBack(const std::string& text) {
    auto record = TaggedRecord::read(text);
    if (!record) throw std::runtime_error("not a message: " + text);
    return *record;
}

TEST(ProtocolGameMessages, TheTextFormEscapesAndKeepsItsOrder) {
    EXPECT_EQ(writeMessage("T", {}), R"({"TAG":"T"})");
    EXPECT_EQ(writeMessage("CHAT", {{"player", "A \"B\""}, {"message", "say \"go\"\\now\n\ttab\x01 \xC3\xA9 /"}}),
              R"({"TAG":"CHAT", "player":"A \"B\"", "message":"say \"go\"\\now\n\ttab\u0001 )"
              "\xC3\xA9"
              R"( /"})");
    const TaggedRecord any = readBack(writeMessage("T \"x\"", {{"k\"ey", "v\\al"}, {"", ""}}));
    EXPECT_EQ(any.tag(), "T \"x\"");
    EXPECT_EQ(any.text("k\"ey"), "v\\al");
    EXPECT_TRUE(any.has(""));
}

TEST(ProtocolGameMessages, TextThatIsNotUtf8IsRepairedAndStillReads) {
    // Cut-off sequence, lone continuation byte, overlong form, surrogate: the bad bytes become U+FFFD, the
    // rest of the text and the other fields are kept.
    const std::string bad = "\xEF\xBF\xBD";
    const TaggedRecord m = readBack(writeMessage("CHAT", {{"player", "x\xE2\x82"},
                                                          {"message", "a\x80"
                                                                      "b\xC0\xAF"
                                                                      "c\xED\xA0\x80"},
                                                          {"player_id", "1"}}));
    EXPECT_EQ(m.text("player"), "x" + bad);
    EXPECT_EQ(m.text("message"), "a" + bad + "b" + bad + bad + "c" + bad + bad + bad);
    EXPECT_EQ(m.integer("player_id"), 1);
}

TEST(ProtocolGameMessages, ChatLengthCountsAsTheRoomServiceDoes) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xC3\xA9\xE2\x82\xAC"), 2u); // é €
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);     // an emoji is a surrogate pair
    EXPECT_EQ(utf16Length("\xFF\xE2\x82"), 3u);         // bad and cut-off bytes count one each
    std::string emoji;
    for (std::size_t i = 0; i < rooms::MaxChatUnits / 2; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_FALSE(fitsChat(""));
    EXPECT_TRUE(fitsChat(" "));
    EXPECT_TRUE(fitsChat(std::string(rooms::MaxChatUnits, 'a')));
    EXPECT_FALSE(fitsChat(std::string(rooms::MaxChatUnits + 1, 'a')));
    EXPECT_TRUE(fitsChat(emoji));
    EXPECT_FALSE(fitsChat(emoji + "a")) << "the units, not the characters or bytes, count";
}

} // namespace
} // namespace talvine::protocol::messages
