#pragma once
// An ordered list of handlers of one signature. A handler is a (target, method) pair; two
// handlers are equal when both are. Subscribing appends (twice means listed twice); unsubscribing
// removes the last-added equal occurrence. A raise calls exactly the handlers listed when it began.
// Components subscribe through Component::subscribeUntilHidden, which removes the handler when the
// component is hidden, so no handler outlives its target.
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/Scoped.h"

namespace talvine::engine {

template <class... Args> class Handler {
public:
    // A member function of an object: Handler<int>::of(this, &Board::onTurn).
    template <class T> static Handler of(T* target, void (T::*method)(Args...)) {
        Handler h;
        h.target_ = target;
        h.method_ = methodKey(method);
        h.call_ = [target, method](Args... args) { (target->*method)(args...); };
        return h;
    }
    // A free-standing function with an explicit identity (tests, adapters).
    static Handler function(const void* target, std::string key, std::function<void(Args...)> fn) {
        Handler h;
        h.target_ = target;
        h.method_ = std::move(key);
        h.call_ = std::move(fn);
        return h;
    }

    bool operator==(const Handler& o) const { return target_ == o.target_ && method_ == o.method_; }
    void operator()(Args... args) const { call_(args...); }
    const void* target() const { return target_; }

private:
    template <class M> static std::string methodKey(M method) {
        std::string key(typeid(M).name());
        key.push_back('#');
        key.append(reinterpret_cast<const char*>(&method), sizeof(method));
        return key;
    }
    const void* target_ = nullptr;
    std::string method_;
    std::function<void(Args...)> call_;
};

template <class... Args> class Event {
public:
    using HandlerType = Handler<Args...>;

    void subscribe(HandlerType h) { handlers_.push_back(std::move(h)); }
    // Subscribes now; the handler is removed when the returned Scoped goes.
    [[nodiscard]] Scoped scoped(HandlerType h) {
        subscribe(h);
        return Scoped([this, h = std::move(h)] { unsubscribe(h); });
    }
    void unsubscribe(const HandlerType& h) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
            if (*it == h) {
                handlers_.erase(std::next(it).base());
                return;
            }
    }
    void raise(Args... args) const {
        if (handlers_.empty()) return;
        const auto snapshot = handlers_;
        for (const auto& h : snapshot) h(args...);
    }
    std::size_t count() const { return handlers_.size(); }
    void clear() { handlers_.clear(); }

private:
    std::vector<HandlerType> handlers_;
};

} // namespace talvine::engine
