/*
 * Carries out the operator's commands from the command line: configuration, withdrawals, the
 * ledger check, player reports and console operators. Each function picks its action from the
 * positional arguments or options, opens the store through openStore where it needs one, and
 * prints results to standard output, with listings as one JSON object per line. The return value
 * is the exit code: 0 for done, 1 for a request that could not be met, 2 for a wrong command line.
 * Arguments with a bad value throw a runtime_error to the caller instead.
 */
#include "backend/OperatorCommands.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/BackendOptions.h"
#include "backend/ConfigChanges.h"
#include "backend/DataFolder.h"
#include "backend/Defaults.h"
#include "backend/OperatorRules.h"
#include "backend/PasswordHasher.h"
#include "backend/PostgresStore.h"
#include "backend/ServiceSettings.h"
#include "backend/SqliteStore.h"
#include "backend/Totp.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/ServerClock.h"
#include "common/TextFile.h"

namespace talvine::backend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A database URL wins over the data folder; without one the store is the SQLite file talvine.db in
// that folder.
std::unique_ptr<Store> openStore(const server::ProgramOptions& options) {
    if (std::string url = databaseUrl(options); !url.empty()) return std::make_unique<PostgresStore>(url, 1);
    return std::make_unique<SqliteStore>((dataDirectory(options) / "talvine.db").string(), 1);
}

// The text goes to standard error, so a script that reads a command's output does not take it for
// a result.
int usage() {
    std::cerr << kBackendUsage;
    return 2;
}

} // namespace

// The configuration as a running service sees it: with a database, its overrides come from there.
int configCommand(const server::ProgramOptions& options) {
    // With a database, overridesFile stays empty, and a base file is named just when the data
    // option is given. Without one, both files come from the data folder.
    std::string url = databaseUrl(options);
    ConfigLayers layers;
    if (url.empty()) {
        fs::path dir = dataDirectory(options);
        layers = {baseConfigFile(dir), (dir / "config.json").string()};
    } else if (options.has("data")) {
        layers.baseFile = baseConfigFile(dataDirectory(options));
    }
    const auto& p = options.positional();
    if (p.size() == 2 && p[0] == "get") {
        json eff;
        if (url.empty()) {
            eff = server::ConfigStore(defaultConfig(), layers.baseFile, layers.overridesFile).effective();
        } else {
            PostgresStore store(url, 1);
            eff = effectiveConfig(store, layers);
        }
        // The lookup is in the merged configuration, so a key that is set nowhere but in the
        // defaults is found too.
        const json* v = server::ConfigStore::find(eff, p[1]);
        if (!v) {
            std::cerr << "no such key: " << p[1] << "\n";
            return 1;
        }
        // A string is printed without JSON quotes, ready for use in a shell; other values are
        // printed as indented JSON.
        std::cout << (v->is_string() ? v->get<std::string>() : v->dump(2)) << "\n";
        return 0;
    }
    if (p.size() == 3 && p[0] == "set") {
        auto store = openStore(options);
        changeConfig(*store, layers, p[1], p[2], "command line", server::SystemClock().now());
        return 0;
    }
    if (p.size() == 1 && p[0] == "history") {
        auto store = openStore(options);
        for (const auto& c : store->configChanges({0, 1000})) {
            json line = {{"key", c.key},
                         {"before", c.before},
                         {"after", c.after},
                         {"by", c.by},
                         {"date", server::formatUtc(c.at)}};
            // dump throws on text that is not valid UTF-8 unless told to replace the bad bytes;
            // with replace, one such entry does not cut the history short. The indent of -1 keeps
            // each entry on one line.
            std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
        }
        return 0;
    }
    return usage();
}

int withdrawalCommand(const server::ProgramOptions& options) {
    auto store = openStore(options);
    const auto& p = options.positional();
    if (!p.empty() && p[0] == "list" && p.size() <= 2) {
        // Stays empty when no status is named. A name that is not known throws below, so a typing
        // mistake is not taken for a list without a filter.
        std::optional<WithdrawalStatus> status;
        if (p.size() == 2) {
            status = withdrawalStatusNamed(p[1]);
            if (!status) throw std::runtime_error("list takes pending, paid or failed");
        }
        for (const auto& w : store->withdrawals(status)) {
            json line = {{"id", w.id},
                         {"user_id", w.userId},
                         {"amount", w.amount},
                         {"mobile", w.mobile},
                         {"transfer_type", w.transferType},
                         {"status", withdrawalStateName(w.status)},
                         {"date", server::formatUtc(w.createdAt)}};
            std::cout << line.dump() << "\n";
        }
        return 0;
    }
    if (p.size() == 2 && (p[0] == "paid" || p[0] == "failed")) {
        std::int64_t id = 0;
        try {
            // stoll throws one exception for text such as "abc" and another for a number beyond 64
            // bits; the catch turns both into one message.
            id = std::stoll(p[1]);
        } catch (...) {
            throw std::runtime_error("ID must be a number");
        }
        const auto outcome = settleWithdrawalAs(*store, id, p[0] == "paid", server::SystemClock().now());
        (outcome.done ? std::cout : std::cerr) << outcome.message << "\n";
        // A refused settlement puts its message on standard error and gives 1, so a script can
        // tell it from one that went through.
        return outcome.done ? 0 : 1;
    }
    return usage();
}

