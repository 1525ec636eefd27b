// The room frames' own JSON reader and writer, which stand in for nlohmann's on the arena's hot path,
// against nlohmann itself: the same texts accepted, the same values read with the same number kinds,
// the same bytes written, the same texts found clean; for a table of edge cases and for random mutations.
#include "protocol/rooms/JsonText.h"

#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/rooms/RoomFrames.h"

namespace talvine::test {
namespace {

namespace jt = protocol::rooms::jsontext;
namespace rooms = protocol::rooms;
using nlohmann::json;

json fromReader(std::string_view text);

json valueJson(const jt::Value& v) {
    switch (v.kind) {
    case jt::Kind::String:
        return jt::decoded(v.raw);
    case jt::Kind::Unsigned:
        return v.u;
    case jt::Kind::Integer:
        return v.i;
    case jt::Kind::Boolean:
        return v.raw == "true";
    case jt::Kind::Null:
        return nullptr;
    case jt::Kind::Object:
        return fromReader(v.raw);
    case jt::Kind::Float:
    case jt::Kind::Array:
        break;
    }
    return json::parse(v.raw); // what the reader only delimits: its bounds must hold one whole value
}

// The object as the reader reads it, the last of repeated keys kept; discarded when it is not one.
json fromReader(std::string_view text) {
    jt::ObjectReader reader(text);
    json out = json::object();
    std::string_view key;
    jt::Value value;
    while (reader.next(key, value)) out[std::string(key)] = valueJson(value);
    return reader.ok() ? out : json(json::value_t::discarded);
}

// Equal with the same kinds all the way down (nlohmann's == takes 1 and 1u, or 1 and 1.0, as equal).
bool same(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !same(it.value(), b[it.key()])) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

std::string hexOf(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 0xF];
        }
    }
    return out;
}

void expectReadAlike(std::string_view text) {
    const json expected = json::parse(text, nullptr, false);
    const json got = fromReader(text);
    if (expected.is_discarded() || !expected.is_object()) {
        EXPECT_TRUE(got.is_discarded()) << "accepted what nlohmann refuses: " << hexOf(text);
        return;
    }
    ASSERT_FALSE(got.is_discarded()) << "refused what nlohmann reads: " << hexOf(text);
    EXPECT_TRUE(same(got, expected)) << hexOf(text) << "\n read " << got.dump() << "\n not " << expected.dump();
}

void expectQuotedAlike(std::string_view text) {
    // Appended after what is there already.
    std::string out = "x";
    jt::appendQuoted(out, text);
    std::string expected = "x";
    expected += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(out, expected) << hexOf(text);
}

// Clean text is UTF-8 (nlohmann refuses to write anything else) without NUL bytes.
void expectCleanAlike(std::string_view text) {
    bool utf8 = true;
    try {
        (void)json(std::string(text)).dump();
    } catch (const json::type_error&) {
        utf8 = false;
    }
    EXPECT_EQ(rooms::cleanUtf8(text), utf8 && text.find('\0') == std::string_view::npos) << hexOf(text);
}

