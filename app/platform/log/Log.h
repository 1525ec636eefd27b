#pragma once
// Log facade: plain-text lines at three levels. Everything in the app logs through here, so tests can
// capture the exact texts with a LogCapture and the automation mode can hand them to a tester.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvine::log {

enum class Level { Info, Warning, Error };

struct Line {
    Level level;
    std::string text;
    bool operator==(const Line&) const = default;
};

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(Level level, std::string_view text);

// Console output (stderr) is on by default; tests and the automation mode switch it off.
void setConsole(bool on);

std::string_view levelName(Level level);

// Collects every line logged while it lives (on any thread). Several may be alive at once.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    // The lines collected since the last call, which are then forgotten.
    std::vector<Line> take();
    bool contains(std::string_view text) const;
    void clear();

    struct Impl;

private:
    Impl* impl_;
};

} // namespace talvine::log
