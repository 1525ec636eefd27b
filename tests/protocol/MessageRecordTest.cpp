// Reading a game message's text before it is typed: which texts are messages, and how values convert.
#include "protocol/messages/MessageRecord.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvine::protocol::messages {
namespace {

// Throws on a refused text because gtest's fatal assertions need a function returning void. The
// exception still fails the calling test, and names the text.
TaggedRecord parsed(std::string_view text) {
    auto record = TaggedRecord::read(text);
    if (!record) throw std::runtime_error("not a message: " + std::string(text));
    return *record;
}

TEST(ProtocolMessageRecord, NumbersAndStringsReadAlike) {
    struct Case {
        const char* text;
        const char* tag;
        const char* key;
        int value;
    };
    // Quoted and bare numbers give the same integer, in whatever order the keys come. Blanks
    // around the digits and a leading plus are accepted, so " +3 " reads as 3, and 2147483647 is
    // the largest value a 32-bit int holds. The tag converts too: 5 becomes "5" and true becomes
    // "true".
    for (const Case& c : {Case{R"({"TAG":"TURN","PLAYER":42})", "TURN", "PLAYER", 42},
                          Case{R"({"TAG":"TURN","PLAYER":"42"})", "TURN", "PLAYER", 42},
                          Case{R"({"PLAYER":"-7","TAG":"MOVE_DONE","VALUE":3})", "MOVE_DONE", "PLAYER", -7},
                          Case{R"({"TAG":"MOVE_DONE","VALUE":" +3 ","PLAYER":1})", "MOVE_DONE", "VALUE", 3},
                          Case{R"({"TAG":5,"N":"2147483647"})", "5", "N", 2147483647},
                          Case{R"({"TAG":true,"N":-0})", "true", "N", 0}}) {
        const TaggedRecord m = parsed(c.text);
        EXPECT_EQ(m.tag(), c.tag) << c.text;
        EXPECT_EQ(m.integer(c.key), c.value) << c.text;
    }
}

TEST(ProtocolMessageRecord, ValuesThatDoNotConvertAreEmpty) {
    const TaggedRecord m = parsed(R"({"TAG":"X","f":"3.0","g":3.5,"h":"12abc","i":"","j":"2147483648","k":true,
        "l":null,"m":[1],"n":{"a":1},"o":"- 3"})");
    // Nothing is rounded or cut to fit: "3.0" and 3.5 have a fraction, "12abc" has a tail,
    // "2147483648" is one past the largest int, and "- 3" has a blank between sign and digit.
    for (const char* key : {"f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "missing"})
        EXPECT_FALSE(m.integer(key).has_value()) << key;
    EXPECT_EQ(m.text("missing"), "");
    // A null, an object and a missing key all give the same empty text, so text() alone cannot
    // tell them apart.
    EXPECT_EQ(m.text("l"), "");
    EXPECT_EQ(m.text("n"), "");
    EXPECT_EQ(m.text("k"), "true");
    EXPECT_EQ(m.text("g"), "3.5");
    EXPECT_FALSE(m.has("missing"));
    // A null counts as absent, while a list counts as present although it has no integer.
    EXPECT_FALSE(m.has("l"));
    EXPECT_TRUE(m.has("m"));
    EXPECT_EQ(m.records("k"), nullptr);
}

TEST(ProtocolMessageRecord, TheLastOfRepeatedKeysCountsWhateverItHolds) {
    // A later value replaces an earlier one even when its kind differs: the string "3" removes the
    // list under y, and the null removes the "4" under z.
    const TaggedRecord m = parsed(R"({"TAG":"A","x":"1","x":"2","y":[{}],"y":"3","z":"4","z":null,"TAG":"B"})");
    EXPECT_EQ(m.tag(), "B");
    EXPECT_EQ(m.integer("x"), 2);
    EXPECT_EQ(m.records("y"), nullptr);
    EXPECT_EQ(m.integer("y"), 3);
    EXPECT_EQ(m.text("z"), "");
    // The rule covers the tag as well: the closing null takes "A" away, and a text without a tag
    // is refused.
    EXPECT_FALSE(TaggedRecord::read(R"({"TAG":"A","TAG":null})").has_value());
}

TEST(ProtocolMessageRecord, NumbersHaveTheirJsonForm) {
    // As nlohmann writes them, whichever reader saw them first.
    for (const char* number :
         {"12.5", "1e2", "-0.0", "18446744073709551615", "18446744073709551616", "-9223372036854775808"}) {
        const std::string text = std::string(R"({"TAG":"X","v":)") + number + "}";
        // Compared with dump() because the spelling may change: 1e2 comes out as 100.0, and
        // 18446744073709551616, one past the largest unsigned 64-bit integer, becomes a
        // floating-point number.
        EXPECT_EQ(parsed(text).text("v"), nlohmann::json::parse(number).dump()) << number;
    }
}

TEST(ProtocolMessageRecord, TimerValuesAreFiniteFloats) {
    EXPECT_FLOAT_EQ(*parsed(R"({"TAG":"TIME_VALUE","VALUE":12.5})").number("VALUE"), 12.5f);
    EXPECT_FLOAT_EQ(*parsed(R"({"TAG":"TIME_VALUE","VALUE":"7"})").number("VALUE"), 7.0f);
    EXPECT_FLOAT_EQ(*parsed(R"({"TAG":"TIME_VALUE","VALUE":-3})").number("VALUE"), -3.0f);
    // "inf" and "nan" are words common float parsers accept, so they need refusing. 1e300 is a
    // valid double but lies beyond the range of a float.
    for (const char* text :
         {R"({"TAG":"TIME_VALUE"})", R"({"TAG":"TIME_VALUE","VALUE":"soon"})", R"({"TAG":"TIME_VALUE","VALUE":"inf"})",
          R"({"TAG":"TIME_VALUE","VALUE":"nan"})", R"({"TAG":"TIME_VALUE","VALUE":1e300})"})
        EXPECT_FALSE(parsed(text).number("VALUE").has_value()) << text;
}

TEST(ProtocolMessageRecord, ListsKeepTheirEntriesInOrder) {
    const TaggedRecord win =
        parsed(R"({"TAG":"WINNER_PLAYER","PLAYER":"5","CELL":[{"row":"0","column":"3"},{"row":1,"column":4},7,
                   {"row":"x","column":5}]})");
    const auto* cells = win.records("CELL");
    ASSERT_NE(cells, nullptr);
    // The bare 7 keeps its place as an entry, so indexes match positions in the text.
    ASSERT_EQ(cells->size(), 4u);
    EXPECT_EQ((*cells)[0].integer("column"), 3);
    EXPECT_EQ((*cells)[1].integer("row"), 1);
    EXPECT_FALSE((*cells)[2].integer("row")) << "not an object: an empty record";
    EXPECT_FALSE((*cells)[3].integer("row"));
    // Fields convert one by one: the unreadable row does not spoil the column beside it.
    EXPECT_EQ((*cells)[3].integer("column"), 5);

