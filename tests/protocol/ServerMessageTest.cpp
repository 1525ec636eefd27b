/*
 * Checks how received JSON text becomes a message and how its fields are read. Parsing settles the
 * object and its tag; the typed readers convert a field when asked, so a wrong value throws at
 * that read and leaves its neighbours usable. The tests go from single values to lists of records
 * and then to texts that parse refuses outright.
 */
#include "protocol/messages/ServerMessage.h"

#include "protocol/messages/MessageTags.h"

#include <gtest/gtest.h>

#include <string>

namespace talvine::protocol::messages {
namespace {

ServerMessage parsed(std::string_view text) {
    auto message = ServerMessage::parse(text);
    if (!message) throw std::runtime_error("not a message: " + std::string(text));
    return *message;
}

TEST(ProtocolServerMessage, NumbersAndStringsReadAlike) {
    struct Case {
        const char* text;
        const char* tag;
        const char* key;
        int value;
    };
    // Quoted numbers may carry blanks and a plus sign, so " +3 " reads as 3, and a numeric tag
    // reads as its digits. 2147483647 is the largest 32-bit int and must still fit.
    for (const Case& c : {Case{R"({"TAG":"TURN","PLAYER":42})", "TURN", "PLAYER", 42},
                          Case{R"({"TAG":"TURN","PLAYER":"42"})", "TURN", "PLAYER", 42},
                          Case{R"({"PLAYER":"-7","TAG":"MOVE_DONE","VALUE":3})", "MOVE_DONE", "PLAYER", -7},
                          Case{R"({"TAG":"MOVE_DONE","VALUE":" +3 ","PLAYER":1})", "MOVE_DONE", "VALUE", 3},
                          Case{R"({"TAG":5,"N":"2147483647"})", "5", "N", 2147483647}}) {
        const ServerMessage m = parsed(c.text);
        EXPECT_EQ(m.tag(), c.tag) << c.text;
        EXPECT_EQ(m.integer(c.key), c.value) << c.text;
        EXPECT_EQ(m.text(c.key).empty(), false) << c.text;
    }
    EXPECT_TRUE(parsed(R"({"TAG":"TURN","PLAYER":42})").is(tags::Turn));
}

TEST(ProtocolServerMessage, ValuesThatDoNotConvertThrow) {
    // Nothing is rounded or cut short: "3.0" is refused although it is whole, "12abc" does not
    // yield 12, and 2147483648 is one past the largest 32-bit int.
    const ServerMessage m = parsed(R"({"TAG":"X","f":"3.0","g":3.5,"h":"12abc","i":"","j":"2147483648","k":true,
        "l":null,"m":[1],"n":{"a":1},"o":"- 3"})");
    for (const char* key : {"f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "missing"}) {
        EXPECT_THROW((void)m.integer(key), MessageError) << key;
        EXPECT_FALSE(m.tryInteger(key).has_value()) << key;
    }
    EXPECT_EQ(m.text("missing"), "");
    // Null and nested values read as empty text, just like a missing key, so empty text does not
    // prove absence. The has check does tell them apart: it is true for the list under m.
    EXPECT_EQ(m.text("l"), "");
    EXPECT_EQ(m.text("n"), "");
    EXPECT_EQ(m.text("k"), "true");
    EXPECT_FALSE(m.has("missing"));
    EXPECT_TRUE(m.has("m"));
}

TEST(ProtocolServerMessage, TimerValueIsAFloat) {
    EXPECT_FLOAT_EQ(parsed(R"({"TAG":"TIME_VALUE","VALUE":12.5})").number("VALUE"), 12.5f);
    EXPECT_FLOAT_EQ(parsed(R"({"TAG":"TIME_VALUE","VALUE":"7"})").number("VALUE"), 7.0f);
    EXPECT_FLOAT_EQ(parsed(R"({"TAG":"TIME_VALUE","VALUE":-3})").number("VALUE"), -3.0f);
    // The words inf and nan are refused although common float parsers take them, and 1e300 lies
    // beyond the float range of about 3.4e38.
    for (const char* text :
         {R"({"TAG":"TIME_VALUE"})", R"({"TAG":"TIME_VALUE","VALUE":"soon"})", R"({"TAG":"TIME_VALUE","VALUE":"inf"})",
          R"({"TAG":"TIME_VALUE","VALUE":"nan"})", R"({"TAG":"TIME_VALUE","VALUE":1e300})"})
        EXPECT_THROW((void)parsed(text).number("VALUE"), MessageError) << text;
}

TEST(ProtocolServerMessage, ListsReadEntryByEntrySoAFailureComesPartWay) {
    const ServerMessage win =
        parsed(R"({"TAG":"WINNER_PLAYER","PLAYER":"5","CELL":[{"row":"0","column":"3"},{"row":1,"column":4},7,
                   {"row":"x","column":5}]})");
    const auto& cells = win.records("CELL");
    // The bare 7 keeps its place as an empty record, so the count is 4 and later indexes do not
    // shift.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].integer("row"), 0);
    EXPECT_EQ(cells[0].integer("column"), 3);
    EXPECT_EQ(cells[1].integer("row"), 1);
    EXPECT_THROW((void)cells[2].integer("row"), MessageError); // not an object: an empty record
    EXPECT_THROW((void)cells[3].integer("row"), MessageError);
    EXPECT_EQ(cells[3].integer("column"), 5);

    const ServerMessage info = parsed(R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":12,"DISPLAY_NAME":"Ravi"},
        {"PLAYER_ID":"13","DISPLAY_NAME":"Mia","PIC":"Avatar (4)","deep":[[1]]}]})x");
    const auto& players = info.records("ROOM_DATA");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].integer("PLAYER_ID"), 12);
    EXPECT_EQ(players[0].text("PIC"), "");
    EXPECT_EQ(players[1].text("DISPLAY_NAME"), "Mia");
    EXPECT_EQ(players[1].text("PIC"), "Avatar (4)");

    // A missing list and a text in its place both throw, while an empty list is a valid answer
    // with no records.
    EXPECT_THROW((void)parsed(R"({"TAG":"WINNER_PLAYER","PLAYER":1})").records("CELL"), MessageError);
    EXPECT_THROW((void)parsed(R"({"TAG":"WINNER_PLAYER","CELL":"0,3"})").records("CELL"), MessageError);
    EXPECT_TRUE(parsed(R"({"TAG":"WINNER_PLAYER","CELL":[]})").records("CELL").empty());
}

TEST(ProtocolServerMessage, TextsThatAreNotMessagesAreRefused) {
    // At 100000 levels a parser that recurses once per level could exhaust the stack. The bare
    // list is refused because it is not an object, while the same list inside a field must not
    // spoil the message.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepInside = R"({"TAG":"CHAT","x":)" + deep + "}";
    for (const std::string& text :
         {std::string(""), std::string("hello"), std::string("[1,2]"), std::string(R"("TAG")"), std::string("{}"),
          std::string(R"({"TAG":null})"), std::string(R"({"TAG":["TURN"]})"), std::string(R"({"TAG":"TURN")"),
          std::string(R"({"tag":"TURN"})"), std::string("{\"TAG\":\"\xFF\"}"), deep})
        EXPECT_FALSE(ServerMessage::parse(text).has_value()) << text.substr(0, 40);
    // Deep nesting where no reader looks is dropped without harm.
    const auto m = ServerMessage::parse(deepInside);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->tag(), "CHAT");
    // The outermost list has one entry, the next list in, and that counts as one record.
    EXPECT_EQ(m->records("x").size(), 1u);
}

} // namespace
} // namespace talvine::protocol::messages
