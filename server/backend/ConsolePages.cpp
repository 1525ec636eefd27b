// The console's pages (Console.h): each reads the store and writes plain HTML, every value escaped.
#include <nlohmann/json.hpp>

#include "backend/Console.h"
#include "backend/OperatorRules.h"
#include "backend/Replies.h"
#include "backend/ServiceSettings.h"
#include "backend/Store.h"
#include "backend/Values.h"
#include "common/ConfigStore.h"
#include "common/Form.h"
#include "common/ServerClock.h"

namespace talvine::backend {

using nlohmann::json;
using server::Form;

namespace {

constexpr std::size_t kMaxReason = 500;
// The search field has the same limit as its maxlength, but a request need not come from that
// form, so player() checks the length again.
constexpr std::size_t kMaxQuery = 100;

std::string esc(const std::string& text) {
    return escapeHtml(text);
}

// Escapes its text, so it is the way to put a plain value into a row. Links and forms need a td
// written by hand, or their markup would show as text.
std::string cell(const std::string& text) {
    return "<td>" + esc(text) + "</td>";
}

// A table: the header's names, then rows of cells already made (cell(), or HTML of the page's own).
std::string table(const std::string& id, std::initializer_list<const char*> head, const std::vector<std::string>& rows,
                  const char* empty) {
    // The id moves to the paragraph when there are no rows, so the page has an element of that id
    // either way. Only the text for the empty case is escaped here; head names and rows go in as
    // they are.
    if (rows.empty()) return "<p id=\"" + id + "\">" + esc(empty) + "</p>";
    std::string out = "<table id=\"" + id + "\"><tr>";
    for (const char* h : head) out += std::string("<th>") + h + "</th>";
    out += "</tr>";
    for (const auto& r : rows) out += "<tr>" + r + "</tr>";
    return out + "</table>";
}

// A time of 0 stands for none and gives an empty cell instead of a date in 1970.
std::string date(std::int64_t at) {
    return at ? server::formatUtc(at) : "";
}

// The page number asked for (0 for the first; nonsense reads as the first).
int pageOf(const Form& query) {
    auto n = wholeNumber(query.value("page"));
    // The upper bound keeps page * per well inside an int: with 50 rows a page the greatest offset
    // is 99999 * 50 = 4999950.
    return n && *n >= 0 && *n < 100000 ? static_cast<int>(*n) : 0;
}

// Links to the pages before and after; more: the page read one row past its end.
std::string pager(const std::string& path, const std::string& extra, int page, bool more) {
    // Pages count from 0 in the address, so the second page links back to page=0 and on to page=2.
    // The extra text goes into the href unescaped and must begin with its own &amp;, as in
    // &amp;state=paid.
    std::string out = "<p class=\"pager\">";
    if (page > 0)
        out += "<a id=\"previous\" href=\"" + path + "?page=" + std::to_string(page - 1) + extra + "\">Previous</a>";
    if (more) out += "<a id=\"next\" href=\"" + path + "?page=" + std::to_string(page + 1) + extra + "\">Next</a>";
    return out + "</p>";
}

// Reads one row past the page's end, to tell whether there is a next one; drops it.
template <typename T> bool trimmed(std::vector<T>& rows, int perPage) {
    // With 20 rows a page the callers ask for 21. If 21 come, the last is dropped and the answer
    // is true; if 20 or fewer come, all stay and the answer is false, so a last page that is just
    // full offers no link to an empty one.
    if (static_cast<int>(rows.size()) <= perPage) return false;
    rows.resize(static_cast<std::size_t>(perPage));
    return true;
}

std::string money(std::int64_t coins) {
    return std::to_string(coins);
}

} // namespace

// Read from the current snapshot at each call, so a new page size counts from the next page shown.
// Callers keep the result in a local, because the offset, the limit and the trimming of one page
// must use the same number.
int Console::rows() {
    return ConsoleSettings::from(*config_.snapshot().root).pageRows;
}

// Every post form on these pages has to contain this field, since handle() refuses a post whose
// token does not match the session.
std::string Console::tokenField(const Signed& who) const {
    return "<input type=\"hidden\" name=\"token\" value=\"" + esc(token(who)) + "\">";
}

Console::Page Console::withdrawals(const Signed& who, const Form& query) {
    std::string stateName = query.value("state");
    if (stateName.empty()) stateName = "pending";
    auto state = withdrawalStatusNamed(stateName);
    // The name "all" is no status, so state stays empty for it and the store is asked without one.
    // Any other unknown name becomes pending in both variables, so that the heading and the
    // pager's links agree with the rows shown.
    if (!state && stateName != "all") stateName = "pending", state = WithdrawalStatus::Pending;
    const int page = pageOf(query), per = rows();
    // Offset, then limit: page 2 with 20 rows a page asks for 21 rows from offset 40.
    auto list = store_.withdrawalsPage(state, {page * per, per + 1});
    const bool more = trimmed(list, per);
    std::vector<std::string> lines;
    for (const auto& w : list) {
        std::string actions;
        // Only a pending withdrawal gets buttons. Each button is a form of its own, so a click
        // sends one id with one action, and the element ids, such as paid-17 and failed-17, stay
        // distinct across the rows.
        if (w.status == WithdrawalStatus::Pending)
            for (const char* act : {"paid", "failed"})
                actions += "<form method=\"post\" action=\"/console/withdrawals\" class=\"inline\">" + tokenField(who) +
                           "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(w.id) +
                           "\"><input type=\"hidden\" name=\"action\" value=\"" + act + "\"><button id=\"" + act + "-" +
                           std::to_string(w.id) + "\" type=\"submit\">Mark " + act + "</button></form>";
        lines.push_back(cell(std::to_string(w.id)) + "<td><a href=\"/console/player?q=" + std::to_string(w.userId) +
                        "\">" + std::to_string(w.userId) + "</a></td>" + cell(money(w.amount)) + cell(w.mobile) +
                        cell(std::to_string(w.transferType)) + cell(withdrawalStateName(w.status)) +
                        cell(date(w.createdAt)) + "<td>" + actions + "</td>");
    }
    std::string filter = "<p>";
    for (const char* s : {"pending", "paid", "failed", "all"})
        filter += std::string("<a href=\"/console/withdrawals?state=") + s + "\">" + s + "</a> ";
    filter += "</p>";
    return {"Withdrawals (" + stateName + ")",
            filter +
                table("withdrawals", {"Id", "Player", "Coins", "Number", "Transfer", "State", "Asked", ""}, lines,
                      "No withdrawals.") +
                pager("/console/withdrawals", "&amp;state=" + esc(stateName), page, more)};
}

Console::Page Console::markWithdrawal(const Signed& who, const Form& form) {
    const std::string act = form.value("action");
    const auto id = wholeNumber(form.value("id"));
    // Left empty on purpose: withdrawals() reads an empty query as the first page of the pending
    // ones, and that is the list shown after every outcome here.
    Form pending;
    // An unreadable id or an unknown action ends here, before the store is asked to settle
    // anything and without an audit entry. The test also lets the lines below dereference id and
    // build the audit action from act.
    if (!id || (act != "paid" && act != "failed")) {
        Page p = withdrawals(who, pending);
        p.message = "Choose a withdrawal and mark it paid or failed.";
        p.error = true;
        p.status = 400;
        return p;
    }
    // settleWithdrawalAs decides whether the withdrawal may be marked. The attempt is audited
    // either way: an empty detail means it was done, otherwise the detail holds the refusal.
    const auto outcome = settleWithdrawalAs(store_, *id, act == "paid", clock_.now());
    audit(who.operatorName, "withdrawal_" + act, "withdrawal " + std::to_string(*id),
          outcome.done ? "" : outcome.message);
    // Read again only after the settlement, so the rows show the state it left behind.
    Page p = withdrawals(who, pending);
    p.message = outcome.message;
    p.error = !outcome.done;
    if (!outcome.done) p.status = 409;
    return p;
}

// Serves three views: an empty search gives the field alone, exactly one match gives the profile,
// and none or several give a list. Other pages link here with a player's id as the search text, so
// they reach the profile as long as nobody else matches that id.
Console::Page Console::player(const Signed& who, const Form& query) {
    const std::string q = trim(query.value("q"));
    std::string search = "<form method=\"get\" action=\"/console/player\"><label>Id, number or name "
                         "<input id=\"q\" name=\"q\" maxlength=\"100\" value=\"" +
                         esc(q) + "\"></label><button id=\"find\" type=\"submit\">Find</button></form>";
    if (q.empty()) return {"Players", search};
    if (q.size() > kMaxQuery) return {"Players", search, "The search is too long.", true, 400};
    // One more than the 20 shown, as with the paged lists, but the surplus row only leads to the
    // hint to search closer; this list has no further pages.
    auto found = store_.findPlayers(q, 21);
    if (found.size() != 1) {
        std::vector<std::string> lines;
        const bool more = trimmed(found, 20);
        lines.reserve(found.size());
        for (const auto& u : found)
            lines.push_back("<td><a href=\"/console/player?q=" + std::to_string(u.id) + "\">" + std::to_string(u.id) +
                            "</a></td>" + cell(u.name) + cell(u.mobile) + cell(u.email));
        return {"Players", search + table("players", {"Id", "Name", "Number", "Email"}, lines, "No player matches.") +
                               (more ? "<p>More players match: search closer.</p>" : "")};
    }
    const UserRecord& u = found.front();
    // Each history list on the profile is cut at one page of rows and has no links to older ones.
    const int per = rows();
    const std::string uid = std::to_string(u.id);
    std::string out = search + "<table id=\"profile\">" + "<tr><th>Id</th><td id=\"player-id\">" + uid +
                      "</td></tr><tr><th>Name</th>" + cell(u.name) + "</tr><tr><th>Number</th>" + cell(u.mobile) +
                      "</tr><tr><th>Email</th>" + cell(u.email) + "</tr><tr><th>Winnings (withdrawable)</th>" +
                      "<td id=\"coin\">" + money(u.coin) + "</td></tr><tr><th>Deposit</th><td id=\"deposit-coin\">" +
                      money(u.depositCoin) + "</td></tr>";
    // An empty result means the player is not blocked. It decides both the state shown here and
    // which of the two forms follows.
    const auto block = store_.blockOf(u.id);
    out += "<tr><th>State</th><td id=\"player-state\">" +
           (block ? esc("blocked since " + date(block->at) + " by " + block->operatorName + ": " + block->reason)
                  : std::string("active")) +
           "</td></tr></table>";
    out += "<form method=\"post\" action=\"/console/player\">" + tokenField(who) +
           "<input type=\"hidden\" name=\"id\" value=\"" + uid + "\">";
    // Only the form that fits the current state is offered. A page left open may still send the
    // other action; blockPlayer() then finds no change and answers 409.
    if (block)
        out += "<input type=\"hidden\" name=\"action\" value=\"unblock\"><label>Reason <input id=\"reason\" "
               "name=\"reason\" maxlength=\"500\" required></label><button id=\"unblock\" type=\"submit\">Unblock"
               "</button></form>";
    else
        out += "<input type=\"hidden\" name=\"action\" value=\"block\"><label>Reason <input id=\"reason\" "
               "name=\"reason\" maxlength=\"500\" required></label><button id=\"block\" type=\"submit\">Block"
               "</button></form>";

    std::vector<std::string> lines;
    for (const auto& e : store_.ledgerOf(u.id, {0, per}))
        lines.push_back(cell(std::to_string(e.id)) + cell(e.account) + cell(std::to_string(e.delta)) + cell(e.kind) +
                        cell(e.ref) + cell(date(e.at)));
    out += "<h2>Ledger, newest first</h2>" +
           table("ledger", {"Entry", "Account", "Change", "Kind", "Reference", "Date"}, lines, "No ledger entries.");
    // The same vector serves all the tables of the profile, so it is cleared before each refill;
    // otherwise the ledger's rows would turn up again among the games.
    lines.clear();
    for (const auto& g : store_.gamesOf(u.id, per)) {
        std::string players;
        for (const auto& p : g.players) players += (players.empty() ? "" : ", ") + p.name;
        // A status other than "won" is shown as it is. "won" only says that somebody won, so the
        // winner's id decides: a game won by player 7 reads "won" on the page of player 7 and
        // "lost" on that of player 9.
        const std::string result = g.status != "won" ? g.status : g.winnerId == u.id ? "won" : "lost";
        lines.push_back(cell(g.gameId) + cell(g.roomId) + cell(money(g.stake)) + cell(result) + cell(players) +
                        cell(date(g.date)));
    }
    out += "<h2>Games</h2>" +
           table("games", {"Game", "Room", "Stake", "Result", "Players", "Date"}, lines, "No finished games.");
    lines.clear();
    // An order neither paid nor open is shown as closed, followed by what closed it.
    for (const auto& p : store_.payments(u.id, per))
        lines.push_back(cell(p.orderId) + cell(money(p.coin)) +
                        cell(p.status == OrderStatus::Paid   ? "paid"
                             : p.status == OrderStatus::Open ? "open"
                                                             : "closed " + p.closedBy) +
                        cell(date(p.date)));
    out += "<h2>Payments</h2>" + table("payments", {"Order", "Coins", "State", "Date"}, lines, "No payments.");
    lines.clear();
    for (const auto& w : store_.withdrawalsOf(u.id, per))
        lines.push_back(cell(std::to_string(w.id)) + cell(money(w.amount)) + cell(w.mobile) +
                        cell(withdrawalStateName(w.status)) + cell(date(w.createdAt)));
    out += "<h2>Withdrawals</h2>" +
           table("player-withdrawals", {"Id", "Coins", "Number", "State", "Date"}, lines, "No withdrawals.");
    lines.clear();
    // Covers both directions, and the id column names the other side. If player 7 reported player
    // 9, the page of 7 says "made" with 9, and the page of 9 says "about this player" with 7.
    for (const auto& r : store_.reportsInvolving(u.id, per))
        lines.push_back(cell(std::to_string(r.id)) + cell(r.reporterId == u.id ? "made" : "about this player") +
                        cell(std::to_string(r.reporterId == u.id ? r.reportedId : r.reporterId)) + cell(r.reason) +
                        cell(r.status) + cell(date(r.createdAt)));
    out += "<h2>Reports</h2>" +
           table("player-reports", {"Id", "", "Other player", "Reason", "State", "Date"}, lines, "No reports.");
    return {"Player " + u.name, out};
}

// Blocks or unblocks one player and shows the profile again. Malformed input is refused with 400
// before the store is changed; a request that changes nothing gets 409 but is audited all the
// same.
Console::Page Console::blockPlayer(const Signed& who, const Form& form) {
    const auto id = wholeNumber(form.value("id"));
    const std::string act = form.value("action");
    const std::string reason = trim(form.value("reason"));
    Form query;
    // With the id as the search text, player() comes back to the same profile. Without a readable
    // id the query stays empty and the search field is shown alone.
    if (id) query.add("q", std::to_string(*id));
    auto refused = [&](const std::string& why) {
        Page p = player(who, query);
        p.message = why;
        p.error = true;
        p.status = 400;
        return p;
    };
    if (!id || (act != "block" && act != "unblock")) return refused("Choose a player to block or unblock.");
    // A reason is required for unblocking as well as for blocking, and is measured after trimming,
    // so one made of blanks counts as empty.
    if (reason.empty() || reason.size() > kMaxReason) return refused("Give a reason of 1 to 500 characters.");
    // Left empty, it tells setBlock to lift the block. The reason for unblocking is then not
    // passed to setBlock and goes into the audit entry alone.
    std::optional<PlayerBlock> block;
    if (act == "block") block = PlayerBlock{reason, who.operatorName, clock_.now()};
    // False covers two cases, a player already in that state and an id not known, which is why the
    // messages below name both.
    const bool done = store_.setBlock(*id, block);
    audit(who.operatorName, act, "player " + std::to_string(*id), reason + (done ? "" : " (no change)"));
    // Built after setBlock, so the profile shows the new state and offers the opposite action.
    Page p = player(who, query);
    p.message = done ? (act == "block" ? "The player is blocked: logged out everywhere, refused at login and at "
                                         "every table."
                                       : "The player is unblocked.")
                     : (act == "block" ? "The player is blocked already, or not known."
                                       : "The player is not blocked, or not known.");
    p.error = !done;
    if (!done) p.status = 409;
    return p;
}

Console::Page Console::ledger() {
    // The verdict and its message come from checkLedger; the totals are fetched separately and
    // only displayed. An imbalance sets the error flag but leaves the status at 200, because the
    // check itself was carried out.
    const auto outcome = checkLedger(store_);
    const auto t = store_.ledgerTotals();
    std::string out = "<table id=\"ledger-totals\"><tr><th>Sum of all entries</th><td id=\"entries\">" +
                      std::to_string(t.entries) + "</td></tr><tr><th>Sum of all balances</th><td id=\"balances\">" +
                      std::to_string(t.balances) +
                      "</td></tr><tr><th>Players out of balance</th><td id=\"mismatched\">" +
                      std::to_string(t.mismatchedUsers) + "</td></tr></table>";
    return {"Ledger check", out,
            outcome.done ? "The ledger balances." : "The ledger does not balance: " + outcome.message, !outcome.done};
}

Console::Page Console::games(const Form& query) {
    const int page = pageOf(query), per = rows();
    auto list = store_.runningGames({page * per, per + 1});
    const bool more = trimmed(list, per);
    std::vector<std::string> lines;
    for (const auto& g : list) {
        // The names are escaped one at a time while they are joined, so the finished text goes
        // into a td by hand. cell() would escape it a second time, and a name with & would show as
        // &amp; on the page.
        std::string players;
        for (const auto& p : g.players)
            players += (players.empty() ? "" : ", ") + esc(p.name) + " (" + std::to_string(p.userId) + ")";
        lines.push_back(cell(g.roomId) + cell(g.gameId) + cell(money(g.stake)) + "<td>" + players + "</td>" +
                        cell(date(g.date)));
    }
    return {"Live rooms and games",
            "<p>Games started and not yet settled, as this backend recorded them.</p>" +
                table("running-games", {"Room", "Game", "Stake", "Players", "Started"}, lines, "No game is running.") +
                pager("/console/games", "", page, more)};
}

// Shows three things: the form for a change, one page of the history and the whole configuration
// in effect. changeConfiguration() calls it for its answer too, so a refused change still gives
// the full page.
Console::Page Console::configuration(const Signed& who, const Form& query) {
    const int page = pageOf(query), per = rows();
    const json effective = effectiveConfig(store_, layers_); // with PostgreSQL: the database's, which replicas follow
    std::string out = "<form method=\"post\" action=\"/console/config\">" + tokenField(who) +
                      "<label>Key (dotted path) <input id=\"key\" name=\"key\" maxlength=\"200\" required></label>"
                      "<label>Value <input id=\"value\" name=\"value\" maxlength=\"4000\" required></label>"
                      "<button id=\"change\" type=\"submit\">Change</button></form>";
    auto changes = store_.configChanges({page * per, per + 1});
    const bool more = trimmed(changes, per);
    std::vector<std::string> lines;
    lines.reserve(changes.size());
    for (const auto& c : changes)
        lines.push_back(cell(date(c.at)) + cell(c.by) + cell(c.key) + cell(c.before) + cell(c.after));
    out += "<h2>Changes, newest first</h2>" +
           table("config-changes", {"Date", "By", "Key", "Before", "After"}, lines, "No changes yet.") +
           pager("/console/config", "", page, more);
    // By default dump() throws on text that is not valid UTF-8; with replace, such bytes become a
    // replacement character and the page still appears. The escaping comes after it, since JSON
    // leaves < and & as they are.
    out += "<h2>In effect</h2><pre id=\"config\">" +
           esc(effective.dump(2, ' ', false, json::error_handler_t::replace)) + "</pre>";
    return {"Configuration", out};
}

Console::Page Console::changeConfiguration(const Signed& who, const Form& form) {
    // The key is trimmed, the value is not, so blanks around a value reach changeConfig as they
    // were typed.
    const std::string key = trim(form.value("key")), value = form.value("value");
    // An empty query gives the first page of changes, and with the newest first that is where a
    // change just made appears.
    Form first;
    auto answer = [&](const std::string& message, bool error, int status) {
        Page p = configuration(who, first);
        p.message = message;
        p.error = error;
        p.status = status;
        return p;
    };
    if (key.empty() || key.size() > 200 || value.size() > 4000) return answer("Give a key and a value.", true, 400);
    // A std::runtime_error carries a message written for the operator, so its text goes to both
    // the page and the audit log. Exceptions of other kinds are not caught here and leave this
    // method.
    try {
        changeConfig(store_, layers_, key, value, who.operatorName, clock_.now());
    } catch (const std::runtime_error& e) {
        audit(who.operatorName, "config_refused", key, e.what());
        return answer(e.what(), true, 400);
    }
    // Comes after the change, as an earlier reload could only read the old value, and before the
    // answer, which takes its page size from the snapshot.
    config_.reload();
    audit(who.operatorName, "config_change", key, value);
    return answer(key + " is changed.", false, 200);
}

Console::Page Console::reports(const Signed& who, const Form& query) {
    std::string status = query.value("status");
    // Anything but the two known states becomes empty, which lists both. From here on status is
    // one of three fixed texts, and that is why the pager's link can take it without escaping.
    if (status != "open" && status != "resolved") status = "";
    const int page = pageOf(query), per = rows();
    auto list = store_.reportsPage(status, {page * per, per + 1});
    const bool more = trimmed(list, per);
    std::vector<std::string> lines;
    for (const auto& r : list) {
        // The chat as the reporter's app sent it, shown as text lines.
        std::string chat;
        // The last argument turns exceptions off: text that is not JSON gives a discarded value,
        // which is no array, so the chat cell stays empty and the other reports still show.
        json said = json::parse(r.chat, nullptr, false);
        // Each element goes on a line of its own in JSON form, so ["hi","ok"] appears as two lines
        // with the quotes kept. The joined text is escaped once, when it is put into the pre.
        if (said.is_array())
            for (const auto& l : said)
                chat += (chat.empty() ? "" : "\n") + l.dump(-1, ' ', false, json::error_handler_t::replace);
        lines.push_back(cell(std::to_string(r.id)) + "<td><a href=\"/console/player?q=" + std::to_string(r.reporterId) +
                        "\">" + std::to_string(r.reporterId) +
                        "</a></td><td><a href=\"/console/player?q=" + std::to_string(r.reportedId) + "\">" +
                        std::to_string(r.reportedId) + "</a></td>" + cell(r.roomId) + cell(r.reason) + "<td><pre>" +
                        esc(chat) + "</pre></td>" + cell(r.status) + cell(date(r.createdAt)) + "<td>" +
                        (r.status == "open" ? "<form method=\"post\" action=\"/console/reports\" class=\"inline\">" +
                                                  tokenField(who) + "<input type=\"hidden\" name=\"id\" value=\"" +
                                                  std::to_string(r.id) + "\"><button id=\"resolve-" +
                                                  std::to_string(r.id) + "\" type=\"submit\">Resolve</button></form>"
                                            : std::string()) +
                        "</td>");
    }
    return {"Player reports",
            "<p><a href=\"/console/reports?status=open\">open</a> <a href=\"/console/reports?status=resolved\">"
            "resolved</a> <a href=\"/console/reports\">all</a></p>" +
                table("reports", {"Id", "By", "About", "Room", "Reason", "Chat", "State", "Date", ""}, lines,
                      "No reports.") +
                pager("/console/reports", status.empty() ? "" : "&amp;status=" + status, page, more)};
}

Console::Page Console::resolveReport(const Signed& who, const Form& form) {
    const auto id = wholeNumber(form.value("id"));
    // Without a readable id the && stops before the store is asked. done therefore implies an id,
    // so the message below may dereference it.
    const bool done = id && store_.resolveReport(*id, clock_.now());
    // The action has the same name whether or not the report was resolved; the detail "not open"
    // marks an attempt that changed nothing.
    if (id) audit(who.operatorName, "report_resolved", "report " + std::to_string(*id), done ? "" : "not open");
    // An empty query shows the first page of reports in both states, so the answer does not return
    // to the filter the operator had chosen.
    Page p = reports(who, Form{});
    p.message = done ? "Report " + std::to_string(*id) + " is resolved." : "There is no open report of that id.";
    p.error = !done;
    if (!done) p.status = 409;
    return p;
}

// Takes only the page number from the query, as the log has no filter, so the pager gets no extra
// text. Targets and details can hold what an operator typed, such as a configuration value, and go
// through cell() for that reason.
Console::Page Console::auditLog(const Form& query) {
    const int page = pageOf(query), per = rows();
    auto list = store_.auditLog({page * per, per + 1});
    const bool more = trimmed(list, per);
    std::vector<std::string> lines;
    lines.reserve(list.size());
    for (const auto& e : list)
        lines.push_back(cell(date(e.at)) + cell(e.operatorName) + cell(e.action) + cell(e.target) + cell(e.detail));
    return {"Audit log", table("audit", {"Date", "Operator", "Action", "Target", "Detail"}, lines, "Nothing yet.") +
                             pager("/console/audit", "", page, more)};
}

} // namespace talvine::backend
