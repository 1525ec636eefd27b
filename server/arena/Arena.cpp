/*
 * Wires the listener, room service, backend calls, timers, metrics page and optional cluster
 * membership around one io_context run by a single thread. The constructor binds, joins the
 * cluster and queues the first accept, but nothing is served until run() or start() turns the
 * loop. Other threads reach the shared state by posting jobs to that loop: backend answers,
 * scrapes, stop() and inside() all go this way. Stopping closes the parts on the loop, gives the
 * last frames a moment and then ends it; the destructor joins the threads before the parts go.
 */
#include "arena/Arena.h"

#include <algorithm>
#include <csignal>
#include <future>
#include <optional>
#include <stdexcept>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <spdlog/spdlog.h>

#include "arena/ArenaMetrics.h"
#include "arena/BackendLink.h"
#include "arena/ClusterNode.h"
#include "arena/Connection.h"
#include "arena/GatewayRooms.h"
#include "arena/GatewaySessions.h"
#include "arena/InternalListener.h"
#include "arena/RoomListing.h"
#include "arena/RoomService.h"
#include "arena/Scheduler.h"
#include "common/DescriptorLimit.h"
#include "common/MetricsServer.h"

namespace talvine::arena {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Connections are descriptors: take all the system allows, and keep the cap below it with room for the
// listener, the event loop, the log and the calls to the backend.
void fitDescriptorLimit(Settings& s) {
    const std::size_t limit = server::raiseDescriptorLimit();
    // With 4 backend threads the reserve is 64 + 16 = 80, so a limit of 1024 leaves room for 944
    // connections. The comparison below keeps the unsigned subtraction from wrapping when the
    // limit is smaller than the reserve, and the cap never drops under 16.
    const std::size_t reserve = 64 + 4 * static_cast<std::size_t>(s.backendThreads);
    const auto room = static_cast<int>(std::max<std::size_t>(16, limit > reserve ? limit - reserve : 0));
    if (s.maxConnections <= room) return;
    spdlog::info("at most {} connections: the descriptor limit is {}", room, limit);
    s.maxConnections = room;
}

} // namespace

// Everything the arena's thread works on. Members are built in this order and destroyed in
// reverse: options and clock come first because later initialisers read them, and io precedes the
// parts that hold a reference to it, so it outlives them.
struct Arena::Parts {
    ArenaOptions options;
    std::shared_ptr<server::Clock> clock;
    asio::io_context io{1};
    // Keeps run() from returning while no handler is pending; stop() releases it.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    tcp::acceptor acceptor{io};
    asio::steady_timer wake{io};
    asio::steady_timer backoff{io};
    Scheduler scheduler;
    BackendLink backend;
    RoomService service;
    std::atomic<bool> stopped{false};
    ArenaMetrics metrics;
    std::shared_ptr<server::Clock> wallClock;
    std::unique_ptr<directory::RoomDirectory> directory;
    std::unique_ptr<ClusterNode> node;
    std::unique_ptr<RoomListing> listing;             // a host's rooms in the directory
    std::unique_ptr<GatewaySessions> gatewaySessions; // a host's sessions of the gateways
    std::unique_ptr<InternalListener> internalListener;
    std::unique_ptr<GatewayRooms> gatewayRooms;                  // a gateway's way to the hosts
    std::unique_ptr<server::metrics::MetricsServer> metricsPage; // last: it reads the parts above

    explicit Parts(ArenaOptions o, std::shared_ptr<server::Clock> c)
        : options(std::move(o)), clock(std::move(c)), scheduler(*clock),
          backend(options.backendUrl, options.internalSecret, options.settings.backendThreads,
                  [this](std::function<void()> job) { asio::post(io, std::move(job)); }),
          service(
              options.settings, scheduler, backend,
              [this](std::function<void()> job) { asio::post(io, std::move(job)); }, options.cluster.nodeId) {}

