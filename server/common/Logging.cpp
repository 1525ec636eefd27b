/*
 * Builds the process's default spdlog logger on standard error and gives it one of two formatters,
 * a text pattern or JSON lines. Both formatters ask for the current request id while a line is
 * being formatted. The logger is synchronous, so that happens on the thread that logged the line,
 * and the id found is that thread's own.
 */
#include "common/Logging.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "common/RequestId.h"

namespace talvine::server {

namespace {

void appendJsonString(spdlog::memory_buf_t& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out.append(std::string_view("\\\""));
            break;
        case '\\':
            out.append(std::string_view("\\\\"));
            break;
        case '\n':
            out.append(std::string_view("\\n"));
            break;
        case '\r':
            out.append(std::string_view("\\r"));
            break;
        case '\t':
            out.append(std::string_view("\\t"));
            break;
        default:
            // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would pass for a
            // control character without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out.append(std::string_view(escaped));
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// {"time":"2027-01-02T21:30:00.123Z","level":"info","program":"backend","request":"…","msg":"…"}
class JsonLines final : public spdlog::formatter {
public:
    explicit JsonLines(std::string program) : program_(std::move(program)) {}
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        const auto since = msg.time.time_since_epoch();
        const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
        // The whole time in milliseconds is cut to its last three digits: 1500 ms after the epoch
        // gives second 1 and millisecond 500.
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
        std::tm utc{};
        // UTC, to match the Z in the text; gmtime_r fills the local struct, so threads share no
        // buffer.
        gmtime_r(&seconds, &utc);
        char time[64];
        std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
        dest.append(std::string_view(R"({"time":")"));
        dest.append(std::string_view(time));
        dest.append(std::string_view(R"(","level":)"));
        const auto level = spdlog::level::to_string_view(msg.level);
        appendJsonString(dest, std::string_view(level.data(), level.size()));
        dest.append(std::string_view(R"(,"program":)"));
        appendJsonString(dest, program_);
        // Outside a request the key is left out instead of being written empty.
        if (const std::string& id = currentRequestId(); !id.empty()) {
            dest.append(std::string_view(R"(,"request":)"));
            appendJsonString(dest, id);
        }
        dest.append(std::string_view(R"(,"msg":)"));
        appendJsonString(dest, std::string_view(msg.payload.data(), msg.payload.size()));
        // spdlog writes a formatter's output as it stands, so the line end has to come from here.
        dest.append(std::string_view("}\n"));
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<JsonLines>(program_); }

private:
    std::string program_;
};

// %q: " [request ID]" while a thread works for a request, nothing otherwise.
class RequestFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
        const std::string& id = currentRequestId();
        if (id.empty()) return;
        dest.append(std::string_view(" [request "));
        dest.append(std::string_view(id));
        dest.push_back(']');
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<RequestFlag>(); }
};

} // namespace

// The format is checked first, so a wrong one throws before a logger exists. Creating the logger
// registers its name with spdlog, which refuses a name already registered.
void setupLogging(const std::string& name, const std::string& level, const std::string& format) {
    if (format != "text" && format != "json")
        throw std::invalid_argument("--log-format is text or json, not " + format);
    auto logger = spdlog::stderr_logger_mt(name);
    if (format == "json") {
        logger->set_formatter(std::make_unique<JsonLines>(name));
    } else {
        auto text = std::make_unique<spdlog::pattern_formatter>();
        // The flag has to be added before the pattern is set, because set_pattern compiles the
        // pattern with the flags known by then. %q brings its own leading blank, so none stands
        // before it.
        text->add_flag<RequestFlag>('q').set_pattern("%Y-%m-%d %H:%M:%S.%e %l%q %v");
        logger->set_formatter(std::move(text));
    }
    logger->set_level(spdlog::level::from_str(level));
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
}

} // namespace talvine::server
