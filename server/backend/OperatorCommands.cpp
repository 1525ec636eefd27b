#include "backend/OperatorCommands.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "backend/BackendOptions.h"
#include "backend/DataFolder.h"
#include "backend/Defaults.h"
#include "backend/PostgresStore.h"
#include "backend/SqliteStore.h"
#include "common/ConfigStore.h"
#include "common/ServerClock.h"
#include "common/TextFile.h"

namespace talvine::backend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A folder of this process's own for a copy of the configuration, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "talvine-config-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::unique_ptr<Store> openStore(const server::ProgramOptions& options) {
    if (std::string url = databaseUrl(options); !url.empty()) return std::make_unique<PostgresStore>(url, 1);
    return std::make_unique<SqliteStore>((dataDirectory(options) / "talvine.db").string(), 1);
}

// The operator's names of the withdrawal states.
constexpr std::pair<WithdrawalStatus, const char*> kWithdrawalNames[] = {
    {WithdrawalStatus::Pending, "pending"}, {WithdrawalStatus::Paid, "paid"}, {WithdrawalStatus::Failed, "failed"}};

const char* nameOf(WithdrawalStatus s) {
    for (const auto& [status, name] : kWithdrawalNames)
        if (status == s) return name;
    return "failed";
}

std::optional<WithdrawalStatus> withdrawalStatusNamed(const std::string& text) {
    for (const auto& [status, name] : kWithdrawalNames)
        if (text == name) return status;
    return std::nullopt;
}

int usage() {
    std::cerr << kBackendUsage;
    return 2;
}

} // namespace

// The configuration as a running service sees it: with a database, its overrides come from there.
int configCommand(const server::ProgramOptions& options) {
    std::string url = databaseUrl(options);
    std::unique_ptr<PostgresStore> store;
    std::optional<ScratchDir> scratch;
    fs::path overrides;
    std::string base;
    if (url.empty()) {
        fs::path dir = dataDirectory(options);
        overrides = dir / "config.json";
        base = baseConfigFile(dir);
    } else {
        store = std::make_unique<PostgresStore>(url, 1);
        scratch.emplace();
        overrides = scratch->path() / "config.json";
        if (options.has("data")) base = baseConfigFile(dataDirectory(options));
    }
    const auto& p = options.positional();
    if (p.size() == 2 && p[0] == "get") {
        if (store) server::replaceTextFile(overrides.string(), store->configOverrides().body);
        server::ConfigStore cfg(defaultConfig(), base, overrides.string());
        json eff = cfg.effective();
        const json* v = server::ConfigStore::find(eff, p[1]);
        if (!v) {
            std::cerr << "no such key: " << p[1] << "\n";
            return 1;
        }
        std::cout << (v->is_string() ? v->get<std::string>() : v->dump(2)) << "\n";
        return 0;
    }
    if (p.size() == 3 && p[0] == "set") {
        if (!store) {
            server::ConfigStore(defaultConfig(), base, overrides.string()).set(p[1], p[2]);
            return 0;
        }
        // Read, changed and written back under the row's lock, so two changes at once both stay.
        store->changeConfigOverrides([&](const std::string& current) {
            server::replaceTextFile(overrides.string(), current);
            server::ConfigStore(defaultConfig(), base, overrides.string()).set(p[1], p[2]);
            return server::readTextFile(overrides.string()).value_or("");
        });
        return 0;
    }
    return usage();
}

int withdrawalCommand(const server::ProgramOptions& options) {
    auto store = openStore(options);
    const auto& p = options.positional();
    if (!p.empty() && p[0] == "list" && p.size() <= 2) {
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
                         {"status", nameOf(w.status)},
                         {"date", server::formatUtc(w.createdAt)}};
            std::cout << line.dump() << "\n";
        }
        return 0;
    }
    if (p.size() == 2 && (p[0] == "paid" || p[0] == "failed")) {
        std::int64_t id = 0;
        try {
            id = std::stoll(p[1]);
        } catch (...) {
            throw std::runtime_error("ID must be a number");
        }
        auto r = store->settleWithdrawal(id, p[0] == "paid", server::SystemClock().now());
        if (r == WithdrawalChange::NotFound) {
            std::cerr << "no withdrawal " << id << "\n";
            return 1;
        }
        if (r == WithdrawalChange::NotPending) {
            std::cerr << "withdrawal " << id << " is not pending\n";
            return 1;
        }
        std::cout << "withdrawal " << id << " marked " << p[0] << "\n";
        return 0;
    }
    return usage();
}

int ledgerCommand(const server::ProgramOptions& options) {
    auto store = openStore(options);
    auto t = store->ledgerTotals();
    std::cout << "entries " << t.entries << ", balances " << t.balances << ", users out of balance "
              << t.mismatchedUsers << "\n";
    return (t.entries == t.balances && t.mismatchedUsers == 0) ? 0 : 1;
}

int reportsCommand(const server::ProgramOptions& options) {
    if (!options.positional().empty()) return usage();
    auto store = openStore(options);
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
    if (!status.empty() && status != "open" && status != "resolved")
        throw std::runtime_error("--status takes open or resolved");
    for (const auto& r : store->reports(status)) {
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

} // namespace talvine::backend
