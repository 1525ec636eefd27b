#pragma once
// Counters, gauges and histograms that the servers' hot paths update with a relaxed atomic operation or
// two, and their text in the Prometheus exposition format (0.0.4) for a scrape. A family's children are
// made once per label set and kept: look a child up once (at start, or once per kind of request) and keep
// the reference, since with() takes a lock. Label sets are bounded: past kMaxChildren a family answers
// with one child whose every label is "other", so a caller's mistake cannot grow the memory or the scrape.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace talvine::server::metrics {

class Counter {
public:
    void inc(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};

class Gauge {
public:
    void set(double v) { value_.store(v, std::memory_order_relaxed); }
    void add(double v) { value_.fetch_add(v, std::memory_order_relaxed); }
    double value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<double> value_{0};
};

// Cumulative buckets by upper bound (le), plus the sum and the count of what was observed.
class Histogram {
public:
    explicit Histogram(std::vector<double> bounds);
    void observe(double v);
    const std::vector<double>& bounds() const { return bounds_; }
    // Observations at or below each bound, then the count of all (the +Inf bucket).
    std::vector<std::uint64_t> cumulative() const;
    double sum() const { return sum_.load(std::memory_order_relaxed); }

private:
    std::vector<double> bounds_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> counts_; // per bucket, the last one past every bound
    std::atomic<double> sum_{0};
};

// A histogram a component is given later, or loses, while other threads observe into it (a store's
// pool of connections, told by the service whose figures it feeds).
class HistogramSlot {
public:
    void set(Histogram* h) { h_.store(h, std::memory_order_release); }
    // The time since start, in seconds, when a histogram is set.
    void observeSince(std::chrono::steady_clock::time_point start) const {
        if (Histogram* h = h_.load(std::memory_order_acquire))
            h->observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

private:
    std::atomic<Histogram*> h_{nullptr};
};

// Bucket bounds start, start*factor, ... (count of them): latencies in seconds, sizes in bytes.
std::vector<double> exponentialBuckets(double start, double factor, int count);

enum class Kind { Counter, Gauge, Histogram };

// The series lines of one child: a name, its labels' text ("" or {a="x",b="y"}) and the metric.
void writeSeries(std::string& out, const std::string& name, const std::string& labels, const Counter& c);
void writeSeries(std::string& out, const std::string& name, const std::string& labels, const Gauge& g);
void writeSeries(std::string& out, const std::string& name, const std::string& labels, const Histogram& h);
// {a="x",b="y"} with the values escaped as the format asks; "" with no labels.
std::string labelText(const std::vector<std::string>& names, const std::vector<std::string>& values);

class FamilyText {
public:
    virtual ~FamilyText() = default;
    virtual void write(std::string& out) const = 0;
};

template <class Metric> class Family final : public FamilyText {
public:
    static constexpr std::size_t kMaxChildren = 512;
    Family(std::string name, std::string help, std::vector<std::string> labels, Kind kind,
           std::function<std::unique_ptr<Metric>()> make)
        : name_(std::move(name)), help_(std::move(help)), labels_(std::move(labels)), kind_(kind),
          make_(std::move(make)) {}
    // The child of these label values (as many as the family's labels), made when new.
    Metric& with(const std::vector<std::string_view>& values = {}) {
        std::vector<std::string> key(labels_.size());
        for (std::size_t i = 0; i < key.size() && i < values.size(); ++i) key[i] = values[i];
        std::lock_guard lock(mutex_);
        auto it = children_.find(key);
        if (it == children_.end()) {
            if (children_.size() >= kMaxChildren) key.assign(labels_.size(), "other");
            it = children_.find(key);
            if (it == children_.end()) it = children_.emplace(std::move(key), make_()).first;
        }
        return *it->second;
    }
    void write(std::string& out) const override;

private:
    std::string name_, help_;
    std::vector<std::string> labels_;
    Kind kind_;
    std::function<std::unique_ptr<Metric>()> make_;
    mutable std::mutex mutex_;
    std::map<std::vector<std::string>, std::unique_ptr<Metric>> children_;
};

// "# HELP" and "# TYPE" of a family.
void writeHeader(std::string& out, const std::string& name, const std::string& help, Kind kind);

template <class Metric> void Family<Metric>::write(std::string& out) const {
    writeHeader(out, name_, help_, kind_);
    std::lock_guard lock(mutex_);
    for (const auto& [values, metric] : children_) writeSeries(out, name_, labelText(labels_, values), *metric);
}

class Registry {
public:
    // Names follow Prometheus's conventions: the unit in the name, counters ending in "_total".
    // A name registered twice throws: two owners of one series is a fault.
    Family<Counter>& counter(std::string name, std::string help, std::vector<std::string> labels = {});
    Family<Gauge>& gauge(std::string name, std::string help, std::vector<std::string> labels = {});
    Family<Histogram>& histogram(std::string name, std::string help, std::vector<double> bounds,
                                 std::vector<std::string> labels = {});
    // Runs before each scrape's text is written (to set gauges read from elsewhere); on the scraping thread.
    void beforeScrape(std::function<void()> refresh);
    // Every family in the exposition format, in the order registered.
    std::string text() const;

private:
    template <class Metric>
    Family<Metric>& add(std::string name, std::string help, std::vector<std::string> labels, Kind kind,
                        std::function<std::unique_ptr<Metric>()> make);
    mutable std::mutex mutex_;
    std::set<std::string> names_;
    std::vector<std::unique_ptr<FamilyText>> families_;
    std::vector<std::function<void()>> refresh_;
};

} // namespace talvine::server::metrics
