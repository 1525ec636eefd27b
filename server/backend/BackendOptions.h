#pragma once
// talvine-backend's command line: its usage text, the options every command accepts, and the two that
// choose the storage (--data DIR, --database URL).
#include <filesystem>
#include <string>

#include "common/ProgramOptions.h"

namespace talvine::backend {

extern const char* const kBackendUsage;
// The options of the service and of the operator commands (config, withdrawal, ledger).
const server::ProgramOptions::Known& backendOptions();

// The PostgreSQL URL of --database, empty when it was not given; throws for a URL of another kind.
std::string databaseUrl(const server::ProgramOptions& options);
// The folder of --data (made, readable by the owner only, when missing); throws when it was not given.
std::filesystem::path dataDirectory(const server::ProgramOptions& options);

} // namespace talvine::backend
