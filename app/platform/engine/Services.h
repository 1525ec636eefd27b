#pragma once
// The services one run of the app uses (request channel, message box, browser, sign-in, adverts,
// preferences, room client), in one object built by main (or a test harness) and reached through
// the engine, instead of globals. One slot per interface type:
//
//   services.provide<PrefsStore>(std::make_shared<EncryptedPrefsStore>(dir));  // owned by the services
//   engine().services().get<PrefsStore>().getString("TOKEN");
//
// The slot is the interface's (name it when the service is of a class that implements it).
//
// The app-wide components (the request channel, the message box, ...) attach themselves while they
// live; the slot is given up when the returned Scoped goes.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "platform/engine/Scoped.h"

namespace talvine::engine {

class Services {
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Puts an owned service in T's slot, replacing what was there.
    template <class T> T& provide(std::shared_ptr<T> service) {
        T& ref = *service;
        slots_[typeid(T)] = Slot{std::move(service), &ref};
        return ref;
    }
    // Lends service to T's slot until the returned Scoped goes (then the slot is empty again, unless
    // another service took it meanwhile).
    template <class T> [[nodiscard]] Scoped attach(T& service) {
        slots_[typeid(T)] = Slot{nullptr, &service};
        return Scoped([this, p = static_cast<void*>(&service)] {
            auto it = slots_.find(typeid(T));
            if (it != slots_.end() && it->second.pointer == p) slots_.erase(it);
        });
    }
    template <class T> void remove() { slots_.erase(typeid(T)); }

    // The service in T's slot, or nullptr.
    template <class T> T* find() const {
        auto it = slots_.find(typeid(T));
        return it == slots_.end() ? nullptr : static_cast<T*>(it->second.pointer);
    }
    // The service in T's slot; a missing one is a wiring fault of main or the harness.
    template <class T> T& get() const {
        if (T* s = find<T>()) return *s;
        throw std::logic_error(std::string("no service of type ") + typeid(T).name());
    }

private:
    struct Slot {
        std::shared_ptr<void> owned;
        void* pointer = nullptr;
    };
    std::unordered_map<std::type_index, Slot> slots_;
};

} // namespace talvine::engine
