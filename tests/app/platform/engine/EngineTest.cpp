// Lifecycle order, timers, scenes, persistent objects and the single-instance rule, on the
// hand-advanced clock.
#include "platform/engine/Engine.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/log/Log.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

// Writes each lifecycle call as "label.call" into a list shared by all recorders of a test, so the
// list shows the order across objects. It keeps only a pointer: the list must outlive the
// component, because onDestroy writes to it too.
struct Recorder : Component {
    std::vector<std::string>* events;
    std::string label;
    int fixedSteps = 0;
    int frames = 0;
    Recorder(std::vector<std::string>& e, std::string l) : events(&e), label(std::move(l)) {}
    void note(const char* what) { events->push_back(label + "." + what); }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { ++fixedSteps; }
    void update() override {
        // Only the first update is noted, so advancing many frames doesn't flood the list; the
        // later ones just raise the count.
        if (frames++ == 0) note("update");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
};

// An app-wide object that keeps one instance, as the app state and the message box do.
struct Single : Component {
    static Single* instance() { return instanceOf<Single>(); }
    int value = 0;
    bool didAwakeWork = false;
    void awake() override {
        // A later copy gets false here and must leave before doing any work, since it is on its
        // way out. didAwakeWork shows whether an instance got past this point.
        if (!claimSingleInstance(*this)) return;
        didAwakeWork = true;
    }
};

// Members are destroyed in reverse order, so the engine goes first, while the log capture and the
// event list are still there to receive what its teardown produces.
struct EngineTest : ::testing::Test {
    std::vector<std::string> events; // outlives the engine: teardown records destroys too
    log::LogCapture logs;
    Engine engine;
    void SetUp() override { log::setConsole(false); }
};

TEST_F(EngineTest, LifecycleRunsInTheDocumentedOrder) {
    engine.registerScene("Main", [&](Scene& s) {
        GameObject& parent = s.createRoot("Parent");
        parent.addComponent<Recorder>(events, "p1");
        parent.addComponent<Recorder>(events, "p2");
        parent.addChild("Child").addComponent<Recorder>(events, "c");
    });
    engine.loadSceneNow("Main");
    // Awake and enable come as a pair for each component, not all awakes first. Components run in
    // the order they were added, a parent's before its child's.
    EXPECT_EQ(events,
              (std::vector<std::string>{"p1.awake", "p1.enable", "p2.awake", "p2.enable", "c.awake", "c.enable"}));
    events.clear();
    // One frame of 0.01 s. Every start runs before the first update, so an update may count on the
    // start of all three components.
    engine.advance(0.01);
    EXPECT_EQ(events,
              (std::vector<std::string>{"p1.start", "p2.start", "c.start", "p1.update", "p2.update", "c.update"}));

    events.clear();
    GameObject* parent = engine.findByPath("Parent");
    // Hiding the parent reaches the child's component as well, though the child's own flag isn't
    // touched. Showing it again repeats neither awake nor start.
    parent->setActive(false);
    parent->setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"p1.disable", "p2.disable", "c.disable", "p1.enable", "p2.enable",
                                                "c.enable"}));

    events.clear();
    // The child is hidden by itself here so that the teardown below has one component that is
    // already disabled.
    parent->find("Child")->setActive(false);
    EXPECT_EQ(events, std::vector<std::string>{"c.disable"});
    events.clear();
    parent->destroy();
    EXPECT_EQ(engine.findByPath("Parent"), nullptr) << "a destroyed object leaves every search at once";
    EXPECT_TRUE(events.empty()) << "destroy is carried out at the end of the frame";
    engine.advance(0.01);
    // Each component is disabled and then destroyed before the next one's turn. The child has only
    // c.destroy, because it had its disable call when it was hidden and doesn't get a second one.
    EXPECT_EQ(events, (std::vector<std::string>{"p1.disable", "p1.destroy", "p2.disable", "p2.destroy", "c.destroy"}));
}

TEST_F(EngineTest, FixedStepsRunFiftyTimesASecondAndFramesFollowTheClock) {
    engine.registerScene("Main", [&](Scene& s) { s.createRoot("A").addComponent<Recorder>(events, "a"); });
    engine.loadSceneNow("Main");
    auto* rec = engine.findByPath("A")->getComponent<Recorder>();
    // One second gives 50 fixed steps of 0.02 s and 100 frames of 0.01 s, so about one fixed step
    // for every two frames.
    engine.advance(1.0);
    EXPECT_EQ(rec->fixedSteps, 50);
    EXPECT_EQ(rec->frames, 100);
    EXPECT_DOUBLE_EQ(engine.time(), 1.0);
}

