#include "arena/ClusterNode.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "protocol/InternalApi.h"

namespace talvine::arena {

ClusterNode::ClusterNode(directory::RoomDirectory& directory, directory::Role role, std::string address,
                         server::Clock& wallClock, Scheduler& scheduler, BackendLink& backend,
                         directory::DirectoryLink::Deliver deliver, Hooks hooks)
    : directory_(directory), role_(role), address_(std::move(address)), wall_(wallClock), scheduler_(scheduler),
      backend_(backend), hooks_(std::move(hooks)), link_(directory, std::move(deliver)) {}

ClusterNode::~ClusterNode() {
    link_.stop();
    scheduler_.cancel(beatTimer_);
    scheduler_.cancel(reapTimer_);
    for (auto& [node, retry] : abandoning_) scheduler_.cancel(retry);
}

void ClusterNode::joinNow() {
    directory_.migrate();
    const bool before = directory_.join(role_, address_, wall_.millis());
    spdlog::info("joined the cluster as {} {}", directory::roleName(role_), directory_.nodeId());
    if (!before) return;
    // This id's earlier life (a crash and a quick restart, before anyone found it dead) may have left games
    // running: they end now, before this life starts any.
    for (int tries = 0, more = 1; more && tries < 20; ++tries) {
        const BackendAnswer a =
            backend_.callNow(protocol::internal::op::GamesAbandon, {{"prefix", directory_.nodeId() + ":"}});
        more = !a.reached || (a.status == "OK" && a.data.is_object() && a.data.value("more", false));
        if (a.reached && a.status != "OK") spdlog::error("the backend refused to end this node's earlier games");
        if (more && tries == 19) spdlog::error("this node's earlier games are left to the backend's sweeper");
    }
}

void ClusterNode::start() {
    lastBeat_ = scheduler_.now();
    beatTimer_ = scheduler_.after(kBeatMs, [this] {
        beatTimer_ = 0;
        beat();
    });
    reapTimer_ = scheduler_.after(kReapMs, [this] {
        reapTimer_ = 0;
        reap();
    });
}

void ClusterNode::leave() {
    link_.stop();
    try {
        directory_.leave();
    } catch (const std::exception& e) {
        spdlog::warn("could not leave the directory: {}", e.what());
    }
}

void ClusterNode::beat() {
    beatTimer_ = scheduler_.after(kBeatMs, [this] {
        beatTimer_ = 0;
        beat();
    });
    // A host cut off from the directory stops playing before the others give it up for dead.
    if (role_ == directory::Role::Host && !cutOff_ && scheduler_.now() - lastBeat_ >= kCutOffMs) {
        spdlog::error("no heartbeat through for {} s: ending this host's games", kCutOffMs / 1000);
        cutOff_ = true;
        if (hooks_.cutOff) hooks_.cutOff();
    }
    if (beating_) return; // the last one is still on its way
    beating_ = true;
    const Millis at = wall_.millis();
    const int rooms = hooks_.rooms ? hooks_.rooms() : 0;
    auto alive = std::make_shared<bool>(false);
    link_.call(
        [this, at, rooms, alive](directory::RoomDirectory& d) {
            *alive = d.beat(at, rooms);
            // Given up for dead meanwhile: its rooms are gone; it joins afresh and starts again.
            if (!*alive) d.join(role_, address_, at);
        },
        [this, alive, sent = scheduler_.now()](bool ok) { beaten(ok, *alive, sent); });
}

void ClusterNode::beaten(bool ok, bool alive, Millis sent) {
    beating_ = false;
    if (!ok) return;
    if (!alive && role_ == directory::Role::Host && !cutOff_) {
        spdlog::error("the cluster gave this host up for dead: ending its games");
        cutOff_ = true;
        if (hooks_.cutOff) hooks_.cutOff();
    }
    lastBeat_ = std::max(lastBeat_, sent); // the others saw it alive as of then
    if (cutOff_) {
        spdlog::info("heartbeat through again: taking rooms");
        cutOff_ = false;
        if (hooks_.back) hooks_.back();
    }
}

void ClusterNode::reap() {
    reapTimer_ = scheduler_.after(kReapMs, [this] {
        reapTimer_ = 0;
        reap();
    });
    if (reaping_) return; // the last look is still on its way
    reaping_ = true;
    const Millis at = wall_.millis();
    auto dead = std::make_shared<std::vector<std::string>>();
    link_.call([at, dead](directory::RoomDirectory& d) { *dead = d.collectDead(at); },
               [this, dead](bool ok) {
                   reaping_ = false;
                   if (!ok) return;
                   for (const auto& node : *dead) {
                       spdlog::warn("node {} is dead: its rooms are gone, its games end as abandoned", node);
                       abandonGamesOf(node, 0);
                   }
               });
}

void ClusterNode::abandonGamesOf(const std::string& node, int tries) {
    if (auto it = abandoning_.find(node); it != abandoning_.end()) scheduler_.cancel(it->second);
    abandoning_[node] = 0;
    backend_.call(protocol::internal::op::GamesAbandon, {{"prefix", node + ":"}}, [this, node, tries](BackendAnswer a) {
        const bool more = a.reached && a.status == "OK" && a.data.is_object() && a.data.value("more", false);
        if (a.reached && !more) {
            if (a.status != "OK") spdlog::error("the backend refused to end node {}'s games", node);
            abandoning_.erase(node);
            return;
        }
        // More to end: at once; the backend not reached: again, less and less often.
        const Millis delay = more ? 0 : retryDelay(tries);
        abandoning_[node] = scheduler_.after(delay, [this, node, tries] { abandonGamesOf(node, tries + 1); });
    });
}

} // namespace talvine::arena
