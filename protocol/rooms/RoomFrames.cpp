/*
 * Turns client requests and service frames into JSON text and back. encode and decodeServiceFrame
 * go through an nlohmann document, while decodeRequest and the body writers work on plain text
 * with JsonText.h. decodeRequest first notes the known members as views into the frame, then
 * decodes and checks those its op uses. A service frame is written in two parts, the opening with
 * its sequence number by writeOpening and the rest by frameBody, eventBody or chatBody. No state
 * is kept between calls.
 */
#include "protocol/rooms/RoomFrames.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "protocol/rooms/JsonText.h"

namespace talvine::protocol::rooms {

using nlohmann::json;

namespace {

// Request ids and sequence numbers: whole numbers a double holds exactly.
std::optional<std::uint64_t> counter(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v <= (std::uint64_t{1} << 53)) return v;
    }
    return std::nullopt;
}

json propertiesJson(const Properties& properties) {
    // A default json is null, so this starts as an object: no properties are then written as {}.
    json out = json::object();
    for (const auto& [k, v] : properties) out[k] = v;
    return out;
}

} // namespace

// Takes eight bytes at a time while they are plain ASCII, otherwise one character, checking its
// lead byte, continuation bytes and code point. Empty text passes.
bool cleanUtf8(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    for (std::size_t i = 0; i < text.size();) {
        if (text.size() - i >= 8) { // plain ASCII without NUL, eight bytes at a time
            std::uint64_t v = 0;
            std::memcpy(&v, text.data() + i, 8);
            // A byte from 0x80 up has its high bit set in v; a zero byte gets it from the
            // subtraction, as 0x00 - 0x01 borrows to 0xFF. The borrow may flag a byte next to a
            // zero too, which is harmless: the block only goes to the character by character path.
            if (((((v - ones) & ~v) | v) & highs) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) return false;
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A stray continuation byte (0x80) or a lead from 0xF8 up has n 0. The length test must
        // precede the loop, which would otherwise read past a character cut off by the end.
        if (n == 0 || i + n > text.size()) return false;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past 0x10FFFF: C0 80 gives cp 0 with n 2,
        // and ED A0 80 gives 0xD, 0x360, then 0xD800.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

std::string encode(const Request& r) {
    json out = {{"op", r.op}};
    if (r.op != op::Ack) out["id"] = r.id;
    if (r.op == op::Connect) {
        out["user"] = r.user;
        out["auth"] = r.auth;
        out["key"] = r.key;
    } else if (r.op == op::Recover) {
        out["session"] = r.session;
        out["last"] = r.seq;
    } else if (r.op == op::Ack) {
        out["seq"] = r.seq;
    } else if (r.op == op::Create) {
        out["name"] = r.name;
        out["owner"] = r.owner;
        out["max_users"] = r.maxUsers;
        if (r.hasProperties) out["properties"] = propertiesJson(r.properties);
    } else if (r.op == op::JoinProperties) {
        if (r.hasProperties) out["properties"] = propertiesJson(r.properties);
    }
    // These five ops write room even when it is empty, because decodeRequest refuses them without
    // the member.
    if (!r.room.empty() || r.op == op::Join || r.op == op::Subscribe || r.op == op::Unsubscribe || r.op == op::Leave ||
        r.op == op::Chat)
        out["room"] = r.room;
    if (r.op == op::Chat) out["text"] = r.text;
    // With replace, bytes that are not UTF-8 become U+FFFD, where dump's default would throw.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

using jsontext::Kind;
using jsontext::Value;

// A member of a request, the last one when the key repeats (as nlohmann keeps it).
struct Field {
    bool present = false;
    Value value;
};

std::optional<std::uint64_t> counter(const Field& f) {
    if (f.present && f.value.kind == Kind::Unsigned && f.value.u <= (std::uint64_t{1} << 53)) return f.value.u;
    return std::nullopt;
}

// An absent optional field passes and leaves out untouched; a present one must be a string, so
// null fails even there.
bool readText(const Field& f, std::string& out, std::size_t maxBytes, bool required) {
    if (!f.present) return !required;
    if (f.value.kind != Kind::String) return false;
    jsontext::decodeInto(f.value.raw, out);
    return out.size() <= maxBytes && cleanUtf8(out);
}

// Gathers members by key before checking values, so a bad value that a later repeat replaces does
// not count. reader.ok() is not asked, as decodeRequest has already checked the whole frame. On
// false, out may be partly filled; decodeRequest then drops the request.
bool readProperties(const Value& value, Properties& out) {
    if (value.kind != Kind::Object) return false;
    std::map<std::string, Value, std::less<>> members; // one per key, the last, as nlohmann keeps them
    jsontext::ObjectReader reader(value.raw);
    std::string_view key;
    Value member;
    while (reader.next(key, member)) {
        auto it = members.find(key);
        if (it == members.end()) {
            // Counts different keys only: a ninth is refused before it is stored, while a repeat
            // takes the other branch.
            if (members.size() == MaxProperties) return false;
            members.emplace(std::string(key), member);
        } else {
            it->second = member;
        }
    }
    for (const auto& [k, v] : members) {
        if (k.empty() || k.size() > MaxPropertyKeyBytes || !cleanUtf8(k)) return false;
        if (!v.integer()) return false;
        const auto n = v.asInt64();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return false;
        out[k] = static_cast<std::int32_t>(n);
    }
    return true;
}

} // namespace

std::optional<Request> decodeRequest(std::string_view frame, std::string& why) {
    // Members may come in any order, so they are held undecoded until op is known. The variable op
    // does not hide the namespace in op::Ack, because lookup of a name before :: ignores
    // variables.
    Field op, id, seq, user, auth, key, session, last, name, owner, maxUsers, room, text, properties;
    jsontext::ObjectReader reader(frame);
    std::string_view k;
    Value v;
    while (reader.next(k, v)) {
        Field* f = k == "op"           ? &op
                   : k == "id"         ? &id
                   : k == "text"       ? &text
                   : k == "room"       ? &room
                   : k == "seq"        ? &seq
                   : k == "user"       ? &user
                   : k == "auth"       ? &auth
                   : k == "key"        ? &key
                   : k == "session"    ? &session
                   : k == "last"       ? &last
                   : k == "name"       ? &name
                   : k == "owner"      ? &owner
                   : k == "max_users"  ? &maxUsers
                   : k == "properties" ? &properties
                                       : nullptr;
        // A repeat replaces the whole Field, kind included: {"id":5,"id":"x"} ends with a string
        // and is refused later. Unknown keys are passed over.
        if (f) *f = Field{true, v};
    }
    // Must stay ahead of the decoding below: the members were noted before the rest of the text
    // was known to be valid.
    if (!reader.ok()) {
        why = "a request is one JSON object";
        return std::nullopt;
    }
    Request r;
    if (!op.present || op.value.kind != Kind::String) {
        why = "the request names no op";
        return std::nullopt;
    }
    jsontext::decodeInto(op.value.raw, r.op);
    // Handled before the id test, since an ack carries no id. A seq of 0 is accepted.
    if (r.op == op::Ack) {
        auto n = counter(seq);
        if (!n) {
            why = "ack needs seq";
            return std::nullopt;
        }
        r.seq = *n;
        return r;
    }
    auto requestId = counter(id);
    // A reply with re 0 is an error reply, so no request may use 0 as its id.
    if (!requestId || *requestId == 0) {
        why = "the request needs a positive id";
        return std::nullopt;
    }
    r.id = *requestId;
    bool ok = true;
    if (r.op == op::Connect) {
        ok = readText(user, r.user, 32, true) && readText(auth, r.auth, MaxAuthBytes, true) &&
             readText(key, r.key, MaxNameBytes, false);
    } else if (r.op == op::Recover) {
        auto n = counter(last);
        ok = readText(session, r.session, 64, true) && n;
        if (n) r.seq = *n;
    } else if (r.op == op::Create) {
        // The count must be present and from 0 to 1000. asInt64 wraps an unsigned value past the
        // signed range to a negative one, which the lower bound refuses, so the cast below loses
        // nothing.
        ok = readText(name, r.name, MaxNameBytes, false) && readText(owner, r.owner, MaxNameBytes, false) &&
             maxUsers.present && maxUsers.value.integer() && maxUsers.value.asInt64() >= 0 &&
             maxUsers.value.asInt64() <= 1000;
        if (ok) r.maxUsers = static_cast<std::int32_t>(maxUsers.value.asInt64());
    } else if (r.op == op::Join || r.op == op::Subscribe || r.op == op::Unsubscribe || r.op == op::Leave) {
        ok = readText(room, r.room, MaxRoomIdBytes, true);
    } else if (r.op == op::Chat) {
        ok = readText(room, r.room, MaxRoomIdBytes, true) && readText(text, r.text, MaxFrameBytes, true);
        if (ok) r.quotedText = text.value.raw;
    } else if (r.op != op::Lobby && r.op != op::JoinProperties && r.op != op::Disconnect) {
        why = "unknown op";
        return std::nullopt;
    }
    // Null counts as no properties and leaves hasProperties false, while an empty object sets it.
    if (ok && (r.op == op::Create || r.op == op::JoinProperties) && properties.present &&
        properties.value.kind != Kind::Null) {
        ok = readProperties(properties.value, r.properties);
        r.hasProperties = true;
    }
    if (!ok) {
        // Unknown ops have returned by now, so r.op is one of the protocol's names and no other
        // client text gets into why.
        why = "a field of " + r.op + " is missing or not valid";
        return std::nullopt;
    }
    return r;
}

namespace {

void appendProperties(std::string& out, const Properties& properties);

void appendRoom(std::string& out, const RoomInfo& room) {
    using jsontext::appendQuoted;
    out += "{\"id\":";
    appendQuoted(out, room.id);
    out += ",\"owner\":";
    appendQuoted(out, room.owner);
    out += ",\"max_users\":";
    out += std::to_string(room.maxUsers);
    out += ",\"name\":";
    appendQuoted(out, room.name);
    if (!room.properties.empty()) {
        out += ",\"properties\":";
        appendProperties(out, room.properties);
    }
    out += '}';
}

void appendProperties(std::string& out, const Properties& properties) {
    out += '{';
    for (const auto& [key, value] : properties) {
        // The last character is the brace before the first member and a digit after each one, so
        // commas fall only between members: {"FEE":50,"ROOM_TYPE":1}.
        if (out.back() != '{') out += ',';
        jsontext::appendQuoted(out, key);
        out += ':';
        out += std::to_string(value);
    }
    out += '}';
}

std::string propertiesBody(const ServiceFrame& f) {
    using jsontext::appendQuoted;
    std::string out = "\"ev\":";
    appendQuoted(out, f.ev);
    out += ",\"room\":";
    // Without room data an object with just the id filled is written, as decodeServiceFrame
    // refuses a properties event whose room is not an object.
    appendRoom(out, f.room ? *f.room : RoomInfo{f.roomId, "", 0, ""});
    out += ",\"sender\":";
    appendQuoted(out, f.sender);
    out += ",\"properties\":";
    appendProperties(out, f.properties);
    out += ",\"locked\":";
    appendProperties(out, f.locked);
    out += '}';
    return out;
}

} // namespace

std::string frameBody(const ServiceFrame& f) {
    using jsontext::appendQuoted;
    // This test must come first: a properties event is not a reply either, and eventBody would
    // write it with a plain room id and a reason.
    if (f.aboutProperties()) return propertiesBody(f);
    if (!f.isReply()) return eventBody(f.ev, f.roomId, f.sender, f.text);
    std::string out;
    out.reserve(96 + f.error.size());
    out += "\"re\":";
    out += std::to_string(f.re);
    out += ",\"code\":";
    // Adding the 8-bit code directly would append a character; to_string widens it to int and
    // writes its digits.
    out += std::to_string(f.code);
    if (f.room) {
        out += ",\"room\":";
        appendRoom(out, *f.room);
    }
    if (!f.session.empty()) {
        out += ",\"session\":";
        appendQuoted(out, f.session);
    }
    // Request ids start at 1, so 0 means there is none to report.
    if (f.lastRequest) {
        out += ",\"last_request\":";
        out += std::to_string(f.lastRequest);
    }
    if (!f.error.empty()) {
        out += ",\"error\":";
        appendQuoted(out, f.error);
    }
    out += '}';
    return out;
}

namespace {
// An event's body up to its text's value ("text" of a chat line, "reason" of a closed room).
std::string eventHead(std::string_view ev, std::string_view roomId, std::string_view sender, std::size_t textBytes) {
    using jsontext::appendQuoted;
    std::string out;
    // Leaves one spare byte per eight of text for escapes, 1125 for 1000; a text with more of them
    // just makes the string grow.
    out.reserve(48 + ev.size() + roomId.size() + sender.size() + textBytes + textBytes / 8);
    out += "\"ev\":";
    appendQuoted(out, ev);
    out += ",\"room\":";
    appendQuoted(out, roomId);
    // Only a chat line carries its sender. For any other ev the sender is dropped and the text
    // goes under "reason", where decodeServiceFrame looks for it.
    if (ev == event::Chat) {
        out += ",\"sender\":";
        appendQuoted(out, sender);
        out += ",\"text\":";
    } else {
        out += ",\"reason\":";
    }
    return out;
}
} // namespace

std::string eventBody(std::string_view ev, std::string_view roomId, std::string_view sender, std::string_view text) {
    std::string out = eventHead(ev, roomId, sender, text.size());
    jsontext::appendQuoted(out, text);
    out += '}';
    return out;
}

std::string chatBody(std::string_view roomId, std::string_view sender, std::string_view quotedText) {
    std::string out = eventHead(event::Chat, roomId, sender, quotedText.size());
    // Goes in as it stands, so it must be one complete JSON string, quotes included, as
    // decodeRequest leaves in Request::quotedText.
    out += quotedText;
    out += '}';
    return out;
}

char* writeOpening(std::uint64_t seq, char* out) {
    *out++ = '{';
    // A seq of 0 gives the brace alone. The longest opening is 1 + 6 + 20 + 1 = 28 characters
    // (brace, key, digits of the largest 64-bit number, comma), which is maxOpening. No NUL is
    // added: 5 gives {"seq":5, and returns out + 9.
    if (seq) {
        constexpr std::string_view key = "\"seq\":";
        out = std::copy(key.begin(), key.end(), out);
        out = std::to_chars(out, out + 20, seq).ptr;
        *out++ = ',';
    }
    return out;
}

namespace {

// Needs an object, which both callers check. value() gives the default for a missing member but
// throws on one of another type, and decodeServiceFrame's catch turns that into no frame. At most
// MaxProperties properties are kept, taken in key order.
RoomInfo readRoom(const json& room) {
    RoomInfo info;
    info.id = room.value("id", "");
    info.owner = room.value("owner", "");
    info.name = room.value("name", "");
    auto users = room.find("max_users");
    if (users != room.end() && users->is_number_integer()) info.maxUsers = users->get<std::int32_t>();
    // Properties that are not whole numbers of 32 bits are not the service's: they are left out.
    if (auto props = room.find("properties"); props != room.end() && props->is_object())
        for (const auto& [key, value] : props->items())
            if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max() &&
                info.properties.size() < MaxProperties)
                info.properties[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
    return info;
}

// Missing is none; otherwise an object of whole numbers that fit 32 bits.
bool propertiesOf(const json& in, const char* key, Properties& out) {
    auto it = in.find(key);
    if (it == in.end()) return true;
    if (!it->is_object()) return false;
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    for (const auto& [name, value] : it->items()) {
        if (!value.is_number_integer()) return false;
        // Unsigned values are compared as unsigned: read as signed, 18446744073709551615 would be
        // -1 and pass.
        if (value.is_number_unsigned() ? value.get<std::uint64_t>() > std::uint64_t{highest}
                                       : value.get<std::int64_t>() < lowest || value.get<std::int64_t>() > highest)
            return false;
        out[name] = value.get<std::int32_t>();
    }
    return true;
}

} // namespace

std::optional<ServiceFrame> decodeServiceFrame(std::string_view frame) try {
    // With false here, text that is not JSON gives a discarded value and no exception; the catch
    // at the end serves the conversions that follow.
    json in = json::parse(frame, nullptr, false);
    if (in.is_discarded() || !in.is_object()) return std::nullopt;
    ServiceFrame f;
    if (auto seq = counter(in, "seq")) f.seq = *seq;
    auto text = [&](const char* key) {
        auto it = in.find(key);
        return it != in.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (auto ev = in.find("ev"); ev != in.end()) {
        // An empty ev is refused because isReply() would take the event for a reply.
        if (!ev->is_string() || ev->get_ref<const std::string&>().empty()) return std::nullopt;
        f.ev = ev->get<std::string>();
        f.sender = text("sender");
        if (f.aboutProperties()) {
            auto room = in.find("room");
            if (room == in.end() || !room->is_object() || !propertiesOf(in, "properties", f.properties) ||
                !propertiesOf(in, "locked", f.locked))
                return std::nullopt;
            f.room = readRoom(*room);
            f.roomId = f.room->id;
            return f;
        }
        f.roomId = text("room");
        f.text = f.ev == event::Chat ? text("text") : text("reason");
        return f;
    }
    auto re = counter(in, "re");
    auto c = in.find("code");
    // The range is tested before the cast to 8 bits, where 256 would become 0, which is Ok.
    if (!re || c == in.end() || !c->is_number_unsigned() || c->get<std::uint64_t>() > 255) return std::nullopt;
    f.re = *re;
    f.code = static_cast<std::uint8_t>(c->get<std::uint64_t>());
    if (auto room = in.find("room"); room != in.end() && room->is_object()) f.room = readRoom(*room);
    f.session = text("session");
    if (auto last = counter(in, "last_request")) f.lastRequest = *last;
    f.error = text("error");
    return f;
} catch (const json::exception&) {
    return std::nullopt; // a member of the wrong kind
}

} // namespace talvine::protocol::rooms
