/*
 * Keeps the numbers behind the metrics and writes them as text for a scrape. The Registry checks
 * and owns the families; a family makes its children through the function given at registration.
 * Updates go straight to a child's atomics without a lock, while text() runs the refresh callbacks
 * and then has the families write themselves in turn. A scrape taken during updates is therefore
 * not one exact moment across all values.
 */
#include "common/Metrics.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace talvine::server::metrics {

namespace {

// Digits are allowed from the second character on, and a colon in metric names but not in labels:
// "_9xx" passes and "9xx" does not.
bool validName(std::string_view name, bool label) {
    if (name.empty()) return false;
    auto first = [&](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (!label && c == ':');
    };
    if (!first(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [&](char c) { return first(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

// A sample value as the format reads it.
std::string number(double v) {
    // to_chars would spell these "nan" and "inf", so they are written by hand.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no check.
    char buffer[32];
    // The shortest text that reads back as the same double.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return {buffer, end};
}

// Label values stand in quotes and need them escaped; help text does not, so it passes false.
void escapeInto(std::string& out, std::string_view text, bool quotes) {
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (quotes && c == '"')
            out += "\\\"";
        else
            out += c;
    }
}

// The labels' text with one more label (le) added inside the braces.
std::string withLabel(const std::string& labels, const std::string& name, const std::string& value) {
    std::string extra = name + "=\"" + value + "\"";
    if (labels.empty()) return "{" + extra + "}";
    // Drops the closing brace and adds a new one: {a="x"} with le 0.5 becomes {a="x",le="0.5"}.
    return labels.substr(0, labels.size() - 1) + "," + extra + "}";
}

} // namespace

// observe() searches the bounds by halving, so they must be sorted, and a repeated bound would
// give two series with the same le. Bounds 1, 0.5, 1 become 0.5, 1 with three counters, the last
// for larger values. The counters start at zero.
Histogram::Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)) {
    std::sort(bounds_.begin(), bounds_.end());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    counts_ = std::make_unique<std::atomic<std::uint64_t>[]>(bounds_.size() + 1);
}

void Histogram::observe(double v) {
    // Finds the first bound not below v, so a value equal to a bound counts under it. With bounds
    // 0.5 and 1, the value 0.5 goes to bucket 0, 0.7 to bucket 1 and 2 to bucket 2.
    const auto bucket = static_cast<std::size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), v) - bounds_.begin());
    counts_[bucket].fetch_add(1, std::memory_order_relaxed);
    sum_.fetch_add(v, std::memory_order_relaxed);
}

// An observation touches a single bucket, and the adding up is left to the scrape: counts 3, 1, 2
// give 3, 4, 6, where the last is the total.
std::vector<std::uint64_t> Histogram::cumulative() const {
    std::vector<std::uint64_t> out(bounds_.size() + 1);
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = running += counts_[i].load(std::memory_order_relaxed);
    return out;
}

// Start 1, factor 2 and count 4 give 1, 2, 4, 8; a count of zero or less gives an empty list.
std::vector<double> exponentialBuckets(double start, double factor, int count) {
    std::vector<double> out;
    for (double b = start; static_cast<int>(out.size()) < count; b *= factor) out.push_back(b);
    return out;
}

std::string labelText(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    if (names.empty()) return {};
    std::string out = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ',';
        out += names[i];
        out += "=\"";
        // A missing value is written as an empty string, and values beyond the names are ignored.
        escapeInto(out, i < values.size() ? values[i] : std::string(), true);
        out += '"';
    }
    return out + "}";
}

void writeHeader(std::string& out, const std::string& name, const std::string& help, Kind kind) {
    out += "# HELP " + name + " ";
    escapeInto(out, help, false);
    out += "\n# TYPE " + name +
           (kind == Kind::Counter ? " counter\n"
            : kind == Kind::Gauge ? " gauge\n"
                                  : " histogram\n");
}

void writeSeries(std::string& out, const std::string& name, const std::string& labels, const Counter& c) {
    out += name + labels + " " + std::to_string(c.value()) + "\n";
}

void writeSeries(std::string& out, const std::string& name, const std::string& labels, const Gauge& g) {
    out += name + labels + " " + number(g.value()) + "\n";
}

void writeSeries(std::string& out, const std::string& name, const std::string& labels, const Histogram& h) {
    // Read once, so the +Inf bucket and the _count line agree even while other threads observe.
    const auto counts = h.cumulative();
    for (std::size_t i = 0; i < h.bounds().size(); ++i)
        out +=
            name + "_bucket" + withLabel(labels, "le", number(h.bounds()[i])) + " " + std::to_string(counts[i]) + "\n";
    out += name + "_bucket" + withLabel(labels, "le", "+Inf") + " " + std::to_string(counts.back()) + "\n";
    out += name + "_sum" + labels + " " + number(h.sum()) + "\n";
    out += name + "_count" + labels + " " + std::to_string(counts.back()) + "\n";
}

// The checks come before the lock and the name set, so a refused name or label leaves the registry
// unchanged. The label le is kept for histogram buckets, and Prometheus reserves names starting
// with two underscores for itself.
template <class Metric>
Family<Metric>& Registry::add(std::string name, std::string help, std::vector<std::string> labels, Kind kind,
                              std::function<std::unique_ptr<Metric>()> make) {
    if (!validName(name, false)) throw std::invalid_argument("not a metric name: " + name);
    if (kind == Kind::Counter && !name.ends_with("_total"))
        throw std::invalid_argument("a counter's name ends in _total: " + name);
    for (const auto& l : labels)
        if (!validName(l, true) || l.starts_with("__") || l == "le")
            throw std::invalid_argument("not a label name: " + l);
    std::lock_guard lock(mutex_);
    // The set takes a copy here, before the name is moved into the family.
    if (!names_.insert(name).second) throw std::invalid_argument("a metric registered twice: " + name);
    auto family =
        std::make_unique<Family<Metric>>(std::move(name), std::move(help), std::move(labels), kind, std::move(make));
    // The vector holds pointers, so the family stays in place as the vector grows and the
    // reference is good for the registry's lifetime.
    auto& ref = *family;
    families_.push_back(std::move(family));
    return ref;
}

Family<Counter>& Registry::counter(std::string name, std::string help, std::vector<std::string> labels) {
    return add<Counter>(std::move(name), std::move(help), std::move(labels), Kind::Counter,
                        [] { return std::make_unique<Counter>(); });
}

Family<Gauge>& Registry::gauge(std::string name, std::string help, std::vector<std::string> labels) {
    return add<Gauge>(std::move(name), std::move(help), std::move(labels), Kind::Gauge,
                      [] { return std::make_unique<Gauge>(); });
}

Family<Histogram>& Registry::histogram(std::string name, std::string help, std::vector<double> bounds,
                                       std::vector<std::string> labels) {
    // The bounds live on in the function, so every label set's histogram gets the same ones.
    return add<Histogram>(std::move(name), std::move(help), std::move(labels), Kind::Histogram,
                          [bounds = std::move(bounds)] { return std::make_unique<Histogram>(bounds); });
}

void Registry::beforeScrape(std::function<void()> refresh) {
    std::lock_guard lock(mutex_);
    refresh_.push_back(std::move(refresh));
}

std::string Registry::text() const {
    std::lock_guard lock(mutex_);
    // Runs with the mutex held, so a callback may set gauges it already has but must not call this
    // registry, which would lock the same mutex again.
    for (const auto& r : refresh_) r();
    std::string out;
    for (const auto& f : families_) f->write(out);
    return out;
}

} // namespace talvine::server::metrics