    // A node of a cluster: in the directory, beating. A room host takes the gateways' links on its internal
    // listener, lists its rooms and is cut off when it cannot beat; a gateway sends its sessions' room
    // requests to the hosts.
    void joinCluster() {
        const ClusterOptions& c = options.cluster;
        if (c.directoryUrl.empty()) return;
        // A manual clock drives the directory as well, so a test advances both together; any other
        // clock is paired with the system's wall clock there.
        wallClock = clock->manual() ? clock : std::make_shared<server::SystemClock>();
        // A connection for each directory worker: the node's beat, and a gateway's lookups or a host's listing.
        directory = std::make_unique<directory::RoomDirectory>(
            c.directoryUrl, c.nodeId, 1 + (c.gateway ? GatewayRooms::kDirectoryWorkers : RoomListing::kWorkers));
        auto post = [this](std::function<void()> job) { asio::post(io, std::move(job)); };
        ClusterNode::Hooks hooks;
        // The acceptor must be bound by now, as the port is read back from it and the configured
        // one may be 0. A gateway publishes this address; a host replaces it below with that of
        // its internal listener.
        std::string address = options.host + ":" + std::to_string(acceptor.local_endpoint().port());
        if (c.gateway) {
            // A gateway holds no rooms itself, so it reports none and has nothing to cut off.
            hooks.rooms = [] { return 0; };
            hooks.cutOff = [] {};
            hooks.back = [] {};
            gatewayRooms = std::make_unique<GatewayRooms>(io, *directory, *wallClock, service.sessions(),
                                                          options.settings, options.internalSecret, c.nodeId);
            service.routeRooms(*gatewayRooms);
        } else {
            hooks.rooms = [this] { return static_cast<int>(service.roomCount()); };
            hooks.cutOff = [this] { service.cutOff(true); };
            hooks.back = [this] { service.cutOff(false); };
            // Built before the listener, whose callback hands each accepted link to it.
            gatewaySessions = std::make_unique<GatewaySessions>(service, scheduler, post);
            internalListener = std::make_unique<InternalListener>(
                io, c.internalHost, c.internalPort, options.internalSecret, InternalLimits{},
                [this](std::shared_ptr<InternalLink> link) { gatewaySessions->accepted(std::move(link)); });
            address = c.internalHost + ":" + std::to_string(internalListener->port());
            spdlog::info("internal link on {}", address);
            listing = std::make_unique<RoomListing>(*directory, *wallClock, service, post);
        }
        // Comes last because it needs the final address and the hooks. joinNow runs on the
        // constructing thread, before the loop turns, and start follows once the node has joined.
        node = std::make_unique<ClusterNode>(*directory, c.gateway ? directory::Role::Gateway : directory::Role::Host,
                                             address, *wallClock, scheduler, backend, post, std::move(hooks));
        node->joinNow();
        node->start();
    }

    // Keeps one accept pending: each completion starts the next, directly after a connection or
    // through the backoff timer after an error. A closed acceptor or a cancelled backoff ends the
    // chain.
    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (!ec) {
                auto connection = std::make_shared<Connection>(std::move(socket), service, options.settings);
                // The service may turn a connection away; it is then aborted without ever being
                // started, and accepting goes on.
                if (service.admit(connection))
                    connection->start();
                else
                    connection->abort();
                accept();
                return;
            }
            // Out of descriptors and the like: wait a little instead of spinning on the error.
            service.acceptFailed("cannot accept: " + ec.message());
            backoff.expires_after(std::chrono::milliseconds(50));
            backoff.async_wait([this](boost::system::error_code e) {
                if (!e) accept();
            });
        });
    }

    // With the steady clock the thread wakes for the next due timer.
    void arm() {
        // A manual clock needs no wake-up, since advance() runs its timers.
        if (clock->manual() || stopped) return;
        Millis due = 0;
        if (!scheduler.nextDue(due)) return;
        // Setting a new expiry cancels the pending wait, whose handler then returns on its error
        // code, so one wake-up is outstanding at a time. An overdue timer gives a negative
        // difference, raised to 0 to fire at once.
        wake.expires_after(std::chrono::milliseconds(std::max<Millis>(0, due - clock->millis())));
        wake.async_wait([this](boost::system::error_code ec) {
            if (ec) return;
            scheduler.runDue();
            arm();
        });
    }
};

