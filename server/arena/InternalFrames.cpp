/*
 * Writes and parses newline-separated frames that carry one session's traffic. Both readers take
 * the key line first through keyLine, then treat the remainder by direction. Their results are
 * views into the given frame, so they hold only while its storage does.
 */
#include "arena/InternalFrames.h"

#include <charconv>

namespace talvine::arena::relay {

// No newline is allowed in a key, so the first one in a frame ends the key.
bool validSessionKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == ':'))
            return false;
    return true;
}

namespace {

// The first line of the frame and what follows it; none when there is no valid key line.
std::optional<std::pair<std::string_view, std::string_view>> keyLine(std::string_view frame) {
    const auto end = frame.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view key = frame.substr(0, end);
    if (!validSessionKey(key)) return std::nullopt;
    return std::pair{key, frame.substr(end + 1)};
}

} // namespace

std::string toHost(std::string_view session, std::string_view request) {
    std::string out;
    out.reserve(session.size() + 1 + request.size());
    out.append(session).append(1, '\n').append(request);
    return out;
}

std::optional<ToHost> readToHost(std::string_view frame) {
    auto line = keyLine(frame);
    if (!line) return std::nullopt;
    return ToHost{line->first, line->second};
}

std::string toGateway(std::string_view session, std::uint64_t seq, std::string_view body) {
    std::string out;
    // 22 covers two newlines and the 20 digits of the largest 64-bit number.
    out.reserve(session.size() + 22 + body.size());
    out.append(session).append(1, '\n').append(std::to_string(seq)).append(1, '\n').append(body);
    return out;
}

std::string endedToGateway(std::string_view session, std::string_view reason) {
    std::string out(session);
    out.append("\n-\n").append(reason);
    return out;
}

std::optional<ToGateway> readToGateway(std::string_view frame) {
    auto line = keyLine(frame);
    if (!line) return std::nullopt;
    const std::string_view rest = line->second;
    const auto end = rest.find('\n');
    // With s1, 42 and abc on lines of their own, end is 2, seq becomes 42 and body is abc.
    if (end == std::string_view::npos || end == 0 || end > 20) return std::nullopt;
    ToGateway out;
    out.session = line->first;
    out.body = rest.substr(end + 1);
    const std::string_view number = rest.substr(0, end);
    if (number == "-") {
        out.ended = true;
        return out;
    }
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), out.seq);
    // The whole field must be digits: 12x stops early and a 20-digit number past 64 bits
    // overflows, and both read as nothing.
    if (ec != std::errc() || p != number.data() + number.size()) return std::nullopt;
    return out;
}

} // namespace talvine::arena::relay
