/*
 * Holds what the service and its operator commands share of the command line: the usage text, the
 * table of accepted options and the two helpers that choose the storage. Parsed options come in as
 * server::ProgramOptions, and the helpers turn them into a database URL or a data folder, throwing
 * std::runtime_error with a message that names the option when it is missing or of the wrong kind.
 * An empty URL means that no database was asked for.
 */
#include "backend/BackendOptions.h"

#include <stdexcept>

namespace talvine::backend {

namespace fs = std::filesystem;

// A raw string, so quotes and line breaks are printed just as they stand here; a closing
// parenthesis directly followed by a double quote would end it early. A const at namespace scope
// is private to its file by default, and it is the extern declaration in the header that lets
// other files use this one.
const char* const kBackendUsage = R"(Usage:
  talvine-backend --listen HOST:PORT --data DIR --api-key-file FILE [--config FILE]
                  [--database postgresql://...] [--sms-outbox FILE] [--internal-secret-file FILE]
                  [--log-level LEVEL] [--log-format text|json] [--skip-integrity-check]
                  [--metrics-listen HOST:PORT] [--console-listen HOST:PORT]
      Runs the service. Logs "listening on HOST:PORT" when ready (port 0 picks a free port).
      --listen HOST:PORT          address to accept on (loopback unless behind a proxy)
      --data DIR                  data folder: the SQLite file talvine.db and the live configuration
                                  (with --database: this replica's secrets and its copy of the
                                  configuration, which lives in the database)
      --database URL              a PostgreSQL database (postgresql://USER@HOST:PORT/NAME, any libpq
                                  URL) instead of the SQLite file: several replicas may share it
      --api-key-file FILE         file holding the API key that every app request must carry
      --config FILE               JSON configuration laid over the built-in defaults
      --sms-outbox FILE           where text messages go when no gateway is configured
                                  (default DIR/sms-outbox.jsonl, one JSON object per line)
      --internal-secret-file FILE shared secret of the arena's internal API (off without it)
      --log-level LEVEL           debug, info (default), warn or error
      --log-format text|json      plain lines (default) or one JSON object a line; either way a line
                                  logged for a request carries its id (the caller's X-Request-Id, or a
                                  new one the reply's X-Request-Id tells)
      --skip-integrity-check      start without SQLite's quick check of the database (for very large files)
      --metrics-listen HOST:PORT  serves /metrics (Prometheus's text format) there, an internal address
                                  apart from --listen; logs "metrics on HOST:PORT" (port 0 picks one)
      --console-listen HOST:PORT  serves the operator console at /console/ there, an internal address
                                  apart from --listen; logs "console on HOST:PORT" (port 0 picks one)

  talvine-backend config --data DIR get KEY
  talvine-backend config --data DIR set KEY VALUE
  talvine-backend config --data DIR history
      Reads or changes the configuration (KEY is a dotted path such as game_constrains.game_running);
      a running service picks a change up without a restart. With --database URL the change is made in
      the database and every replica has it within about a second (--data DIR optional, for the base
      configuration file that replica was started with). Every change is kept with who made it and
      when; history lists them, newest first.

  talvine-backend withdrawal (--data DIR | --database URL) list [pending|paid|failed]
  talvine-backend withdrawal (--data DIR | --database URL) paid ID
  talvine-backend withdrawal (--data DIR | --database URL) failed ID
      Lists withdrawals, or marks a pending one paid (money sent) or failed (coins returned).

  talvine-backend ledger (--data DIR | --database URL)
      Checks that the ledger entries add up to the balances.

  talvine-backend reports (--data DIR | --database URL) [--status open|resolved] [--resolve ID]
      Lists the players' reports of other players (one JSON object a line, oldest first), or marks an
      open one resolved.

  talvine-backend operator --data DIR [--database URL] add NAME
  talvine-backend operator (--data DIR | --database URL) list
  talvine-backend operator (--data DIR | --database URL) remove NAME
      Operators of the console (docs/console.md). add reads the password from standard input and
      prints the one-time-code secret once, in base32 and as an otpauth:// address for an
      authenticator app; the secret is kept sealed under DIR/console.key.

  talvine-backend --help
)";

// One table serves every command, so an option being listed here does not mean that each command
// uses it: "status" and "resolve" belong to reports alone. A new option needs an entry here as
// well as in the usage text.
const server::ProgramOptions::Known& backendOptions() {
    // The first list holds the options that are followed by a value, the second the bare switches.
    // The table is built on the first call and then shared, so the returned reference stays valid.
    static const server::ProgramOptions::Known known{{"listen", "data", "api-key-file", "config", "database",
                                                      "sms-outbox", "internal-secret-file", "log-level", "status",
                                                      "resolve", "metrics-listen", "log-format", "console-listen"},
                                                     {"skip-integrity-check"}};
    return known;
}

// Only the scheme is checked here, in either of the two spellings libpq takes; a wrong host or
// database name does not show until a connection is tried.
std::string databaseUrl(const server::ProgramOptions& options) {
    std::string url = options.valueOr("database", "");
    if (options.has("database") && !url.starts_with("postgresql://") && !url.starts_with("postgres://"))
        throw std::runtime_error("--database takes a PostgreSQL URL (postgresql://...)");
    return url;
}

// Has a side effect: asking for the folder creates it when it is missing. A folder that already
// exists keeps the permissions it has.
fs::path dataDirectory(const server::ProgramOptions& options) {
    auto dir = options.value("data");
    if (!dir) throw std::runtime_error("--data DIR is required");
    fs::path d = *dir;
    // The folder holds the accounts and the secrets: readable by the owner only when made here.
    if (!fs::exists(d)) {
        // Missing parent folders are made too, but the permissions below are set on the last
        // folder only.
        fs::create_directories(d);
        // replace sets exactly these bits instead of adding to them, so a folder made as 0755 ends
        // as 0700.
        fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
    }
    return d;
}

} // namespace talvine::backend
