/*
 * Listens on a free loopback port and speaks just enough HTTP for a test to point the app at url()
 * and read back what it sent through bodies(). A background thread runs serve(), which takes one
 * connection at a time, stores its body and then replies. Both threads share the stored bodies
 * under a mutex and the stop flag as an atomic. Destruction sets the flag, wakes the blocked
 * accept with a throwaway connection and joins the thread.
 */
#pragma once
// A loopback HTTP server that answers every request with the next canned reply (the last one
// repeats) and keeps the bodies it received, so tests see exactly what the app sent.
#include <boost/asio.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvine::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

class RecordingServer {
public:
    explicit RecordingServer(std::vector<std::pair<int, std::string>> replies) : replies_(std::move(replies)) {
        acceptor_.open(tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        thread_ = std::thread([this] { serve(); });
    }
    ~RecordingServer() {
        stop_ = true;
        boost::system::error_code ec;
        tcp::socket poke(io_);
        poke.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/public/V0.5/"; }
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

private:
    void serve() {
        for (std::size_t i = 0; !stop_; ++i) {
            tcp::socket socket(io_);
            boost::system::error_code ec;
            acceptor_.accept(socket, ec);
            if (ec || stop_) return;
            std::string data;
            char buf[4096];
            std::size_t headerEnd = std::string::npos, length = 0;
            while (true) {
                const std::size_t n = socket.read_some(asio::buffer(buf), ec);
                if (ec) break;
                data.append(buf, n);
                if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                    const auto at = data.find("Content-Length: ");
                    // Without this header length stays 0 and the request counts as complete once
                    // its blank line is in.
                    if (at != std::string::npos) length = std::stoul(data.substr(at + 16));
                }
                // The 4 covers the blank line's "\r\n\r\n", so a 10-byte body after headers ending
                // at 80 needs 94 bytes.
                if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) break;
            }
            {
                std::lock_guard lock(mutex_);
                bodies_.push_back(headerEnd == std::string::npos ? "" : data.substr(headerEnd + 4));
            }
            // Once the list is used up, min() keeps choosing its last entry, so the list must not
            // be empty.
            const auto& [status, body] = replies_[std::min(i, replies_.size() - 1)];
            // Each reply closes its connection, so a further request has to connect again and
            // moves i on by one.
            const std::string reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            asio::write(socket, asio::buffer(reply), ec);
        }
    }
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    std::vector<std::pair<int, std::string>> replies_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::atomic<bool> stop_{false};
};

} // namespace talvine::testing
