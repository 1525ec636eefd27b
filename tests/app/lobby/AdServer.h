#pragma once
// The advert downloads' test server. What it does depends on the path:
//   /ad/N      200 with the bytes of assets/images/advert-N.png
//   /notimage  200 with a text that is no picture
//   /close     reads the request and drops the connection
//   anything else: 404
// It counts the requests it has read.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "LoopbackServer.h"

class AdServer {
    using Server = talvine::testsupport::LoopbackServer;

public:
    AdServer() : server_([this](auto& e) { handle(e); }) {}

    std::string url(const std::string& path) const { return server_.url(path); }
    int requests() const { return requests_.load(); }

    static std::string advertBytes(int n) {
        std::ifstream in(std::string(TALVINE_SOURCE_DIR) + "/assets/images/advert-" + std::to_string(n) + ".png",
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void handle(const Server::ExchangePtr& e) {
        ++requests_;
        const std::string target = e->target();
        if (target.rfind("/ad/", 0) == 0) {
            std::string bytes = advertBytes(std::atoi(target.c_str() + 4));
            if (bytes.empty())
                Server::reply(e, 404, "");
            else
                Server::reply(e, 200, std::move(bytes), "image/png");
        } else if (target == "/notimage") {
            Server::reply(e, 200, "<html>not a picture</html>", "image/png");
        } else if (target == "/close") {
            Server::drop(e);
        } else {
            Server::reply(e, 404, "");
        }
    }

    std::atomic<int> requests_{0};
    Server server_;
};
