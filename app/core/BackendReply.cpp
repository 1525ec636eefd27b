/*
 * Turns loosely typed JSON into checked C++ values. Callers first pass the body through read(),
 * then test ok() and take members out by key. The number readers throw std::invalid_argument for
 * bad input, whereas read(), ok() and message() answer it with an empty or false result.
 */
#include "core/BackendReply.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace talvine::core::reply {

namespace {
const nlohmann::json& member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throw std::invalid_argument("not an object");
    auto it = object.find(key);
    if (it == object.end()) throw std::invalid_argument("missing " + std::string(key));
    return *it;
}

bool parseWholeText(const std::string& s, long long& out) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters, so longer text is refused
    // unparsed.
    if (s.empty() || s.size() > 20) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // must be wiped first.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    // The end test refuses "42x". strtoll skips leading blanks by itself, so " 42" needs the
    // separate test.
    return errno == 0 && end == s.c_str() + s.size() && !std::isspace(static_cast<unsigned char>(s[0]));
}
} // namespace

int whole(const nlohmann::json& v) {
    long long n = 0;
    if (v.is_number_integer() || v.is_number_unsigned()) {
        // Without this, 18446744073709551615 would convert to -1 and pass the range check below.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > LLONG_MAX) throw std::invalid_argument("too large");
        n = v.get<long long>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // 42.0 passes as 42 and 42.5 throws. The range is tested before the cast because
        // converting a double that does not fit is undefined.
        if (!std::isfinite(d) || std::floor(d) != d) throw std::invalid_argument("not whole");
        if (d < INT_MIN || d > INT_MAX) throw std::invalid_argument("out of range");
        n = static_cast<long long>(d);
    } else if (v.is_string()) {
        if (!parseWholeText(v.get<std::string>(), n)) throw std::invalid_argument("not a whole number");
    } else {
        throw std::invalid_argument("not a number");
    }
    // Integers and text are parsed as 64 bits, so 3000000000 gets this far and is refused here.
    if (n < INT_MIN || n > INT_MAX) throw std::invalid_argument("out of range");
    return static_cast<int>(n);
}

int whole(const nlohmann::json& object, std::string_view key) {
    return whole(member(object, key));
}

double decimal(const nlohmann::json& v) {
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) throw std::invalid_argument("not a number");
    const std::string s = v.get<std::string>();
    // strtod would also accept "inf", "nan", hexadecimal and leading blanks; the character list
    // keeps them out.
    if (s.empty() || s.find_first_not_of("0123456789.+-eE") != std::string::npos)
        throw std::invalid_argument("not a number");
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // "1e999" passes the character list but becomes infinite, so it is refused here.
    if (end != s.c_str() + s.size() || !std::isfinite(d)) throw std::invalid_argument("not a decimal number");
    return d;
}

std::string text(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throw std::invalid_argument("not an object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number() || it->is_boolean()) return it->dump();
    throw std::invalid_argument("not a text");
}

std::string message(const nlohmann::json& reply) {
    const auto it = reply.is_object() ? reply.find("message") : reply.end();
    if (!reply.is_object() || it == reply.end() || it->is_object() || it->is_array()) return "";
    return text(reply, "message");
}

std::optional<nlohmann::json> read(bool status, const std::string& body) {
    if (!status) return std::nullopt;
    // With false as the last argument a malformed body gives a discarded value instead of an
    // exception, and that value is not an object.
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    return reply;
}

bool ok(const nlohmann::json& reply) {
    // value() would throw for a "status" that is not a text; such a reply is simply not OK.
    const auto it = reply.find("status");
    return it != reply.end() && it->is_string() && it->get_ref<const std::string&>() == "OK";
}

} // namespace talvine::core::reply
