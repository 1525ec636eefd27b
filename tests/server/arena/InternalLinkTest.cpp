// The internal link between cluster nodes over real loopback sockets: opened only with the internal secret
// and a valid node id, frames in order both ways, and a frame over the limit closing it.
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "Eventually.h"
#include "arena/InternalListener.h"

namespace talvine::test {
namespace {

using arena::InternalLimits;
using arena::InternalLink;
using arena::InternalListener;

// The host's listener and both ends of every link run on one io_context, driven by one background
// thread. The test's thread hands work to it through connect and onLoop, and reads what the
// handlers recorded through locked.
class InternalLinks : public ::testing::Test {
public:
    InternalLinks() {
        InternalLimits limits;
        // Only the host's side gets this small limit; connect gives the client's end the default
        // limits.
        limits.maxFrameBytes = 4096;
        // Port 0 lets the system pick a free port, which connect reads back from the listener.
        listener = std::make_unique<InternalListener>(
            io, "127.0.0.1", 0, "s3cret", limits, [this](std::shared_ptr<InternalLink> link) {
                std::lock_guard lock(mutex);
                accepted.push_back(link);
                peers.push_back(link->peer());
                // The host answers each frame with "echo:" before it, so one send exercises both
                // directions.
                link->start([link](std::string_view t) { link->send("echo:" + std::string(t)); },
                            [this](const std::string& why) {
                                std::lock_guard l(mutex);
                                hostClosed.push_back(why);
                            });
            });
        // Started last: no handler can run before the listener is assigned and the members are
        // built.
        thread = std::thread([this] { io.run(); });
    }
    // The listener and links are taken down on the loop's own thread, so no handler runs beside
    // it; the join then ends that thread before the members it uses are destroyed.
    ~InternalLinks() override {
        boost::asio::post(io, [this] {
            listener.reset();
            for (auto& l : accepted) l->close();
            work.reset();
            io.stop(); // a link still open holds a read
        });
        thread.join();
    }

    // Connects as node self with secret: the link, or null and why.
    std::pair<std::shared_ptr<InternalLink>, std::string> connect(const std::string& secret, const std::string& self) {
        // Blocks the test's thread until the loop delivers the answer. The posted lambdas hold
        // this frame's locals by reference, which holds only because get() waits for set_value;
        // called on the loop's thread it would wait forever.
        std::promise<std::pair<std::shared_ptr<InternalLink>, std::string>> done;
        auto answer = done.get_future();
        boost::asio::post(io, [&] {
            InternalLink::connect(io, "127.0.0.1:" + std::to_string(listener->port()), secret, self, InternalLimits{},
                                  [&](std::shared_ptr<InternalLink> link, const std::string& why) {
                                      // A refused connection gives a null link. An opened one is
                                      // started before the promise is set, so its handlers are in
                                      // place before the test can send.
                                      if (link)
                                          link->start(
                                              [this](std::string_view t) {
                                                  std::lock_guard l(mutex);
                                                  received.emplace_back(t);
                                              },
                                              [this](const std::string& why2) {
                                                  std::lock_guard l(mutex);
                                                  clientClosed.push_back(why2);
                                              });
                                      done.set_value({link, why});
                                  });
        });
        return answer.get();
    }
    void onLoop(std::function<void()> fn) { boost::asio::post(io, std::move(fn)); }
    // Returns a copy made under the mutex, so a test can compare it while the loop's thread goes
    // on appending.
    template <class T> T locked(const T& value) {
        std::lock_guard l(mutex);
        return value;
    }

    boost::asio::io_context io;
    // Keeps run() from returning while the loop has nothing pending.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    std::unique_ptr<InternalListener> listener;
    std::mutex mutex;
    // This and the lists below are filled on the loop's thread and guarded by mutex.
    std::vector<std::shared_ptr<InternalLink>> accepted;
    std::vector<std::string> peers, received, hostClosed, clientClosed;
    std::thread thread;
};

TEST_F(InternalLinks, ALinkWithTheSecretCarriesFramesInOrderBothWaysUntilClosed) {
    auto [link, why] = connect("s3cret", "gate-1");
    ASSERT_TRUE(link) << why;
    // The init-capture copies the shared_ptr, so the link lives until the posted job has run.
    onLoop([link = link] {
        for (const char* t : {R"({"t":"req","n":1})", R"({"t":"req","n":2})", R"({"t":"req","n":3})"}) link->send(t);
    });
    ASSERT_TRUE(eventually([&] { return locked(received).size() == 3; }));
    EXPECT_EQ(locked(received), (std::vector<std::string>{R"(echo:{"t":"req","n":1})", R"(echo:{"t":"req","n":2})",
                                                          R"(echo:{"t":"req","n":3})"}));
    EXPECT_EQ(locked(peers), std::vector<std::string>{"gate-1"}) << "the host knows which node it is";
    onLoop([link = link] { link->close(); });
    ASSERT_TRUE(eventually([&] { return locked(hostClosed).size() == 1; }));
    // A close by the other end reaches the host with an empty reason.
    EXPECT_EQ(locked(hostClosed)[0], "");
}

TEST_F(InternalLinks, WithoutTheSecretOrAValidNodeIdNoLinkOpens) {
    // One field is wrong in each case: the secret differs, is empty or has one character too many;
    // the node id is empty, has a space or is 33 characters long.
    for (const auto& [secret, node] :
         std::vector<std::pair<std::string, std::string>>{{"wrong", "gate-1"},
                                                          {"", "gate-1"},
                                                          {"s3cret!", "gate-1"},
                                                          {"s3cret", ""},
                                                          {"s3cret", "gate 1"},
                                                          {"s3cret", std::string(33, 'g')}}) {
        auto [link, why] = connect(secret, node);
        EXPECT_FALSE(link) << secret << " / " << node;
        EXPECT_NE(why.find("refused"), std::string::npos) << why;
    }
    // Each connect has waited for its answer, so an accepted link would be listed by now.
    EXPECT_TRUE(locked(accepted).empty());
}

TEST_F(InternalLinks, AFrameOverTheLimitClosesTheLink) {
    auto [link, why] = connect("s3cret", "gate-1");
    ASSERT_TRUE(link) << why;
    // 5000 bytes against the host's 4096: the host ends the link and names the reason, and the
    // client's end is then told of the close too.
    onLoop([link = link] { link->send(std::string(5000, 'x')); });
    ASSERT_TRUE(eventually([&] { return locked(hostClosed).size() == 1; }));
    EXPECT_EQ(locked(hostClosed)[0], "a frame over the limit");
    ASSERT_TRUE(eventually([&] { return locked(clientClosed).size() == 1; }));
}

} // namespace
} // namespace talvine::test