int ledgerCommand(const server::ProgramOptions& options) {
    auto store = openStore(options);
    const auto outcome = checkLedger(*store);
    std::cout << outcome.message << "\n";
    // The message goes to standard output either way; the exit code is what tells a scheduled
    // check that the ledger did not pass.
    return outcome.done ? 0 : 1;
}

int reportsCommand(const server::ProgramOptions& options) {
    // Reports take options only, so a stray word is turned away before the store is opened.
    if (!options.positional().empty()) return usage();
    auto store = openStore(options);
    // Resolving comes first and returns: when both options are given, status is not looked at.
    if (auto resolve = options.value("resolve")) {
        std::int64_t id = 0;
        try {
            id = std::stoll(*resolve);
        } catch (...) {
            throw std::runtime_error("ID must be a number");
        }
        if (!store->resolveReport(id, server::SystemClock().now())) {
            std::cerr << "no open report " << id << "\n";
            return 1;
        }
        std::cout << "report " << id << " resolved\n";
        return 0;
    }
    const std::string status = options.valueOr("status", "");
    // An empty status is allowed and passed on as it is; a misspelt one stops here with a message
    // instead of reaching the store.
    if (!status.empty() && status != "open" && status != "resolved")
        throw std::runtime_error("--status takes open or resolved");
    for (const auto& r : store->reports(status)) {
        // Parsing with exceptions off gives a discarded value for broken text. It is shown as an
        // empty array, so a report with an unreadable chat is still listed.
        json chat = json::parse(r.chat, nullptr, false);
        json line = {{"id", r.id},
                     {"reporter", r.reporterId},
                     {"reported", r.reportedId},
                     {"room_id", r.roomId},
                     {"reason", r.reason},
                     {"status", r.status},
                     {"date", server::formatUtc(r.createdAt)},
                     {"chat", chat.is_discarded() ? json::array() : chat}};
        std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    }
    return 0;
}

// Operators of the console: the password is read from standard input (one line), hashed like the
// players'; the one-time-code secret is shown once and kept sealed under the data folder's console key.
int operatorCommand(const server::ProgramOptions& options) {
    const auto& p = options.positional();
    auto store = openStore(options);
    if (p.size() == 1 && p[0] == "list") {
        // Prints the name and the date alone; the password hash and the sealed secret stay out of
        // the listing.
        for (const auto& o : store->operators())
            std::cout << json{{"name", o.name}, {"created", server::formatUtc(o.createdAt)}}.dump() << "\n";
        return 0;
    }
    if (p.size() == 2 && p[0] == "remove") {
        if (!store->removeOperator(p[1])) {
            std::cerr << "no operator " << p[1] << "\n";
            return 1;
        }
        std::cout << "operator " << p[1] << " removed\n";
        return 0;
    }
    if (p.size() == 2 && p[0] == "add") {
        const std::string& name = p[1];
        // The name is checked before standard input is read, so a bad one fails without waiting
        // for a password.
        if (!goodOperatorName(name)) throw std::runtime_error("NAME must be 1 to 64 of a-z A-Z 0-9 . _ -");
        const fs::path dir = dataDirectory(options);
        std::string password;
        std::getline(std::cin, password);
        // getline takes off the newline but not the carriage return of a Windows line ending,
        // which would otherwise be hashed as part of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        // Empty input ends here too, since a getline that reads nothing leaves the string empty.
        if (password.size() < 12)
            throw std::runtime_error("the password (on standard input) needs 12 characters at least");
        ConfigLayers layers{baseConfigFile(dir), (dir / "config.json").string()};
        const auto hashing = PasswordHashSettings::from(effectiveConfig(*store, layers));
        // The answer is the reason for refusing the hashing settings, empty when there is none.
        // Checking first means no operator is stored with a hash made under refused settings.
        if (auto weak = weakPasswordHashing(hashing); !weak.empty()) throw std::runtime_error(weak);
        // The setting is in KiB and the hash takes bytes: 65536 becomes 67108864.
        const std::string hash = server::crypto::hashPassword(password, static_cast<unsigned long long>(hashing.ops),
                                                              static_cast<std::size_t>(hashing.memKib) * 1024);
        const std::string secret = server::crypto::randomBytes(totp::kSecretBytes);
        // The store gets the sealed form, and opening it takes the same key from the data folder:
        // if that key is lost or replaced, the stored secret can no longer be read.
        const std::string sealed = server::crypto::seal(dataSecret(dir, kConsoleKeyFile), secret);
        // The secret is printed after the store has accepted the name, so a name already taken
        // shows no secret that belongs to nobody.
        if (!store->addOperator(name, hash, sealed, server::SystemClock().now())) {
            std::cerr << "an operator " << name << " exists already\n";
            return 1;
        }
        // Shown once: the operator adds it to an authenticator app now.
        std::cout << "operator " << name << " added\n"
                  << "one-time code secret: " << totp::base32Encode(secret) << "\n"
                  << totp::provisioningUri("Talvine console", name, secret) << "\n";
        return 0;
    }
    return usage();
}

} // namespace talvine::backend