std::vector<std::string> edgeCases() {
    using namespace std::string_literals;
    std::vector<std::string> cases = {
        "{}",
        " \t\r\n{ } \n",
        "{\"a\":1}",
        "{\"a\":1,}",
        "{,}",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\" 1}",
        "{\"a\":1 \"b\":2}",
        "{\"a\":1,,\"b\":2}",
        "{1:2}",
        "{'a':1}",
        "{\"a\":1}}",
        "{\"a\":1",
        // numbers
        "{\"a\":0}",
        "{\"a\":01}",
        "{\"a\":-0}",
        "{\"a\":-}",
        "{\"a\":1.}",
        "{\"a\":.5}",
        "{\"a\":+1}",
        "{\"a\":1e5}",
        "{\"a\":1E+5}",
        "{\"a\":1e-5}",
        "{\"a\":1e}",
        "{\"a\":1e+}",
        "{\"a\":-1.25e-3}",
        "{\"a\":1e-400}",
        "{\"a\":1e400}",
        "{\"a\":-1e400}",
        "{\"a\":0e999999999999999999999}",
        "{\"a\":1.7976931348623157e308}",
        "{\"a\":1.7976931348623159e308}",
        "{\"a\":4.9e-324}",
        "{\"a\":18446744073709551615}",
        "{\"a\":18446744073709551616}",
        "{\"a\":9223372036854775807}",
        "{\"a\":-9223372036854775808}",
        "{\"a\":-9223372036854775809}",
        "{\"a\":1" + std::string(400, '0') + "}",
        "{\"a\":0." + std::string(400, '0') + "1}",
        "{\"a\":0." + std::string(400, '0') + "1e400}",
        "{\"a\":" + std::string(310, '9') + ".5e-3}",
        "{\"a\":1x}",
        "{\"a\":0x10}",
        "{\"a\":NaN}",
        "{\"a\":Infinity}",
        "{\"a\":-Infinity}",
        // strings
        "{\"a\":\"\"}",
        "{\"a\":\"\\u0000\"}",
        "{\"a\":\"\\ud83d\\ude00\"}",
        "{\"a\":\"\\uD83D\\uDE00\"}",
        "{\"a\":\"\\ud83d\"}",
        "{\"a\":\"\\ude00\"}",
        "{\"a\":\"\\ud83dx\"}",
        "{\"a\":\"\\ud83d\\u0041\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":\"\\u12g4\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\/\\\\\\\"\\b\\f\\n\\r\\t\"}",
        "{\"a\":\"\t\"}",
        "{\"a\":\"\x7f\"}",
        "{\"a\":\"\x1f\"}",
        "{\"a\":\"a\0b\"}"s,
        "{\"a\":\"\"\"}",
        "{\"a\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"}",
        "{\"a\":\"\xc0\x80\"}",
        "{\"a\":\"\xc1\xbf\"}",
        "{\"a\":\"\xe0\x80\xaf\"}",
        "{\"a\":\"\xed\xa0\x80\"}",
        "{\"a\":\"\xf4\x90\x80\x80\"}",
        "{\"a\":\"\xf5\x80\x80\x80\"}",
        "{\"a\":\"\xc3\"}",
        "{\"a\":\"\xe2\x82\"}",
        "{\"a\":\"\x80\"}",
        "{\"a\":\"\xff\"}",
        "{\"a\\u0062\":1,\"ab\":2}",
        "{\"\":1}",
        "{\"a\":\"x",
        "{\"a\":\"x\\",
        // literals
        "{\"a\":true,\"b\":false,\"c\":null}",
        "{\"a\":tru}",
        "{\"a\":nul}",
        "{\"a\":True}",
        "{\"a\":nulll}",
        // byte order mark, end of text
        "\xef\xbb\xbf{}",
        "\xef\xbb{}",
        "\xef{}",
        "\xef",
        " \xef\xbb\xbf{}",
        "{} x",
        "{}\0x"s,
        "{}\0"s,
        "{} \0 x"s,
        "\0{}"s,
        "{\"a\":\0}"s,
        "",
        "  ",
        "{}{}",
        "{}\f",
        // nesting
        "{\"a\":{\"b\":[1,{\"c\":null},[],{}],\"d\":\"}\"}}",
        "{\"a\":[}",
        "{\"a\":[1,]}",
        "{\"a\":{\"b\":1,}}",
        "{\"a\":[1 2]}",
        "{\"a\":{\"b\"}}",
        "{\"a\":[[[]]]}",
        "{\"a\":[[[]]}",
        "{\"a\":[\"]\"]}",
        "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}",
        "{\"a\":" + std::string(200, '[') + std::string(199, ']') + "}",
        // repeated keys, and values that are not objects
        "{\"a\":1,\"a\":\"x\"}",
        "{\"a\":{\"b\":1},\"a\":{\"c\":2}}",
        "[]",
        "[1]",
        "1",
        "\"x\"",
        "null",
        "true",
        // requests as the app writes them
        R"({"op":"connect","id":1,"user":"42","auth":"token","key":""})",
        R"({"op":"chat","id":7,"room":"ACDEFG","text":"{\"TAG\":\"CHAT\", \"player_id\":\"42\"}"})",
        R"({"op":"create","id":3,"name":"Match","owner":"Connect","max_users":2,"properties":{"FEE":10,"ROOM_TYPE":1}})",
        R"({"op":"ack","seq":64})",
        // long runs of plain text (read eight bytes at a time) with something else anywhere in them
        R"({"text":"a chat line long enough to be read in words, and then some more words of it"})",
        "{\"text\":\"caf\xc3\xa9 au lait, na\xc3\xafve r\xc3\xa9sum\xc3\xa9s \\u00e9t\\u00e9 \\n and tabs\t\"}",
    };
    return cases;
}

TEST(JsonText, ReadsEveryEdgeCaseAsNlohmannDoes) {
    for (const auto& text : edgeCases()) {
        expectReadAlike(text);
        expectQuotedAlike(text);
        expectCleanAlike(text);
    }
}

TEST(JsonText, ReadsAnyDepthWithoutRecursion) {
    // A frame of the largest size, nested all the way (nlohmann's own copies would recurse that deep).
    const std::size_t depth = rooms::MaxFrameBytes / 2;
    auto readsWhole = [](const std::string& text) {
        jt::ObjectReader reader(text);
        std::string_view key;
        jt::Value value;
        while (reader.next(key, value)) {
        }
        return reader.ok();
    };
    EXPECT_TRUE(readsWhole("{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}"));
    EXPECT_FALSE(readsWhole("{\"a\":" + std::string(depth, '[') + std::string(depth - 1, ']') + "}"));
    std::string objects = "{";
    for (std::size_t i = 0; i < depth / 8; ++i) objects += "\"k\":{";
    objects += std::string(depth / 8 + 1, '}');
    EXPECT_TRUE(readsWhole(objects));
}