    const TaggedRecord info = parsed(R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":12,"DISPLAY_NAME":"Ravi"},
        {"PLAYER_ID":"13","DISPLAY_NAME":"Mia","PIC":"Avatar (4)","deep":[[1]]}]})x");
    const auto* players = info.records("ROOM_DATA");
    ASSERT_NE(players, nullptr);
    ASSERT_EQ(players->size(), 2u);
    EXPECT_EQ((*players)[0].text("PIC"), "");
    EXPECT_EQ((*players)[1].text("DISPLAY_NAME"), "Mia");
    EXPECT_FALSE((*players)[1].has("deep")) << "lists inside entries are not kept";
    // An empty list gives a pointer to no entries, but a value that is no list gives a null
    // pointer, so callers must test the pointer first.
    EXPECT_TRUE(parsed(R"({"TAG":"WINNER_PLAYER","CELL":[]})").records("CELL")->empty());
    EXPECT_EQ(parsed(R"({"TAG":"WINNER_PLAYER","CELL":"0,3"})").records("CELL"), nullptr);
}

TEST(ProtocolMessageRecord, TextsThatAreNotMessagesAreRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepInside = R"({"TAG":"CHAT","x":)" + deep + "}";
    // Among the refused: a tag that is a list, a key in lower case, a byte that is not UTF-8, a
    // second object after the first, and 1e400, which overflows a double.
    for (const std::string& text :
         {std::string(""), std::string("hello"), std::string("[1,2]"), std::string(R"("TAG")"), std::string("{}"),
          std::string(R"({"TAG":null})"), std::string(R"({"TAG":["TURN"]})"), std::string(R"({"TAG":"TURN")"),
          std::string(R"({"tag":"TURN"})"), std::string("{\"TAG\":\"\xFF\"}"), std::string(R"({"TAG":"X"} {})"),
          std::string(R"({"TAG":"X","v":1e400})"), deep})
        EXPECT_FALSE(TaggedRecord::read(text).has_value()) << text.substr(0, 40);
    // Deep nesting where no reader looks is dropped without harm.
    const auto m = TaggedRecord::read(deepInside);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->tag(), "CHAT");
    ASSERT_NE(m->records("x"), nullptr);
    // The outermost list holds one entry, itself a list, and that still counts as one record.
    EXPECT_EQ(m->records("x")->size(), 1u);
}

} // namespace
} // namespace talvine::protocol::messages
