// The ownership rule: callbacks, cross-thread completions, hub subscriptions and service slots all
// end with the component (or object) that owns them.
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

// A target for callbacks of two shapes. It counts ticks and keeps words, so a test can see which
// calls arrived and in what order.
struct Listener : Component {
    int heard = 0;
    std::vector<std::string> said;
    void onTick() { ++heard; }
    void onWord(std::string w) { said.push_back(std::move(w)); }
};

// The builder of Main stores a plain pointer to the new component. It dangles as soon as the scene
// "Other" is loaded, so a test must not read it after that.
struct OwnershipTest : ::testing::Test {
    Engine engine;
    Listener* listener = nullptr;
    void SetUp() override {
        log::setConsole(false);
        engine.registerScene("Main", [this](Scene& s) { listener = &s.createRoot("L").addComponent<Listener>(); });
        engine.registerScene("Other", [](Scene& s) { s.createRoot("X"); });
        engine.loadSceneNow("Main");
    }
};

TEST_F(OwnershipTest, ACallbackRunsWhileItsComponentLivesAndReleasesWhatItHeldAfter) {
    // The use count shows who still holds the value: the test itself and the callback's capture.
    auto held = std::make_shared<int>(0);
    Callback<void(int)> add(*listener, [this, held](int n) { listener->heard += n; });
    Callback<void(std::string)> word(*listener, &Listener::onWord);
    add(2);
    word("hi");
    EXPECT_EQ(listener->heard, 2);
    EXPECT_EQ(listener->said, std::vector<std::string>{"hi"});
    // Calling a callback doesn't use it up; it stays alive as long as its owner does.
    EXPECT_TRUE(add.alive());

    Callback<void(int)> copy = add; // NOLINT(performance-unnecessary-copy-initialization): a copy is tested
    engine.loadSceneNow("Other");   // the listener is destroyed and freed
    EXPECT_FALSE(add.alive());
    add(5); // must not touch the freed listener
    // The copy is bound to the same owner and is dead too. Both are called before the count is
    // checked, because the release happens on a call.
    copy(5);
    word("late");
    EXPECT_EQ(held.use_count(), 1) << "a dead callback lets go of its captures once it is called";

    Callback<void()> empty;
    empty(); // does nothing
    EXPECT_FALSE(empty.alive());
}

TEST_F(OwnershipTest, AnyLifetimeOwnerWorksAndEndingItEndsItsCallbacks) {
    // Not a component: to own callbacks, a type only has to offer its Lifetime through lifetime().
    struct Service {
        Lifetime life;
        const Lifetime& lifetime() const { return life; }
        int calls = 0;
    };
    auto service = std::make_unique<Service>();
    Callback<void()> call(*service, [s = service.get()] { ++s->calls; });
    call();
    // Ending the lifetime is enough, even though the service still exists. The second call is
    // dropped and the count stays at 1.
    service->life.end();
    call();
    EXPECT_EQ(service->calls, 1);
}

TEST_F(OwnershipTest, ACompletionFromAnotherThreadReachesTheMainThreadOnlyWhileItsOwnerLives) {
    // Wraps the callback in a function that may be called on another thread. It only posts to the
    // engine's queue, and the callback itself runs in a frame.
    auto done = onMainThread(engine.mainQueue(), Callback<void(std::string)>(*listener, &Listener::onWord));
    std::thread([&] { done("one"); }).join();
    EXPECT_TRUE(listener->said.empty()) << "nothing runs before the next frame";
    // A frame of zero length runs the posted work without moving the clock.
    engine.frame(0);
    EXPECT_EQ(listener->said, std::vector<std::string>{"one"});

    std::thread([&] { done("two"); }).join();
    // The owner dies between the post and the frame that would deliver it, so the check for a
    // living owner has to be made on delivery, not when posting.
    engine.loadSceneNow("Other");
    engine.frame(0); // the posted call finds its owner gone

    // A thread that outlives the engine posts into nothing.
    std::function<void(std::string)> orphan;
    {
        Engine short_lived;
        short_lived.registerScene("S", [](Scene& s) { s.createRoot("Y").addComponent<Listener>(); });
        short_lived.loadSceneNow("S");
        auto* l = short_lived.findByPath("Y")->getComponent<Listener>();
        // The function outlives both the component and the engine whose queue it was made for, so
        // calling it later must not depend on either still existing.
        orphan = onMainThread(short_lived.mainQueue(), Callback<void(std::string)>(*l, &Listener::onWord));
    }
    std::thread([&] { orphan("after"); }).join();
}

TEST_F(OwnershipTest, SubscriptionsEndWhenTheComponentIsHiddenOrDestroyed) {
    // Static because member functions of a local class can't use the enclosing function's ordinary
    // local variables. The events thus outlive the engine, so a subscription left behind would
    // point to a dead component.
    static Event<> tick;
    static Event<std::string> words;
    struct Subscriber : Listener {
        // Runs on every showing, so the subscription must end on hiding; otherwise each showing
        // would add another and a tick would be heard twice.
        void onEnable() override { subscribeUntilHidden(tick, &Listener::onTick); }
        void start() override { subscribeUntilDestroyed(words, &Listener::onWord); }
    };
    engine.registerScene("Subs", [](Scene& s) { s.createRoot("S").addComponent<Subscriber>(); });
    engine.loadSceneNow("Subs");
    // Start runs in the first frame, and only then is the word subscription made.
    engine.frame(0);
    auto& s = *engine.findByPath("S")->getComponent<Subscriber>();
    tick.raise();
    words.raise("a");
    EXPECT_EQ(s.heard, 1);
    EXPECT_EQ(tick.count(), 1u);

    s.gameObject().setActive(false);
    EXPECT_EQ(tick.count(), 0u) << "hidden: the shown-time subscription is gone";
    EXPECT_EQ(words.count(), 1u) << "the start-time one lasts until destroyed";
    s.gameObject().setActive(true);
    EXPECT_EQ(tick.count(), 1u) << "shown again: subscribed again, once";

    engine.loadSceneNow("Other");
    EXPECT_EQ(tick.count(), 0u);
    EXPECT_EQ(words.count(), 0u);
}

TEST_F(OwnershipTest, ServiceSlotsAreOwnedOrLentAndALentOneIsGivenBack) {
    struct Clock {
        int now = 7;
    };
    Services& services = engine.services();
    EXPECT_EQ(services.find<Clock>(), nullptr);
    // find answers null for an empty slot, while get treats it as a programming error and throws.
    EXPECT_THROW(services.get<Clock>(), std::logic_error);
    services.provide(std::make_shared<Clock>());
    EXPECT_EQ(services.get<Clock>().now, 7);

    Clock lent{9};
    {
        // A lent object takes the place of the provided one and stays the property of the caller.
        // When the Scoped ends, the slot becomes empty; the clock provided earlier doesn't come
        // back.
        Scoped slot = services.attach<Clock>(lent);
        EXPECT_EQ(&services.get<Clock>(), &lent);
    }
    EXPECT_EQ(services.find<Clock>(), nullptr) << "given back: the slot is empty";

    Clock first{1}, second{2};
    // The clocks are declared before the Scoped values, so at the end of the test the slots are
    // given back before the clocks go away.
    Scoped a = services.attach<Clock>(first);
    Scoped b = services.attach<Clock>(second);
    // Giving back clears the slot only if it still holds the lender's own object. Otherwise the
    // first lender would remove the second one's clock.
    a.release(); // the slot holds another one now: left alone
    EXPECT_EQ(&services.get<Clock>(), &second);
}

} // namespace
