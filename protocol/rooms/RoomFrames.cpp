#include "protocol/rooms/RoomFrames.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace talvine::protocol::rooms {

using nlohmann::json;

namespace {

std::string jsonText(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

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

bool readText(const json& object, const char* key, std::string& out, std::size_t maxBytes, bool required) {
    auto it = object.find(key);
    if (it == object.end()) return !required;
    if (!it->is_string()) return false;
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > maxBytes || !cleanUtf8(s)) return false;
    out = s;
    return true;
}

bool readProperties(const json& value, Properties& out) {
    if (!value.is_object() || value.size() > MaxProperties) return false;
    for (const auto& [key, v] : value.items()) {
        if (key.empty() || key.size() > MaxPropertyKeyBytes || !cleanUtf8(key)) return false;
        if (!v.is_number_integer()) return false;
        const auto n = v.get<std::int64_t>();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return false;
        out[key] = static_cast<std::int32_t>(n);
    }
    return true;
}

json propertiesJson(const Properties& properties) {
    json out = json::object();
    for (const auto& [k, v] : properties) out[k] = v;
    return out;
}

} // namespace

bool cleanUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) return false;
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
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
    if (!r.room.empty() || r.op == op::Join || r.op == op::Subscribe || r.op == op::Unsubscribe || r.op == op::Leave ||
        r.op == op::Chat)
        out["room"] = r.room;
    if (r.op == op::Chat) out["text"] = r.text;
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<Request> decodeRequest(std::string_view frame, std::string& why) {
    json in = json::parse(frame, nullptr, false);
    if (in.is_discarded() || !in.is_object()) {
        why = "a request is one JSON object";
        return std::nullopt;
    }
    Request r;
    auto opIt = in.find("op");
    if (opIt == in.end() || !opIt->is_string()) {
        why = "the request names no op";
        return std::nullopt;
    }
    r.op = opIt->get<std::string>();
    if (r.op == op::Ack) {
        auto seq = counter(in, "seq");
        if (!seq) {
            why = "ack needs seq";
            return std::nullopt;
        }
        r.seq = *seq;
        return r;
    }
    auto id = counter(in, "id");
    if (!id || *id == 0) {
        why = "the request needs a positive id";
        return std::nullopt;
    }
    r.id = *id;
    bool ok = true;
    if (r.op == op::Connect) {
        ok = readText(in, "user", r.user, 32, true) && readText(in, "auth", r.auth, MaxAuthBytes, true) &&
             readText(in, "key", r.key, MaxNameBytes, false);
    } else if (r.op == op::Recover) {
        auto last = counter(in, "last");
        ok = readText(in, "session", r.session, 64, true) && last;
        if (last) r.seq = *last;
    } else if (r.op == op::Create) {
        auto users = in.find("max_users");
        ok = readText(in, "name", r.name, MaxNameBytes, false) && readText(in, "owner", r.owner, MaxNameBytes, false) &&
             users != in.end() && users->is_number_integer() && users->get<std::int64_t>() >= 0 &&
             users->get<std::int64_t>() <= 1000;
        if (ok) r.maxUsers = static_cast<std::int32_t>(users->get<std::int64_t>());
    } else if (r.op == op::Join || r.op == op::Subscribe || r.op == op::Unsubscribe || r.op == op::Leave) {
        ok = readText(in, "room", r.room, MaxRoomIdBytes, true);
    } else if (r.op == op::Chat) {
        ok = readText(in, "room", r.room, MaxRoomIdBytes, true) && readText(in, "text", r.text, MaxFrameBytes, true);
    } else if (r.op != op::Lobby && r.op != op::JoinProperties && r.op != op::Disconnect) {
        why = "unknown op";
        return std::nullopt;
    }
    if (ok && (r.op == op::Create || r.op == op::JoinProperties)) {
        auto p = in.find("properties");
        if (p != in.end() && !p->is_null()) {
            ok = readProperties(*p, r.properties);
            r.hasProperties = true;
        }
    }
    if (!ok) {
        why = "a field of " + r.op + " is missing or not valid";
        return std::nullopt;
    }
    return r;
}

std::string frameBody(const ServiceFrame& f) {
    std::string out;
    out.reserve(64 + f.text.size());
    if (f.isReply()) {
        out += "\"re\":";
        out += std::to_string(f.re);
        out += ",\"code\":";
        out += std::to_string(f.code);
        if (f.room) {
            out += ",\"room\":{\"id\":" + jsonText(f.room->id) + ",\"owner\":" + jsonText(f.room->owner) +
                   ",\"max_users\":" + std::to_string(f.room->maxUsers) + ",\"name\":" + jsonText(f.room->name) + "}";
        }
        if (!f.session.empty()) out += ",\"session\":" + jsonText(f.session);
        if (f.lastRequest) out += ",\"last_request\":" + std::to_string(f.lastRequest);
        if (!f.error.empty()) out += ",\"error\":" + jsonText(f.error);
    } else {
        out += "\"ev\":";
        out += jsonText(f.ev);
        out += ",\"room\":";
        out += jsonText(f.roomId);
        if (f.ev == event::Chat) {
            out += ",\"sender\":";
            out += jsonText(f.sender);
            out += ",\"text\":";
        } else {
            out += ",\"reason\":";
        }
        out += jsonText(f.text);
    }
    out += '}';
    return out;
}

std::string numbered(std::uint64_t seq, std::string_view body) {
    std::string out;
    out.reserve(body.size() + 24);
    out += '{';
    if (seq) {
        out += "\"seq\":";
        out += std::to_string(seq);
        out += ',';
    }
    out += body;
    return out;
}

std::string encode(const ServiceFrame& frame) {
    return numbered(frame.seq, frameBody(frame));
}

std::optional<ServiceFrame> decodeServiceFrame(std::string_view frame) try {
    json in = json::parse(frame, nullptr, false);
    if (in.is_discarded() || !in.is_object()) return std::nullopt;
    ServiceFrame f;
    if (auto seq = counter(in, "seq")) f.seq = *seq;
    auto text = [&](const char* key) {
        auto it = in.find(key);
        return it != in.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (auto ev = in.find("ev"); ev != in.end()) {
        if (!ev->is_string() || ev->get_ref<const std::string&>().empty()) return std::nullopt;
        f.ev = ev->get<std::string>();
        f.roomId = text("room");
        f.sender = text("sender");
        f.text = f.ev == event::Chat ? text("text") : text("reason");
        return f;
    }
    auto re = counter(in, "re");
    auto c = in.find("code");
    if (!re || c == in.end() || !c->is_number_unsigned() || c->get<std::uint64_t>() > 255) return std::nullopt;
    f.re = *re;
    f.code = static_cast<std::uint8_t>(c->get<std::uint64_t>());
    if (auto room = in.find("room"); room != in.end() && room->is_object()) {
        RoomInfo info;
        info.id = room->value("id", "");
        info.owner = room->value("owner", "");
        info.name = room->value("name", "");
        auto users = room->find("max_users");
        if (users != room->end() && users->is_number_integer()) info.maxUsers = users->get<std::int32_t>();
        f.room = info;
    }
    f.session = text("session");
    if (auto last = counter(in, "last_request")) f.lastRequest = *last;
    f.error = text("error");
    return f;
} catch (const json::exception&) {
    return std::nullopt; // a member of the wrong kind
}

} // namespace talvine::protocol::rooms
