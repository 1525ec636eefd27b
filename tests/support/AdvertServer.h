/*
 * Serves canned replies over a loopback socket and keeps what was posted, so that a test can check
 * what an app sent. A test sets the list and the replies, gives backendUrl to the app, then reads
 * forms and listRequests. The setters and the request handler share the list, the replies and the
 * forms under one mutex, so a test may change them while requests come in.
 */
#pragma once
// The advert tests' stand-in for the backend, on loopback:
//   GET  /public/V0.5/media/house-ads   the house advert list the test set
//   GET  /public/V0.5/media/NAME.png    the picture assets/images/NAME.png
//   POST /public/V0.5/                  a form: kept, and answered with the reply set for its TAG
//                                       ("VIDEO_REWARD": OK with 5 coins unless the test says otherwise)
// Anything else is 404. It counts the list requests.
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {

class AdvertServer {
    using Server = testsupport::LoopbackServer;

public:
    AdvertServer() : server_([this](auto& e) { handle(e); }) {}

    std::string backendUrl() const { return server_.url("/public/V0.5/"); }

    void setList(const nlohmann::json& list) {
        std::lock_guard lock(mutex_);
        list_ = list.dump();
    }
    // The text goes out unchanged, so a test can also serve a list that is not valid JSON.
    void setListBody(std::string body) {
        std::lock_guard lock(mutex_);
        list_ = std::move(body);
    }
    void setReply(const std::string& tag, const nlohmann::json& reply) {
        std::lock_guard lock(mutex_);
        replies_[tag] = reply.dump();
    }
    // The forms posted with this TAG, in order.
    std::vector<protocol::FormFields> forms(const std::string& tag) {
        std::lock_guard lock(mutex_);
        std::vector<protocol::FormFields> out;
        // Whole forms are copied out, so the caller can read them after the lock is released.
        for (auto& f : forms_)
            for (auto& [k, v] : f)
                if (k == "TAG" && v == tag) out.push_back(f);
        return out;
    }
    int listRequests() const { return listRequests_.load(); }

    // A file that cannot be opened reads as an empty string, which handle turns into a 404.
    static std::string picture(const std::string& name) {
        std::ifstream in(std::string(TALVINE_SOURCE_DIR) + "/assets/images/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void handle(const Server::ExchangePtr& e) {
        const std::string target = e->target();
        const std::string media = "/public/V0.5/media/";
        // This comes before the prefix test below, which would also match and look for a picture
        // called "house-ads".
        if (target == media + "house-ads") {
            ++listRequests_;
            std::lock_guard lock(mutex_);
            return Server::reply(e, 200, list_, "application/json");
        }
        if (target.starts_with(media)) {
            std::string bytes = picture(target.substr(media.size()));
            return bytes.empty() ? Server::reply(e, 404, "") : Server::reply(e, 200, std::move(bytes), "image/png");
        }
        if (target == "/public/V0.5/") {
            // A body that does not decode is kept as an empty form and gets the default OK reply.
            auto form = protocol::formDecode(e->body()).value_or(protocol::FormFields{});
            std::string tag;
            for (auto& [k, v] : form)
                if (k == "TAG") tag = v;
            std::lock_guard lock(mutex_);
            forms_.push_back(form);
            // A reply set by the test goes before the built-in ones, for VIDEO_REWARD too.
            auto it = replies_.find(tag);
            std::string reply = it != replies_.end() ? it->second
                                : tag == "VIDEO_REWARD"
                                    ? R"({"status":"OK","message":"You earned 5 coins.","data":{"coin":5}})"
                                    : R"({"status":"OK","message":"","data":[]})";
            return Server::reply(e, 200, reply, "application/json");
        }
        Server::reply(e, 404, "");
    }

    std::mutex mutex_;
    std::string list_ = "{}";
    std::map<std::string, std::string> replies_;
    std::vector<protocol::FormFields> forms_;
    std::atomic<int> listRequests_{0};
    // Declared last, so it is built after the state its handler uses and destroyed before it.
    Server server_;
};

} // namespace talvine::testing
