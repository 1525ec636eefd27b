#pragma once
// The service itself: reads the options, opens the storage and the live configuration, wires the
// service behind the HTTP front and runs until SIGINT or SIGTERM. Returns the program's exit code.
#include "common/ProgramOptions.h"

namespace talvine::backend {

int serveCommand(const server::ProgramOptions& options);

} // namespace talvine::backend
