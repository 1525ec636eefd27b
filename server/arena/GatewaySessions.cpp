/*
 * Feeds the frames of gateway links into the room service and keeps the table of which session
 * belongs to which link. An accepted link enters gateways_, its frames find or create a
 * RelayedLink, and the service gets the request through that. A session leaves the table in one of
 * two ways, its RelayedLink ending or the whole gateway link closing, and both lead to
 * service_.closed.
 */
#include "arena/GatewaySessions.h"

#include <vector>

#include "arena/InternalFrames.h"

namespace talvine::arena {

namespace {
constexpr Millis kRefreshMs = 1000;
}

GatewaySessions::GatewaySessions(RoomService& service, Scheduler& scheduler, Post post)
    : service_(service), scheduler_(scheduler), post_(std::move(post)) {
    refresh();
}

GatewaySessions::~GatewaySessions() {
    scheduler_.cancel(refresh_);
}

std::size_t GatewaySessions::count() const {
    std::size_t n = 0;
    for (const auto& [l, g] : gateways_) n += g.sessions.size();
    return n;
}

void GatewaySessions::accepted(std::shared_ptr<InternalLink> link) {
    if (stopping_) return link->close();
    InternalLink* key = link.get();
    gateways_[key].link = link;
    // gateways_ must hold the link before it starts, since frame drops text from a link it does
    // not find.
    link->start([this, key](std::string_view text) { frame(key, text); },
                [this, key](const std::string&) { gone(key); });
}

void GatewaySessions::frame(InternalLink* from, std::string_view text) {
    auto g = gateways_.find(from);
    if (g == gateways_.end()) return;
    auto request = relay::readToHost(text);
    if (!request) return; // a gateway of this cluster writes none such: nothing to answer
    std::string key(request->session);
    auto s = g->second.sessions.find(key);
    if (s == g->second.sessions.end()) {
        auto link = std::make_shared<RelayedLink>(g->second.link, key, g->second.link->peer() + "/" + key,
                                                  [this, from](RelayedLink& ended) {
                                                      const std::string& k = ended.key();
                                                      auto gw = gateways_.find(from);
                                                      if (gw == gateways_.end()) return;
                                                      auto it = gw->second.sessions.find(k);
                                                      if (it == gw->second.sessions.end()) return;
                                                      // kept holds the link past the erase, because the
                                                      // posted call still needs it.
                                                      std::shared_ptr<RelayedLink> kept = it->second;
                                                      gw->second.sessions.erase(it);
                                                      post_([this, kept] { service_.closed(*kept); });
                                                  });
        if (!service_.admit(link)) {
            // Nothing is stored on a refusal, so the session's next frame asks for admission
            // again.
            g->second.link->send(relay::endedToGateway(key, "the game server is full; try again soon"));
            return;
        }
        service_.opened(*link);
        s = g->second.sessions.emplace(key, std::move(link)).first;
    }
    // A copy, so the link outlives its table entry if the request ends it.
    std::shared_ptr<RelayedLink> link = s->second;
    service_.received(*link, request->request);
}

void GatewaySessions::gone(InternalLink* from) {
    auto g = gateways_.find(from);
    if (g == gateways_.end()) return;
    std::vector<std::shared_ptr<RelayedLink>> links;
    for (auto& [k, l] : g->second.sessions) links.push_back(l);
    // Erased before the cuts: an ended callback then finds no gateway and does not post a second
    // closed.
    gateways_.erase(g);
    for (auto& l : links) {
        l->cut();
        service_.closed(*l);
    }
}

void GatewaySessions::refresh() {
    for (auto& [l, g] : gateways_)
        for (auto& [k, s] : g.sessions) service_.heard(*s);
    refresh_ = scheduler_.after(kRefreshMs, [this] { refresh(); });
}

void GatewaySessions::stop() {
    stopping_ = true;
    // Entries stay until each link's own end calls gone, so the loop does not change the map.
    for (auto& [l, g] : gateways_) g.link->close();
}

} // namespace talvine::arena
