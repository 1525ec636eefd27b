/*
 * Sends each log line to all live captures and, when switched on, to an spdlog console logger. One
 * registry holds the capture list and the console switch, and its lock is held for the whole of a
 * write, so captures and console see lines in the same order. A capture adds itself on
 * construction and removes itself on destruction.
 */
#include "platform/log/Log.h"

#include <algorithm>
#include <mutex>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace talvine::log {

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

namespace {

struct Registry {
    std::mutex mutex;
    // Not owned: each pointer stays valid because ~LogCapture removes it before deleting.
    std::vector<LogCapture::Impl*> captures;
    bool console = true;
    std::shared_ptr<spdlog::logger> logger;

    Registry() {
        logger = std::make_shared<spdlog::logger>("talvine", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
        logger->set_level(spdlog::level::info);
    }
};

Registry& registry() {
    // Built on first use, so logging also works from other static initialisers.
    static Registry r;
    return r;
}

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
    case Level::Info:
        return spdlog::level::info;
    case Level::Warning:
        return spdlog::level::warn;
    case Level::Error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

} // namespace

// Locks the registry first, then one capture at a time; keep that order in new code. The reading
// methods of LogCapture take just the capture's own lock.
void write(Level level, std::string_view text) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (LogCapture::Impl* capture : r.captures) {
        std::lock_guard captureLock(capture->mutex);
        capture->lines.push_back({level, std::string(text)});
    }
    // The text goes in as an argument, so braces such as "{0}" in it are printed and not read as a
    // format.
    if (r.console) r.logger->log(toSpd(level), "{}", text);
}

void info(std::string_view text) {
    write(Level::Info, text);
}
void warning(std::string_view text) {
    write(Level::Warning, text);
}
void error(std::string_view text) {
    write(Level::Error, text);
}

void setConsole(bool on) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.console = on;
}

std::string_view levelName(Level level) {
    switch (level) {
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "info";
}

LogCapture::LogCapture() : impl_(new Impl) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.captures.push_back(impl_);
}

LogCapture::~LogCapture() {
    {
        // Once this lock has been held and the pointer erased, no writer can still be using impl_.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        std::erase(r.captures, impl_);
    }
    delete impl_;
}

std::vector<Line> LogCapture::lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> out;
    for (const Line& line : impl_->lines) out.push_back(line.text);
    return out;
}

std::vector<Line> LogCapture::take() {
    std::lock_guard lock(impl_->mutex);
    return std::exchange(impl_->lines, {});
}

// Compares whole lines: "saved" does not match a line "saved 3".
bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(), [&](const Line& line) { return line.text == text; });
}

void LogCapture::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

} // namespace talvine::log