Arena::Arena(ArenaOptions options, std::shared_ptr<server::Clock> clock) {
    if (!clock) clock = std::make_shared<server::SteadyClock>();
    // Must precede Parts, which passes the settings on to the room service.
    fitDescriptorLimit(options.settings);
    parts_ = std::make_unique<Parts>(std::move(options), std::move(clock));
    Parts& p = *parts_;
    tcp::endpoint endpoint(asio::ip::make_address(p.options.host), p.options.port);
    p.acceptor.open(endpoint.protocol());
    p.acceptor.set_option(asio::socket_base::reuse_address(true));
    p.acceptor.bind(endpoint);
    p.acceptor.listen(asio::socket_base::max_listen_connections);
    // Has the wake-up set anew when the scheduler's earliest timer changes; the arm() further down
    // covers timers that are already there.
    p.scheduler.onEarliest = [&p] { p.arm(); };
    p.joinCluster();
    p.accept();
    p.arm();
    p.service.onMatched([&p](Millis waited) { p.metrics.matched(waited); });
    p.backend.observe = [&p](std::string_view operation, std::string_view result, const BackendAnswer& answer) {
        p.metrics.called(operation, result, answer);
    };
    // What the arena holds is read on its own thread; a scrape while it is busy or stopped keeps the
    // figures of the last one.
    p.metrics.registry().beforeScrape([&p] {
        if (p.stopped) return;
        // Shared with the posted job because the scrape gives up after a second: a job that runs
        // later still finds a live promise to fulfil.
        auto held = std::make_shared<std::promise<ArenaMetrics::Held>>();
        auto answer = held->get_future();
        asio::post(p.io, [&p, held] {
            const auto rooms = p.service.roomStates();
            held->set_value({p.service.linkCount(), p.service.sessionCount(), p.service.pendingSettlements(),
                             p.service.framesKept(), rooms.waiting, rooms.playing, rooms.finished});
        });
        if (answer.wait_for(std::chrono::seconds(1)) == std::future_status::ready) p.metrics.held(answer.get());
    });
    // Started after the scrape hook is in place, so the first scrape already reads current
    // figures.
    if (!p.options.metricsListen.empty())
        p.metricsPage = std::make_unique<server::metrics::MetricsServer>(p.options.metricsListen, p.metrics.registry());
}

std::string Arena::metricsAddress() const {
    return parts_->metricsPage ? parts_->metricsPage->address() : std::string();
}

Arena::~Arena() {
    parts_->metricsPage.reset(); // no scrape reaches into the parts while they go
    stop();
    if (thread_.joinable()) thread_.join();
    // The workers are joined while io still exists, because they post their answers to it.
    parts_->backend.stop();
}

RoomService& Arena::service() {
    return parts_->service;
}

unsigned short Arena::port() const {
    return parts_->acceptor.local_endpoint().port();
}

void Arena::run(bool handleSignals, const std::function<void()>& onReady) {
    // Lives as long as run(), so the signals are handled only while the loop is being run here.
    std::optional<asio::signal_set> signals;
    if (handleSignals) {
        signals.emplace(parts_->io, SIGINT, SIGTERM);
        signals->async_wait([this](boost::system::error_code ec, int signal) {
            if (ec) return;
            spdlog::info("signal {} received, stopping", signal);
            stop();
        });
    }
    if (onReady) onReady();
    parts_->io.run();
}

void Arena::start() {
    thread_ = std::thread([this] { run(); });
}

void Arena::stop() {
    Parts& p = *parts_;
    // The first caller does the work; later calls, such as the destructor's after a signal, return
    // at once.
    if (p.stopped.exchange(true)) return;
    // Posted because the acceptor, the timers and the service belong to the arena's thread. Intake
    // closes first, then the service shuts down while the gateway's way to the hosts still stands,
    // and the node leaves the directory last.
    asio::post(p.io, [&p] {
        boost::system::error_code ignored;
        p.acceptor.close(ignored);
        p.wake.cancel();
        p.backoff.cancel();
        if (p.internalListener) p.internalListener->stop();
        if (p.gatewaySessions) p.gatewaySessions->stop();
        p.service.shutdown();
        if (p.gatewayRooms) p.gatewayRooms->stop();
        if (p.listing) p.listing->stop();
        if (p.node) p.node->leave();
        // Let the last frames and close frames go out, then end the thread.
        auto done = std::make_shared<asio::steady_timer>(p.io, std::chrono::milliseconds(200));
        // The handler holds the timer it waits on; without that reference the timer would be
        // destroyed at the end of this job and its wait cancelled.
        done->async_wait([&p, done](boost::system::error_code) {
            p.work.reset();
            p.io.stop();
        });
    });
}

void Arena::advance(Millis ms) {
    // The target time is computed inside the job, so the clock is read on the arena's thread: at
    // 1000 ms, advance(250) runs the scheduler to 1250.
    inside([&] { parts_->scheduler.advanceTo(parts_->clock->millis() + ms); });
}

// Needs a running loop and a caller on another thread; called from the arena's own thread it would
// wait for a job that cannot start. Capturing by reference is fine because the caller stays here
// until the job is done.
void Arena::inside(const std::function<void()>& fn) {
    std::promise<void> done;
    asio::post(parts_->io, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

} // namespace talvine::arena
