#pragma once
// The operator's commands on a data folder or a database (see kBackendUsage): the live configuration,
// withdrawals, the ledger check and the players' reports. Each returns the program's exit code.
#include "common/ProgramOptions.h"

namespace talvine::backend {

int configCommand(const server::ProgramOptions& options);
int withdrawalCommand(const server::ProgramOptions& options);
int ledgerCommand(const server::ProgramOptions& options);
int reportsCommand(const server::ProgramOptions& options);

} // namespace talvine::backend
