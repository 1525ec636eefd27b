#pragma once
// A relay in front of the real backend's internal API that loses what a test tells it to: the answer of a
// call the backend has carried out (the link breaks on the way back), or the call itself (a 503, as a
// backend without its database gives). Counts the calls of each operation and keeps their bodies.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <boost/beast/http/field.hpp>
#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "common/LoopbackClient.h"

namespace talvine::test {

class LossyBackend {
public:
    using Server = testsupport::LoopbackServer;

    explicit LossyBackend(unsigned short backendPort)
        : backendPort_(backendPort), server_([this](const Server::ExchangePtr& e) { answer(e); }) {}
    unsigned short port() const { return server_.port(); }

    // The next n answers of op are lost after the backend carried the call out.
    void loseAnswers(const std::string& op, int n) {
        std::lock_guard lock(mutex_);
        scripts_[op].lose = n;
    }
    // The next n calls of op are answered 503 without reaching the backend.
    void refuse(const std::string& op, int n) {
        std::lock_guard lock(mutex_);
        scripts_[op].refuse = n;
    }
    int calls(const std::string& op) { return static_cast<int>(bodies(op).size()); }
    std::vector<nlohmann::json> bodies(const std::string& op) {
        std::lock_guard lock(mutex_);
        return scripts_[op].bodies;
    }

private:
    struct Script {
        int lose = 0, refuse = 0;
        std::vector<nlohmann::json> bodies;
    };
    void answer(const Server::ExchangePtr& e) {
        const std::string target = e->target();
        const std::string op = target.substr(target.rfind("/v1/") + 4);
        bool lose = false, refuse = false;
        {
            std::lock_guard lock(mutex_);
            Script& s = scripts_[op];
            s.bodies.push_back(nlohmann::json::parse(e->body(), nullptr, false));
            if (s.refuse > 0)
                refuse = s.refuse-- > 0;
            else if (s.lose > 0)
                lose = s.lose-- > 0;
        }
        if (refuse) return Server::reply(e, 503, R"({"status":"NOT_OK","message":"busy"})", "application/json");
        server::ClientResponse r;
        try {
            server::LoopbackClient client("127.0.0.1", backendPort_);
            r = client.request("POST", target, e->body(), "application/json",
                               {{"Authorization", std::string(e->request[boost::beast::http::field::authorization])}});
        } catch (const std::exception&) {
            return Server::drop(e);
        }
        if (lose) return Server::drop(e);
        Server::reply(e, static_cast<unsigned>(r.status), r.body, "application/json");
    }

    unsigned short backendPort_;
    std::mutex mutex_;
    std::map<std::string, Script> scripts_;
    Server server_; // last: it answers from its thread until it goes
};

} // namespace talvine::test
