#pragma once
// The frames a gateway and a room host exchange over their internal link (InternalLink.h), one session's
// traffic each, named by the gateway's session id:
//   gateway to host  "<session>\n<request>"       a request of the room-service protocol, as the client wrote it
//   host to gateway  "<session>\n<seq>\n<body>"   a frame for the session (its body after the opening brace)
//                    "<session>\n-\n<reason>"     the host ended its side of the session
// Readers never throw: anything else reads as nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvine::arena::relay {

// 1 to 64 of A-Z a-z 0-9 - _ : (the session ids nodes make).
bool validSessionKey(std::string_view key);

struct ToHost {
    std::string_view session, request;
};
std::string toHost(std::string_view session, std::string_view request);
std::optional<ToHost> readToHost(std::string_view frame);

struct ToGateway {
    std::string_view session;
    bool ended = false;    // the host ended the session's side; body is why
    std::uint64_t seq = 0; // 0: not numbered
    std::string_view body;
};
std::string toGateway(std::string_view session, std::uint64_t seq, std::string_view body);
std::string endedToGateway(std::string_view session, std::string_view reason);
std::optional<ToGateway> readToGateway(std::string_view frame);

} // namespace talvine::arena::relay
