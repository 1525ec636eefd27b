// Step routines: waits on the engine clock, ending with their component, waiting for a value.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

// Has no behaviour of its own; it is there to own the routines under test.
struct Host : Component {};

// Sets the flag in its destructor. Held as a local in a routine, it shows when the routine's frame
// is destroyed, even if the body never reaches its end.
struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
};

struct RoutineTest : ::testing::Test {
    Engine engine;
    Host* host = nullptr;
    void SetUp() override {
        log::setConsole(false);
        engine.registerScene("Main", [this](Scene& s) { host = &s.createRoot("Host").addComponent<Host>(); });
        engine.loadSceneNow("Main");
    }
};

// The routine keeps these references across its waits, so the engine and the list must outlive it.
Routine steps(Engine& e, std::vector<double>& at) {
    at.push_back(e.time()); // runs at once up to the first wait
    co_await WaitSeconds{0.01};
    at.push_back(e.time());
    co_await WaitSeconds{0.01};
    at.push_back(e.time());
    co_await NextFrame{};
    at.push_back(e.time());
}

TEST_F(RoutineTest, WaitsFollowTheHandAdvancedClock) {
    std::vector<double> at;
    host->startRoutine(steps(engine, at));
    EXPECT_EQ(at, std::vector<double>{0.0});
    // More time than needed: the waits end at 0.01 and 0.02, and NextFrame resumes one frame
    // later, at 0.03.
    engine.advance(0.05);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_DOUBLE_EQ(at[1], 0.01);
    EXPECT_DOUBLE_EQ(at[2], 0.02);
    EXPECT_DOUBLE_EQ(at[3], 0.03);
    EXPECT_EQ(engine.routineCount(), 0u);
}

// The loop has no exit, so only the engine can end this routine, by destroying its frame.
Routine guarded(bool& ended, int& steps) {
    Guard g{&ended};
    for (;;) {
        co_await WaitSeconds{0.1};
        ++steps;
    }
}

TEST_F(RoutineTest, RoutinesEndWhenTheirComponentIsHiddenOrDestroyed) {
    bool ended = false;
    int count = 0;
    host->startRoutine(guarded(ended, count));
    // The waits end at 0.1, 0.2 and 0.3; the fourth would need 0.4, so the count is 3.
    engine.advance(0.35);
    EXPECT_EQ(count, 3);
    host->gameObject().setActive(false);
    EXPECT_TRUE(ended) << "the routine's frame is destroyed, locals included";
    engine.advance(1.0);
    EXPECT_EQ(count, 3);

    // Showing the object again doesn't revive the old routine, so a new one is started.
    host->gameObject().setActive(true);
    bool ended2 = false;
    int count2 = 0;
    host->startRoutine(guarded(ended2, count2));
    host->gameObject().destroy();
    // destroy is carried out at the end of a frame, so one frame has to pass first.
    engine.advance(0.01);
    EXPECT_TRUE(ended2);
}

Routine hidesItself(Host& h, bool& after) {
    co_await WaitSeconds{0.01};
    h.gameObject().setActive(false); // ends this very routine once it suspends
    // Still runs: a routine isn't torn down while it is executing, only at its next wait. The last
    // line would reset the flag if the routine survived that wait.
    after = true;
    co_await WaitSeconds{0.01};
    after = false;
}

TEST_F(RoutineTest, ARoutineMayHideItsOwnObject) {
    bool after = false;
    host->startRoutine(hidesItself(*host, after));
    engine.advance(0.1);
    EXPECT_TRUE(after);
    EXPECT_EQ(engine.routineCount(), 0u);
}

// The Pending is taken by value, so the routine holds its own handle. Copies share one state,
// which is how a set on the test's copy reaches this one.
Routine awaitValue(Pending<std::string> reply, std::string& got) {
    got = co_await reply;
}

Routine throws() {
    // The wait moves the throw into a later frame, where the engine resumes the routine, and out
    // of startRoutine.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, PendingValuesResumeTheWaitingRoutineAndErrorsEndOnlyTheRoutine) {
    Pending<std::string> reply;
    std::string got;
    host->startRoutine(awaitValue(reply, got));
    engine.advance(0.5);
    EXPECT_EQ(got, "");
    engine.post([reply] { reply.set("done"); });
    engine.advance(0.01);
    EXPECT_EQ(got, "done");

    log::LogCapture logs;
    host->startRoutine(throws());
    engine.advance(0.05);
    EXPECT_TRUE(logs.contains("Routine stopped by an error: boom"));
    EXPECT_EQ(engine.routineCount(), 0u);
}

} // namespace
