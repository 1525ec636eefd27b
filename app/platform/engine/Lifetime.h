#pragma once
// The ownership rule for everything that calls back later (a request reply, a download, a sign-in
// completion, a room event): the owner holds a Lifetime, the caller holds a Callback made from it,
// never a pointer to the owner. Once the lifetime has ended the callback does nothing, so a reply
// that arrives after its screen is gone cannot reach freed memory.
//
//   channel.startRequest(form, {*this, [this](bool ok, std::string body) { onReply(ok, body); }});
//
// A Callback can only be made from an owner, so forgetting the check does not compile. Components
// own one Lifetime each (ended when the component is destroyed); other long-lived objects own their
// own. Callbacks are called on the main thread; onMainThread() makes one callable from any thread.
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace talvine::engine {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Callbacks made from this lifetime stop working; also happens when it is destroyed.
    void end() { token_.reset(); }
    bool ended() const { return !token_; }
    std::weak_ptr<const void> watch() const { return token_; }

private:
    std::shared_ptr<const char> token_;
};

// Anything that owns a Lifetime: components, and objects that keep one as lifetime().
template <class T>
concept LifetimeOwner = requires(const T& owner) {
    { owner.lifetime() } -> std::convertible_to<const Lifetime&>;
};

template <class Signature> class Callback;

template <class... Args> class Callback<void(Args...)> {
public:
    // An empty callback: calling it does nothing.
    Callback() = default;

    template <class F>
    requires std::invocable<F&, Args...> Callback(const Lifetime& owner, F fn)
        : owner_(owner.watch()), fn_(std::move(fn)) {}

    template <LifetimeOwner Owner, class F>
    requires std::invocable<F&, Args...> Callback(const Owner& owner, F fn)
        : Callback(owner.lifetime(), std::move(fn)) {}

    // A member function of the owner: Callback<void(int)>(*this, &Lobby::onCount).
    template <LifetimeOwner Owner, class Method>
    requires std::is_member_function_pointer_v<Method> && std::invocable<Method, Owner&, Args...>
    Callback(Owner& owner, Method method)
        : Callback(owner.lifetime(), [target = &owner, method](Args... args) { (target->*method)(args...); }) {}

    // Runs the function if the owner is still alive; otherwise drops what it captured.
    void operator()(Args... args) const {
        if (!fn_) return;
        if (owner_.expired()) {
            fn_ = nullptr;
            return;
        }
        fn_(std::forward<Args>(args)...);
    }
    bool alive() const { return fn_ && !owner_.expired(); }

private:
    std::weak_ptr<const void> owner_;
    mutable std::function<void(Args...)> fn_;
};

} // namespace talvine::engine
