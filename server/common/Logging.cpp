/*
 * Installs a named, thread-safe stderr logger as spdlog's default; a second call with the same
 * name throws, since spdlog refuses duplicate names.
 */
#include "common/Logging.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace talvine::server {

void setupLogging(const std::string& name, const std::string& level) {
    auto logger = spdlog::stderr_logger_mt(name);
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    logger->set_level(spdlog::level::from_str(level));
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
}

} // namespace talvine::server