TEST_F(EngineTest, HiddenObjectsGetNoCallsAndStartWaitsForTheFirstShowing) {
    engine.registerScene("Main", [&](Scene& s) {
        GameObject& o = s.createRoot("Hidden");
        o.addComponent<Recorder>(events, "h");
        // The object is hidden while the scene is still being built, so its component doesn't even
        // get awake, and the ten frames below record nothing.
        o.setActive(false);
    });
    engine.loadSceneNow("Main");
    engine.advance(0.1);
    EXPECT_TRUE(events.empty());
    engine.findByPath("Hidden")->setActive(true);
    // The first showing brings the missed awake and then enable at once, inside setActive. Start
    // waits for the next frame.
    EXPECT_EQ(events, (std::vector<std::string>{"h.awake", "h.enable"}));
    engine.advance(0.01);
    // at() throws if start was never recorded, where plain indexing would read past the end.
    EXPECT_EQ(events.at(2), "h.start");
}

TEST_F(EngineTest, TimersFireOnTheEngineClockAndEndWithTheirOwner) {
    engine.registerScene("Main", [&](Scene& s) { s.createRoot("A").addComponent<Recorder>(events, "a"); });
    engine.loadSceneNow("Main");
    auto* rec = engine.findByPath("A")->getComponent<Recorder>();
    std::vector<double> fired;
    // Stores the engine time at which the timer fires, so the test checks the moment as well as
    // the fact.
    rec->invoke(2.0, [&] { fired.push_back(engine.time()); });
    int repeats = 0;
    // First delay and interval are both 0.5 s, so by 2.0 s it has run at 0.5, 1.0, 1.5 and 2.0:
    // four times.
    rec->invokeRepeating(0.5, 0.5, [&] { ++repeats; });
    // Had the cancelled timer fired, -1 would stand in the list and the checks below would fail.
    const TimerId cancelled = rec->invoke(1.0, [&] { fired.push_back(-1); });
    rec->cancelInvoke(cancelled);

    // Stops one frame short of the due time to show that the timer isn't early; the next 0.01 s
    // reaches it.
    engine.advance(1.99);
    EXPECT_TRUE(fired.empty());
    engine.advance(0.01);
    // This compares doubles exactly, so the clock must read precisely 2.0 after 200 frames, with
    // no drift from adding 0.01 again and again.
    EXPECT_EQ(fired, std::vector<double>{2.0});
    EXPECT_EQ(repeats, 4);

    engine.findByPath("A")->setActive(false);
    engine.advance(2.0);
    EXPECT_EQ(repeats, 4) << "hiding the owner ends its timers";
    // The timers are removed, not paused: showing the owner again wouldn't bring them back.
    EXPECT_EQ(engine.timerCount(), 0u);
}

TEST_F(EngineTest, SceneChangesHappenAtTheFrameBoundaryAndKeepPersistentObjects) {
    engine.registerScene("First", [&](Scene& s) {
        // Both scenes build a Single but with different values, 1 and 2, so the survivor can be
        // told apart from the copy.
        s.createRoot("Single").addComponent<Single>().value = 1;
        s.createRoot("Local").addComponent<Recorder>(events, "first");
    });
    engine.registerScene("Second", [&](Scene& s) {
        s.createRoot("Single").addComponent<Single>().value = 2;
        s.createRoot("Local").addComponent<Recorder>(events, "second");
    });
    // Before any scene is loaded the index is -1; afterwards it is the scene's position in
    // registration order.
    EXPECT_EQ(engine.activeSceneIndex(), -1);
    engine.loadSceneNow("First");
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    Single* first = Single::instance();
    ASSERT_NE(first, nullptr);

    // loadScene only asks for the change, and the next frame carries it out. loadSceneNow above
    // applies it before it returns.
    engine.loadScene("Second");
    EXPECT_EQ(engine.activeSceneName(), "First") << "not applied in the middle of things";
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Second");
    EXPECT_EQ(engine.activeSceneIndex(), 1);
    EXPECT_EQ(Single::instance(), first) << "the later copy destroyed itself";
    // Still the 1 set by the first scene's builder, so the second scene's copy didn't overwrite
    // it.
    EXPECT_EQ(Single::instance()->value, 1);
    EXPECT_TRUE(first->didAwakeWork);
    // The persistent copy is found; the scene's copy is gone at once.
    auto singles = 0;
    for (GameObject* root : engine.roots())
        if (root->name() == "Single") ++singles;
    EXPECT_EQ(singles, 1);
    // The ordinary object of the first scene was destroyed with it, which leaves the Single as the
    // one that was carried over.
    EXPECT_NE(std::find(events.begin(), events.end(), "first.destroy"), events.end());

    engine.loadSceneAsync("First");
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Second") << "a background load takes a few frames";
    // Five more frames after the first one, so the background load has to finish within six
    // frames.
    engine.advance(0.05);
    EXPECT_EQ(engine.activeSceneName(), "First");
    EXPECT_EQ(Single::instance(), first);
}

