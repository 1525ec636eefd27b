#include "arena/RoomService.h"

#include <atomic>

#include "arena/Answer.h"
#include "arena/GameTable.h"
#include "common/RequestId.h"
#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/PlayerMessage.h"

namespace talvine::arena {

namespace rooms = protocol::rooms;
namespace code = protocol::rooms::code;
namespace messages = protocol::messages;

namespace {
const std::string kCutOff = "the game server is unavailable; try again soon";
}

RoomService::RoomService(const Settings& settings, Scheduler& scheduler, BackendLink& backend, Post post,
                         const std::string& nodeId)
    : settings_(settings), links_(settings_, scheduler), settlements_(scheduler, backend),
      starts_(scheduler, backend, settlements_),
      sessions_(settings_, scheduler, backend, links_, post, [this](Session& s) { ops_->sessionEnded(s); }),
      rooms_(settings_, scheduler, backend, sessions_, settlements_, starts_, post, nodeId) {}

void RoomService::refused(Link& link, std::string_view why) {
    sessions_.reply(link, answer(0, code::BadRequest, std::string(why)));
    links_.strike(link);
}

namespace {

// The requests links bring are numbered after this process's random prefix; written out only when read.
const std::string& requestPrefix() {
    static const std::string prefix = "a" + server::newRequestId().substr(0, 6) + "-";
    return prefix;
}
std::atomic<std::uint64_t> requestCount{0}; // tests run several arenas in one process

} // namespace

void RoomService::received(Link& link, std::string_view text) {
    // Whatever this request logs, here or when the backend answers the calls it makes, carries its id.
    server::RequestScope scope(requestPrefix(), requestCount.fetch_add(1, std::memory_order_relaxed) + 1);
    links_.heard(link);
    if (link.closing) return;
    if (!links_.allow(link) || (link.session && !links_.allowUser(link.session->user))) {
        sessions_.reply(link, answer(0, code::Limit, "too many requests; slow down"));
        links_.strike(link);
        return;
    }
    std::string why;
    auto request = rooms::decodeRequest(text, why);
    if (!request) return refused(link, why);
    handle(link, *request);
}

void RoomService::closed(Link& link) {
    const std::shared_ptr<Link> kept = links_.forget(link);
    if (kept) sessions_.linkClosed(link);
}

void RoomService::handle(Link& link, const rooms::Request& r) {
    if (r.op == rooms::op::Connect) return sessions_.connect(link, r);
    if (r.op == rooms::op::Recover) return sessions_.recover(link, r);
    Session* s = link.session;
    if (!s) {
        if (r.op == rooms::op::Ack) return;
        sessions_.reply(link, answer(r.id, code::BadRequest, "connect first"));
        return links_.strike(link);
    }
    if (r.op == rooms::op::Ack) {
        // Acknowledging frames not sent yet would free the kept ones before they are read.
        if (r.seq >= s->nextSeq) return sessions_.reply(link, answer(0, code::BadRequest, "no such frame was sent"));
        return s->acknowledge(r.seq);
    }
    if (r.id <= s->lastRequest) return; // sent again after a recovery: it was carried out already
    s->lastRequest = r.id;
    if (r.op == rooms::op::Lobby) return sessions_.reply(link, answer(r.id, code::Ok));
    if (r.op == rooms::op::Disconnect) return sessions_.disconnect(*s, link, r.id);
    ops_->request(*s, link, r);
}

void RoomService::request(Session& s, Link& link, const rooms::Request& r) {
    if (cutOff_ && (r.op == rooms::op::Create || r.op == rooms::op::Join || r.op == rooms::op::JoinProperties))
        return sessions_.reply(link, answer(r.id, code::Refused, kCutOff));
    if (r.op == rooms::op::Create) return rooms_.create(s, link, r);
    if (r.op == rooms::op::Join) return rooms_.join(s, link, r);
    if (r.op == rooms::op::JoinProperties) return rooms_.joinByProperties(s, link, r);
    if (r.op == rooms::op::Subscribe) return rooms_.subscribe(s, link, r, true);
    if (r.op == rooms::op::Unsubscribe) return rooms_.subscribe(s, link, r, false);
    if (r.op == rooms::op::Chat) return chat(s, link, r);
    if (r.op == rooms::op::Leave) return rooms_.leave(s, link, r);
}

void RoomService::chat(Session& s, Link& link, const rooms::Request& r) {
    Room* rm = rooms_.find(r.room);
    if (!rm || !rm->has(s.user)) return sessions_.reply(link, answer(r.id, code::NotFound, "not in that room"));
    if (!messages::fitsChat(r.text))
        return sessions_.reply(link, answer(r.id, code::BadRequest, "a chat text is 1 to 1000 characters"));
    const auto record = messages::TaggedRecord::read(r.text);
    if (!record) return sessions_.reply(link, answer(r.id, code::BadRequest, "a chat text is a message of the game"));
    // Messages of the game server (a "MOVE_DONE", a "WINNER_PLAYER") come only from the game server.
    if (!messages::tags::sentByPlayer(record->tag()))
        return sessions_.reply(link, answer(r.id, code::BadRequest, "not a message a player sends"));
    auto message = messages::readPlayerMessage(*record);
    // A player is shown by the name of the account that logged in, whatever the client wrote.
    if (record->is(messages::tags::Chat)) {
        // The chat panel shows a line on the sender's side by "player_id": it must be the sender's own.
        auto* line = message ? std::get_if<messages::Chat>(&*message) : nullptr;
        if (!line || line->playerId != s.user)
            return sessions_.reply(link, answer(r.id, code::BadRequest, "player_id must be the sender's id"));
        line->player = s.displayName;
        std::string written = messages::write(*line);
        // A line the client wrote as the arena would (the app does) goes on as its request carried it.
        if (written == r.text && !r.quotedText.empty()) return rooms_.relayQuoted(*rm, s.userName, r.quotedText);
        return rooms_.relay(*rm, s.userName, written);
    }
    if (!message) return; // one whose fields do not read changes nothing
    // Cut off from the cluster, the host starts no game: the others may already have given it up.
    if (cutOff_ && (std::holds_alternative<messages::GameRequest>(*message) ||
                    std::holds_alternative<messages::Rematch>(*message)))
        return sessions_.reply(link, answer(r.id, code::Refused, kCutOff));
    if (auto* asked = std::get_if<messages::GameRequest>(&*message)) asked->displayName = s.displayName;
    rm->game->onMessage(s, *message);
}

void RoomService::cutOff(bool on) {
    cutOff_ = on;
    if (on) rooms_.abandonAll();
}

void RoomService::shutdown() {
    sessions_.stop();
    settlements_.stop();
    rooms_.abandonAll();
    starts_.stop();
    settlements_.flush();
    links_.closeAll("the arena is stopping");
}

} // namespace talvine::arena
