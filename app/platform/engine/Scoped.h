#pragma once
// Something held until its holder lets go: a hub subscription, a service slot. The release runs
// once, when the Scoped is destroyed or release() is called.
#include <functional>
#include <utility>

namespace talvine::engine {

class Scoped {
public:
    Scoped() = default;
    explicit Scoped(std::function<void()> release) : release_(std::move(release)) {}
    Scoped(Scoped&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) {
            release();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    ~Scoped() { release(); }

    void release() {
        if (auto r = std::exchange(release_, nullptr)) r();
    }

private:
    std::function<void()> release_;
};

} // namespace talvine::engine