// A failed load must leave the current scene in place and must not throw; the log line is the only
// sign of it.
TEST_F(EngineTest, UnknownSceneIsLoggedAndChangesNothing) {
    engine.registerScene("Only", [](Scene& s) { s.createRoot("X"); });
    engine.loadSceneNow("Only");
    engine.loadSceneNow("Nowhere");
    EXPECT_EQ(engine.activeSceneName(), "Only");
    EXPECT_TRUE(logs.contains("Scene 'Nowhere' couldn't be loaded because it is not registered"));
}

TEST_F(EngineTest, BuilderWiringIsDoneBeforeAwake) {
    // The start value -1 separates two failures: -1 would mean awake never ran, 0 that it ran
    // before the builder set the field.
    struct Wired : Component {
        int configured = 0;
        int seenInAwake = -1;
        void awake() override { seenInAwake = configured; }
    };
    // The field is set after addComponent has returned, yet awake sees 7. Awake is therefore held
    // back until the builder is done, and builders rely on that to wire components.
    engine.registerScene("Main", [](Scene& s) { s.createRoot("W").addComponent<Wired>().configured = 7; });
    engine.loadSceneNow("Main");
    EXPECT_EQ(engine.findByPath("W")->getComponent<Wired>()->seenInAwake, 7);

    // A template follows the same rule outside a scene load: instantiate runs the whole template
    // before the clone's awake, so awake sees 9.
    Template prefab = [](GameObject& root) { root.addComponent<Wired>().configured = 9; };
    GameObject& clone = instantiate(prefab, *engine.findByPath("W"), "Clone");
    EXPECT_EQ(clone.getComponent<Wired>()->seenInAwake, 9);
    EXPECT_EQ(engine.findByPath("W/Clone"), &clone);
}

TEST_F(EngineTest, FindByTagAndPathSeeOnlyLiveObjects) {
    engine.registerScene("Main", [](Scene& s) {
        GameObject& root = s.createRoot("Root");
        root.addChild("A").setTag("cell");
        root.addChild("B").setTag("cell");
        GameObject& hidden = root.addChild("C");
        hidden.setTag("cell");
        hidden.setActive(false);
    });
    engine.loadSceneNow("Main");
    // Three objects carry the tag but only two are found, because the search by tag skips the
    // hidden one.
    EXPECT_EQ(engine.findWithTag("cell").size(), 2u);
    engine.findByPath("Root/A")->destroy();
    // No frame has run since destroy, yet the object is already out of the search.
    EXPECT_EQ(engine.findWithTag("cell").size(), 1u);
    EXPECT_EQ(engine.findByPath("Root/A"), nullptr);
    EXPECT_NE(engine.findByPath("Root/C"), nullptr) << "find by path also reaches hidden objects";
    EXPECT_EQ(engine.findByPath("Root/C")->path(), "Root/C");
}

TEST_F(EngineTest, WorkPostedFromAnotherThreadRunsOnTheNextFrame) {
    engine.registerScene("Main", [](Scene& s) { s.createRoot("X"); });
    engine.loadSceneNow("Main");
    std::thread::id ranOn;
    std::thread worker([&] { engine.post([&] { ranOn = std::this_thread::get_id(); }); });
    // After the join the work is surely posted, and if it had run on the worker, ranOn would
    // already be set. It still holds the default id, which stands for no thread.
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    engine.advance(0.01);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

} // namespace