TEST(JsonText, ReadsRandomMutationsAsNlohmannDoes) {
    const auto seeds = edgeCases();
    const std::string alphabet = "{}[]\":,\\/ \t\n0123456789-+.eEtrufalsn\"u\xc3\xa9\xed\xa0\xf4\x90\xef\xbb\xbf";
    std::mt19937 rng(20240611);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 40000; ++round) {
        std::string text = seeds[pick(seeds.size())];
        const std::size_t edits = 1 + pick(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
            const char c = pick(8) == 0 ? static_cast<char>(pick(256)) : alphabet[pick(alphabet.size())];
            switch (pick(4)) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1 + pick(3));
                break;
            case 2:
                if (at < text.size()) text[at] = c;
                break;
            default:
                if (at < text.size()) text.insert(at, text.substr(at, 1 + pick(8)));
            }
        }
        expectReadAlike(text);
        expectQuotedAlike(text);
        expectCleanAlike(text);
        if (HasFailure()) break; // one input is enough to look at
    }
}

TEST(JsonText, RequestsKeepTheirMeaning) {
    std::string why;
    // The last of repeated keys counts, as the reader's callers keep it.
    auto r = rooms::decodeRequest(R"({"op":"lobby","id":1,"op":"chat","room":"R","text":"t","id":9})", why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->op, "chat");
    EXPECT_EQ(r->id, 9U);
    EXPECT_EQ(r->text, "t");
    // Escapes in keys and values are read.
    r = rooms::decodeRequest(R"({"o\u0070":"join","id":2,"room":"A\u0042"})", why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->room, "AB");
    // Properties: one entry per key (the last), at most eight keys, integers in 32 bits.
    r = rooms::decodeRequest(
        R"({"op":"join_properties","id":3,"properties":{"FEE":1.5,"FEE":10,"A":1,"B":2,"C":3,"D":4,"E":5,"F":6,"G":7}})",
        why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->properties.at("FEE"), 10);
    EXPECT_EQ(r->properties.size(), 8U);
    struct Refused {
        const char* frame;
        const char* why;
    };
    for (
        const Refused& c : {
            Refused{R"({"op":"lobby","id":1} x)", "a request is one JSON object"},
            Refused{R"(["op","lobby"])", "a request is one JSON object"},
            Refused{R"({"op":1,"id":1})", "the request names no op"},
            Refused{R"({"op":"ack","seq":-1})", "ack needs seq"},
            Refused{R"({"op":"lobby","id":1.0})", "the request needs a positive id"},
            Refused{R"({"op":"lobby","id":9007199254740993})", "the request needs a positive id"},
            Refused{R"({"op":"lobby","id":0})", "the request needs a positive id"},
            Refused{R"({"op":"dance","id":1})", "unknown op"},
            Refused{R"({"op":"join","id":1,"room":"\u0000"})", "a field of join is missing or not valid"},
            Refused{R"({"op":"create","id":1,"max_users":1001})", "a field of create is missing or not valid"},
            Refused{R"({"op":"create","id":1,"max_users":2,"properties":{"FEE":2147483648}})",
                    "a field of create is missing or not valid"},
            Refused{
                R"({"op":"join_properties","id":1,"properties":{"A":1,"B":2,"C":3,"D":4,"E":5,"F":6,"G":7,"H":8,"I":9}})",
                "a field of join_properties is missing or not valid"},
            Refused{R"({"op":"join_properties","id":1,"properties":[]})",
                    "a field of join_properties is missing or not valid"},
        }) {
        why.clear();
        EXPECT_FALSE(rooms::decodeRequest(c.frame, why)) << c.frame;
        EXPECT_EQ(why, c.why) << c.frame;
    }
}

// A reply's room carries its properties (a friend joining by code learns the stake from them); a value that
// is not a 32-bit whole number is not the service's and is left out.
TEST(JsonText, AReplysRoomCarriesItsPropertiesAndOnlyWholeNumbersAreRead) {
    rooms::ServiceFrame reply;
    reply.re = 4;
    reply.room = rooms::RoomInfo{"AC3DE4", "Connect", 2, "Match", {{"FEE", 50}, {"ROOM_TYPE", 2}}};
    const auto back = rooms::decodeServiceFrame("{" + rooms::frameBody(reply));
    ASSERT_TRUE(back && back->room);
    EXPECT_EQ(*back->room, *reply.room);
    const auto odd = rooms::decodeServiceFrame(
        R"({"re":1,"code":0,"room":{"id":"R","properties":{"FEE":1.5,"A":"2","B":4294967296,"ROOM_TYPE":1}}})");
    ASSERT_TRUE(odd && odd->room);
    EXPECT_EQ(odd->room->properties, (rooms::Properties{{"ROOM_TYPE", 1}}));
}

} // namespace
} // namespace talvine::test
