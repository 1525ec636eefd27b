/*
 * Runs a one-shot HTTP server on Boost.Asio and Beast. The constructor opens the listening socket
 * on the caller's thread, queues the first accept and only then starts the worker thread; from
 * there accept, read and write handlers all run on that thread. The atomic `done` is the state
 * shared with the owner: the first callback or the destructor sets it, and whichever comes first
 * decides whether `arrived` is called.
 */
#include "platform/desktop/signin/LoopbackRedirect.h"

#include <atomic>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "protocol/FormCodec.h"

namespace talvine::signin {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {
const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Talvine</title></head>
<body style="font-family:sans-serif;background:#5a3fc0;color:#fff;text-align:center;padding-top:80px">
<h1>%s</h1><p>You can close this tab and go back to Talvine.</p></body></html>)";

std::string page(const std::string& headline) {
    std::string out(kPage);
    out.replace(out.find("%s"), 2, headline);
    return out;
}
} // namespace

struct LoopbackRedirect::Worker {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::function<void(Query)> arrived;
    std::atomic<bool> done{false};
    std::thread thread;

    // Each accepted connection queues the next accept until `done` is set. The accept already
    // waiting when the callback is read still takes one more connection, so a reloaded tab can get
    // the "already finished" page.
    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            serve(std::make_shared<tcp::socket>(std::move(socket)));
            if (!done) accept();
        });
    }

    void serve(std::shared_ptr<tcp::socket> socket) {
        auto buffer = std::make_shared<boost::beast::flat_buffer>(8192);
        auto parser = std::make_shared<http::request_parser<http::empty_body>>();
        // A request whose header outgrows 8192 bytes ends the read with an error, and the
        // connection is dropped unanswered.
        parser->header_limit(8192);
        http::async_read(
            *socket, *buffer, *parser, [this, socket, buffer, parser](boost::system::error_code ec, std::size_t) {
                if (ec) return;
                const std::string target(parser->get().target());
                auto res = std::make_shared<http::response<http::string_body>>();
                res->version(11);
                res->keep_alive(false);
                res->set(http::field::content_type, "text/html; charset=utf-8");
                res->set(http::field::cache_control, "no-store");
                // "/callback" is 9 characters, so index 9 must be '?' or the end:
                // "/callback?code=x" matches and substr(10) leaves "code=x", while "/callbacks"
                // gets the 404.
                const bool callback = target.rfind("/callback", 0) == 0 && (target.size() == 9 || target[9] == '?');
                Query query;
                if (callback && target.size() > 10)
                    query = protocol::formDecode(std::string_view(target).substr(10)).value_or(Query{});
                bool first = false;
                // The exchange lets a single caller see false, so a repeated callback, or one read
                // after the destructor has begun, is answered but not handed on.
                if (callback) first = !done.exchange(true);
                if (!callback) {
                    res->result(http::status::not_found);
                    res->body() = page("Not found");
                } else {
                    bool failed = false;
                    for (auto& [k, v] : query)
                        if (k == "error") failed = true;
                    res->result(http::status::ok);
                    res->body() = page(!first   ? "This sign-in is already finished"
                                       : failed ? "Sign-in cancelled"
                                                : "Signed in");
                }
                res->prepare_payload();
                // Capturing `socket` and `res` keeps both alive until the write completes.
                http::async_write(*socket, *res, [socket, res](boost::system::error_code, std::size_t) {
                    boost::system::error_code ignored;
                    socket->shutdown(tcp::socket::shutdown_both, ignored);
                });
                // Runs on the worker thread, so `arrived` must not destroy the LoopbackRedirect
                // itself: the destructor would join its own thread.
                if (first && arrived) arrived(std::move(query));
            });
    }
};

LoopbackRedirect::LoopbackRedirect(std::function<void(Query)> arrived) : worker_(std::make_unique<Worker>()) {
    worker_->arrived = std::move(arrived);
    boost::system::error_code ec;
    // Port 0 lets the system pick a free port, which local_endpoint() reports after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    worker_->acceptor.open(endpoint.protocol(), ec);
    if (!ec) worker_->acceptor.bind(endpoint, ec);
    if (!ec) worker_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return;
    port_ = worker_->acceptor.local_endpoint().port();
    worker_->accept();
    worker_->thread = std::thread([w = worker_.get()] { w->io.run(); });
}

LoopbackRedirect::~LoopbackRedirect() {
    if (!worker_->thread.joinable()) return;
    worker_->done = true;
    // The close is posted so that the acceptor is touched only on the worker thread; stop() then
    // makes run() return without waiting for open connections.
    asio::post(worker_->io, [w = worker_.get()] {
        boost::system::error_code ignored;
        w->acceptor.close(ignored);
        w->io.stop();
    });
    worker_->thread.join();
}

} // namespace talvine::signin
