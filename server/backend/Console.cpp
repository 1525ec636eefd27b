/*
 * Answers the requests of the operator console. The request handler sorts out method, path, query
 * and form, serves the style sheet and the sign-in form without a session, and asks for one before
 * it shows a page or runs an action. A post must also carry the token derived from that session.
 * The page methods return a Page, which is then framed with title, navigation and message. Sign-in
 * runs from a token bound to a cookie through the login gate, the password and the one-time code
 * to a stored session, and a failure at the gate or after it is audited.
 */
#include "backend/Console.h"

#include <spdlog/spdlog.h>

#include "backend/OperatorRules.h"
#include "backend/PageTemplate.h"
#include "backend/ServiceSettings.h"
#include "backend/Store.h"
#include "backend/Totp.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/ServerClock.h"

namespace talvine::backend {

using server::Form;
namespace crypto = server::crypto;

namespace {

constexpr std::string_view kBase = "/console/";
constexpr const char* kSessionCookie = "talvine_console";
constexpr const char* kSignInCookie = "talvine_console_sign_in";
// With default-src 'none' the pages get no scripts, images or frames. A page that needs one of
// them has to widen this policy first, or the browser drops it without a word on the page.
constexpr const char* kCsp =
    "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";
// Used for clearing cookies as well as setting them: a browser replaces a cookie only when name
// and path are those it was set with.
constexpr const char* kCookieAttributes = "; HttpOnly; SameSite=Strict; Path=/console/";
constexpr const char* kStaleForm =
    "This form is out of date or did not come from the console. Open the page again and repeat the action.";

// The cookie of that name in a Cookie header ("" when it has none).
std::string cookieValue(const std::string& header, std::string_view name) {
    std::string_view rest = header;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view part = rest.substr(0, end);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        // The character after the name has to be '=': talvine_console_sign_in begins with
        // talvine_console, so a test of the beginning alone could return the sign-in cookie as the
        // session.
        if (part.size() > name.size() && part.substr(0, name.size()) == name && part[name.size()] == '=')
            return std::string(part.substr(name.size() + 1));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

// Our cookies are 64 hex digits; anything else is no cookie.
bool goodCookie(const std::string& v) {
    return v.size() == 64 && v.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A target without '?' gives an empty form, a query that cannot be parsed gives nullopt, which
// handle() answers with 400.
std::optional<Form> queryOf(const std::string& target) {
    const auto q = target.find('?');
    std::string err;
    if (q == std::string::npos) return Form{};
    return Form::parse(std::string_view(target).substr(q + 1), err);
}

// Status 303 has the browser fetch the new address with GET, so reloading the page after sign-in
// does not post the password again.
HttpReply redirect(const std::string& to) {
    HttpReply r = htmlReply(303, "", kCsp);
    r.headers.emplace_back("Location", to);
    return r;
}

HttpReply plain(int status, const std::string& text) {
    HttpReply r = htmlReply(status, "", kCsp);
    r.contentType = "text/plain; charset=utf-8";
    r.body = text + "\n";
    return r;
}

} // namespace

Console::Console(Store& store, server::ConfigStore& config, const server::Clock& clock, std::string consoleKey,
                 ConfigLayers layers)
    : store_(store), config_(config), clock_(clock), key_(std::move(consoleKey)), layers_(std::move(layers)),
      gate_(store) {
    // Made with the cost settings read once at the start, from a random password that is not kept.
    // The memory setting is in KiB and is passed on in bytes: 1024 becomes 1048576.
    const auto s = PasswordHashSettings::from(*config_.snapshot().root);
    dummyHash_ = crypto::hashPassword(crypto::randomHex(16), static_cast<unsigned long long>(s.ops),
                                      static_cast<std::size_t>(s.memKib) * 1024);
}

void Console::audit(const std::string& operatorName, const std::string& action, const std::string& target,
                    const std::string& detail) {
    store_.addAudit({0, operatorName, clock_.now(), action, target, detail});
}

// The prefix keeps these tokens apart from those of the sign-in form, which use the same key.
// handle() builds the same text to check a post, so the two must change together.
std::string Console::token(const Signed& who) const {
    return formToken(key_, "console-form:" + who.sessionHash);
}

// The store is asked by the SHA-256 of the cookie and is not given the cookie itself. The time
// limits come from the current snapshot on each request, so a change of them also counts for
// sessions already open.
std::optional<Console::Signed> Console::session(const HttpRequest& req) {
    const std::string cookie = cookieValue(req.cookie, kSessionCookie);
    if (!goodCookie(cookie)) return std::nullopt;
    const auto s = ConsoleSettings::from(*config_.snapshot().root);
    const std::string hash = crypto::sha256Hex(cookie);
    auto found = store_.operatorSession(hash, clock_.now(), s.sessionIdleSeconds, s.sessionMaxSeconds);
    if (!found) return std::nullopt;
    return Signed{found->operatorName, hash};
}

// Each call draws a new nonce and overwrites the cookie, so a sign-in form opened earlier in the
// same browser no longer matches and is answered as out of date.
HttpReply Console::signInPage(const std::string& message, int status) {
    // The sign-in form's token is bound to a cookie of its own, which another site can neither read nor set.
    const std::string nonce = crypto::randomHex(32);
    const std::string form = renderTemplate("console-sign-in.html", {{"token", formToken(key_, "sign-in:" + nonce)}});
    HttpReply r = htmlReply(status,
                            renderTemplate("console-page.html", {{"title", "Sign in"},
                                                                 {"nav", ""},
                                                                 {"message", message},
                                                                 {"message_kind", status >= 400 ? "error" : ""},
                                                                 {"content", form}}),
                            kCsp);
    r.headers.emplace_back("Set-Cookie", std::string(kSignInCookie) + "=" + nonce + kCookieAttributes);
    return r;
}

HttpReply Console::signIn(const HttpRequest& req, const Form& form) {
    const std::string nonce = cookieValue(req.cookie, kSignInCookie);
    if (!goodCookie(nonce) || !formTokenMatches(key_, "sign-in:" + nonce, form.value("token")))
        return signInPage(kStaleForm, 403);
    const std::string name = form.value("name"), password = form.value("password"), code = form.value("code");
    // Turned away before a ticket is reserved and before any hashing, so an incomplete form is not
    // counted as a guess, and the length limit bounds the work of one request.
    if (!goodOperatorName(name) || password.empty() || password.size() > 1024)
        return signInPage("Enter your name, password and the code from your authenticator app.", 400);
    const auto limits = LoginSettings::from(*config_.snapshot().root);
    const std::int64_t now = clock_.now();
    std::int64_t wait = 0;
    // Reserved before the checks, as for players: guesses sent at once are counted as they arrive.
    // Counted per name and client address, so a guesser elsewhere does not hold the operator back.
    auto ticket = gate_.reserve("operator:" + name, req.clientAddress, req.clientAddress, true, now, limits, wait);
    if (!ticket) {
        audit(name, "sign_in_refused", "operator " + name, "too many failed sign-ins");
        return signInPage("Too many failed sign-ins. Please try again in " + std::to_string(wait) + " seconds.", 429);
    }
    auto op = store_.operatorNamed(name);
    // The hash is verified first and op tested after it. The other way round, && would skip the
    // slow check for an unknown name and the quick answer would give that away. The test of op
    // also keeps a match with the dummy hash from counting.
    const bool passwordRight = crypto::verifyPassword(op ? op->passwordHash : dummyHash_, password) && op;
    // The reason goes to the audit log only. The page words all these failures alike, so it does
    // not tell which part was wrong.
    std::string why = "wrong password";
    bool right = false;
    // The order matters: the step is taken last, so a code is used up only when both password and
    // code were right, and a wrong password does not spend the operator's current code.
    if (passwordRight) {
        const auto secret = crypto::unseal(key_, op->totpSecret);
        const auto step = secret ? totp::matchingStep(*secret, code, now) : std::nullopt;
        if (!secret) {
            why = "the one-time-code secret cannot be opened with this console.key";
            spdlog::error("console: the one-time-code secret of operator {} cannot be opened with this console.key",
                          name);
        } else if (!step) {
            why = "wrong one-time code";
        } else if (!store_.takeTotpStep(op->id, *step)) {
            why = "one-time code used already";
        } else {
            right = true;
        }
    } else if (!op) {
        why = "unknown operator";
    }
    if (!right) {
        // A name that belongs to no operator is left out of the operator field and stands only in
        // the target.
        audit(op ? name : "", "sign_in_failed", "operator " + name, why);
        return signInPage("The name, password or code is wrong.", 403);
    }
    // Reached only after password, code and step have all passed; the failing returns above do not
    // tell the gate of a success.
    gate_.succeeded(*ticket, limits);
    const std::string cookie = crypto::randomHex(32);
    store_.addOperatorSession(crypto::sha256Hex(cookie), op->id, now);
    audit(name, "sign_in", "operator " + name, "");
    HttpReply r = redirect("/console/withdrawals");
    r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + cookie + kCookieAttributes);
    r.headers.emplace_back("Set-Cookie", std::string(kSignInCookie) + "=; Max-Age=0" + kCookieAttributes);
    return r;
}

// The session is ended in the store first, so the cookie is worthless even if the browser keeps
// it.
HttpReply Console::signOut(const Signed& who) {
    store_.endOperatorSession(who.sessionHash);
    audit(who.operatorName, "sign_out", "operator " + who.operatorName, "");
    HttpReply r = signInPage("You are signed out.", 200);
    r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=; Max-Age=0" + kCookieAttributes);
    return r;
}

HttpReply Console::render(const Signed& who, const Page& page) {
    const std::string nav = renderTemplate("console-nav.html", {{"operator", who.operatorName}, {"token", token(who)}});
    return htmlReply(page.status,
                     renderTemplate("console-page.html", {{"title", page.title},
                                                          {"nav", nav},
                                                          {"message", page.message},
                                                          {"message_kind", page.error ? "error" : "done"},
                                                          {"content", page.content}}),
                     kCsp);
}

HttpReply Console::handle(const HttpRequest& req) {
    const std::string path = req.target.substr(0, req.target.find('?'));
    // The base ends in a slash, so /console alone has to be caught here. The redirect leads to the
    // empty page name, which goes on to the withdrawals once a session is found.
    if (path == "/console" || !path.starts_with(kBase)) return redirect("/console/");
    const std::string page = path.substr(kBase.size());
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (!get && req.method != "POST") {
        HttpReply r = plain(405, "GET or POST only.");
        r.headers.emplace_back("Allow", "GET, POST");
        return r;
    }
    // Served before the session is looked for, because the sign-in page needs its styles too.
    if (page == "console.css") {
        HttpReply r = htmlReply(200, std::string(pageTemplate("console.css")), kCsp);
        r.contentType = "text/css; charset=utf-8";
        // Overwrites the value of whichever header htmlReply puts first. The value is one for
        // Cache-Control, so this line depends on that order.
        r.headers[0].second = "max-age=3600";
        return r;
    }
    auto query = queryOf(req.target);
    std::optional<Form> form;
    if (!get) {
        std::string err;
        form = Form::parse(req.body, err);
    }
    // Past this line the query is present, and so is the form of a post, which is why both are
    // dereferenced below without a test.
    if (!query || (!get && !form)) return plain(400, "The request cannot be read.");
    if (page == "sign-in") return get ? signInPage("", 200) : signIn(req, *form);

    auto who = session(req);
    if (!who) {
        // The cookie went with it: a page asked for after its session ended says why it shows the sign-in.
        const bool hadOne = !cookieValue(req.cookie, kSessionCookie).empty();
        HttpReply r = signInPage(hadOne ? "Your session has ended. Please sign in again." : "", hadOne ? 401 : 200);
        if (hadOne)
            r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=; Max-Age=0" + kCookieAttributes);
        // A post without a session answers 401 even when no cookie came along, since its action
        // was not carried out.
        if (!get) r.status = 401;
        return r;
    }
    // Checked once for all posts made within a session, before a page is chosen, so the page
    // methods do not test the token themselves.
    if (!get && !formTokenMatches(key_, "console-form:" + who->sessionHash, form->value("token")))
        return render(*who, {"Refused", "", kStaleForm, true, 403});
    if (page == "sign-out" && !get) return signOut(*who);
    if (page.empty()) return redirect("/console/withdrawals");
    if (page == "withdrawals") return render(*who, get ? withdrawals(*who, *query) : markWithdrawal(*who, *form));
    if (page == "player") return render(*who, get ? player(*who, *query) : blockPlayer(*who, *form));
    // The ledger, the games and the audit log take no posts: a post to them falls through to the
    // 404 at the end, as does a GET of sign-out.
    if (page == "ledger" && get) return render(*who, ledger());
    if (page == "games" && get) return render(*who, games(*query));
    if (page == "config") return render(*who, get ? configuration(*who, *query) : changeConfiguration(*who, *form));
    if (page == "reports") return render(*who, get ? reports(*who, *query) : resolveReport(*who, *form));
    if (page == "audit" && get) return render(*who, auditLog(*query));
    return render(*who, {"Not found", "", "There is no such page.", true, 404});
}

} // namespace talvine::backend
