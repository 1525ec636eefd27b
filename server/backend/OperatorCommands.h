#pragma once
// The operator's commands on a data folder or a database (see kBackendUsage): the live configuration,
// withdrawals, the ledger check, the players' reports and
// the console's operators. Each returns the program's exit code.
#include "common/ProgramOptions.h"

namespace talvine::backend {

int configCommand(const server::ProgramOptions& options);
int withdrawalCommand(const server::ProgramOptions& options);
int ledgerCommand(const server::ProgramOptions& options);
int reportsCommand(const server::ProgramOptions& options);
int operatorCommand(const server::ProgramOptions& options);

} // namespace talvine::backend
