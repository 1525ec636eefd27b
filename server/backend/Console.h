#pragma once
// The operator console: server-rendered pages under /console/ on an internal address of their own
// (ConsoleServer.h), for operators signed in with a password and a one-time code (Totp.h).
//
// Sign-in: name, password and the code of the current 30-second step (one step either way); a code is
// taken once. Failures count in the players' login limits (LoginGate.h, the "login" settings) under the
// operator's name and the client address. A session is a random cookie (HttpOnly, SameSite=Strict,
// Path=/console/) whose hash the store keeps; it ends after "console.session_idle_seconds" unused and
// "console.session_max_seconds" after sign-in. Every form carries a token bound to the session (the
// sign-in form: to a cookie of its own); a post without it changes nothing.
//
// Every action is written to the audit log: sign-in (and its failures), sign-out, withdrawals marked
// paid or failed (the command line's rules, OperatorRules.h), blocks and unblocks, configuration
// changes (ConfigChanges.h), reports resolved.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/ConfigChanges.h"
#include "backend/HttpMessage.h"
#include "backend/LoginGate.h"

namespace talvine::server {
class Clock;
class ConfigStore;
class Form;
} // namespace talvine::server

namespace talvine::backend {

class Store;

class Console {
public:
    // consoleKey: the data folder's console.key (seals the one-time-code secrets, keys the form tokens).
    Console(Store& store, server::ConfigStore& config, const server::Clock& clock, std::string consoleKey,
            ConfigLayers layers);

    HttpReply handle(const HttpRequest& request);

private:
    struct Signed {
        std::string operatorName;
        std::string sessionHash;
    };
    struct Page {
        std::string title;
        std::string content; // HTML
        std::string message; // text
        bool error = false;
        int status = 200;
    };

    std::optional<Signed> session(const HttpRequest& request);
    HttpReply signInPage(const std::string& message, int status);
    HttpReply signIn(const HttpRequest& request, const server::Form& form);
    HttpReply signOut(const Signed& who);
    HttpReply render(const Signed& who, const Page& page);
    std::string token(const Signed& who) const;
    void audit(const std::string& operatorName, const std::string& action, const std::string& target,
               const std::string& detail);

    // ConsolePages.cpp: GET the page (query: the target's query), or POST its form.
    Page withdrawals(const Signed& who, const server::Form& query);
    Page markWithdrawal(const Signed& who, const server::Form& form);
    Page player(const Signed& who, const server::Form& query);
    Page blockPlayer(const Signed& who, const server::Form& form);
    Page ledger();
    Page games(const server::Form& query);
    Page configuration(const Signed& who, const server::Form& query);
    Page changeConfiguration(const Signed& who, const server::Form& form);
    Page reports(const Signed& who, const server::Form& query);
    Page resolveReport(const Signed& who, const server::Form& form);
    Page auditLog(const server::Form& query);
    int rows();
    std::string tokenField(const Signed& who) const;

    Store& store_;
    server::ConfigStore& config_;
    const server::Clock& clock_;
    std::string key_;
    ConfigLayers layers_;
    LoginGate gate_;
    std::string dummyHash_; // checked for an unknown name, so that its answer takes as long (read only)
};

} // namespace talvine::backend
