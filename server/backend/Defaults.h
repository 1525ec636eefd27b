#pragma once
// The built-in configuration: every member the refresh reply delivers, and the service's own settings
// (ServiceSettings.h) with their defaults.
#include <nlohmann/json_fwd.hpp>

namespace talvine::backend {

nlohmann::json defaultConfig();

} // namespace talvine::backend
