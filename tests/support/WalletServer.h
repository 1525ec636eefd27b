#pragma once
// A stand-in backend on loopback for the tests of screens that ask the backend (the wallet's first, then
// the leaderboard's, the profiles' and the report's): it answers each action ("TAG") with
// the replies a test gives it (the last one repeats), or keeps the request unanswered, and records
// the forms that arrived. GETs of the payment page are answered with a page showing the order id it
// read from the address, which is recorded as well.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {

class WalletServer {
    using Server = testsupport::LoopbackServer;

public:
    struct Answer {
        int status = 200;
        std::string body;
        bool never = false; // keep the request waiting
    };
    static Answer never() { return {200, "", true}; }

    WalletServer() : server_([this](auto& e) { handle(e); }) {}
    ~WalletServer() {
        std::lock_guard lock(mutex_);
        waiting_.clear(); // closed while their server still runs
    }

    std::string url() const { return server_.url("/public/V0.5/"); }
    std::string pageBase() const { return server_.url("/public/V0.5/app_payment.php?order_id="); }

    // The replies to tag, in order; the last one repeats.
    void answer(const std::string& tag, std::vector<Answer> answers) {
        std::lock_guard lock(mutex_);
        answers_[tag] = std::move(answers);
        next_[tag] = 0;
    }
    void answer(const std::string& tag, const std::string& body) { answer(tag, {Answer{200, body}}); }

    // The forms that arrived for tag, in order.
    std::vector<protocol::FormFields> forms(const std::string& tag) {
        std::lock_guard lock(mutex_);
        std::vector<protocol::FormFields> out;
        for (const auto& f : forms_)
            if (!f.empty() && f.front().second == tag) out.push_back(f);
        return out;
    }
    std::size_t count(const std::string& tag) { return forms(tag).size(); }
    // The order ids the payment page read from its address.
    std::vector<std::string> pageIds() {
        std::lock_guard lock(mutex_);
        return pageIds_;
    }

    static std::string field(const protocol::FormFields& form, const std::string& name) {
        for (const auto& [k, v] : form)
            if (k == name) return v;
        return {};
    }

private:
    void handle(const Server::ExchangePtr& e) {
        const std::string target = e->target();
        if (target.rfind("/public/V0.5/app_payment.php?", 0) == 0) return page(e, target);
        auto form = protocol::formDecode(e->body());
        std::optional<Answer> a;
        {
            std::lock_guard lock(mutex_);
            if (form) forms_.push_back(*form);
            const std::string tag = form && !form->empty() ? form->front().second : "";
            auto it = answers_.find(tag);
            if (it != answers_.end() && !it->second.empty()) {
                std::size_t& i = next_[tag];
                a = it->second[std::min(i, it->second.size() - 1)];
                ++i;
            }
            if (a && a->never) waiting_.push_back(e);
        }
        if (!a) return Server::reply(e, 200, R"({"status":"OK","message":"","data":[]})", "application/json");
        if (!a->never) Server::reply(e, static_cast<unsigned>(a->status), a->body, "application/json");
    }

    void page(const Server::ExchangePtr& e, const std::string& target) {
        std::string id;
        if (auto query = protocol::formDecode(target.substr(target.find('?') + 1)))
            for (const auto& [k, v] : *query)
                if (k == "order_id") id = v;
        {
            std::lock_guard lock(mutex_);
            pageIds_.push_back(id);
        }
        std::string shown;
        for (const char c : id) {
            if (c == '<')
                shown += "&lt;";
            else if (c == '&')
                shown += "&amp;";
            else
                shown += c;
        }
        Server::reply(e, 200, "<!doctype html><meta charset=utf-8><p id=\"order-id\">" + shown + "</p>",
                      "text/html; charset=utf-8");
    }

    std::mutex mutex_;
    std::map<std::string, std::vector<Answer>> answers_;
    std::map<std::string, std::size_t> next_;
    std::vector<protocol::FormFields> forms_;
    std::vector<std::string> pageIds_;
    std::vector<Server::ExchangePtr> waiting_;
    Server server_;
};

} // namespace talvine::testing
