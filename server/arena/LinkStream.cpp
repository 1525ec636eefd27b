#include "arena/LinkStream.h"

#include <iterator>

#include <boost/asio/post.hpp>

namespace talvine::arena {

namespace {

// An outbox that grew for a burst (a recovery's resend) gives its memory back once it is out.
constexpr std::size_t kKeptCapacity = std::size_t{64} * 1024;

} // namespace

LinkStream::LinkStream(socket_type socket) : socket_(std::move(socket)) {
    error_code ignored;
    socket_.non_blocking(true, ignored); // a write takes what the socket accepts now, never waits in it
}

void LinkStream::attach(std::weak_ptr<void> owner, std::function<void(const error_code&)> failed) {
    owner_ = std::move(owner);
    failed_ = std::move(failed);
}

void LinkStream::write(std::string_view bytes) {
    if (error_) return;
    out_.append(bytes);
    queued_ += bytes.size();
    schedule();
}

void LinkStream::schedule() {
    if (scheduled_ || blocked_) return;
    auto keep = owner_.lock();
    if (!keep) return; // the connection is going: nobody is left to write for
    scheduled_ = true;
    boost::asio::post(socket_.get_executor(), [this, keep = std::move(keep)] {
        scheduled_ = false;
        flush();
    });
}

void LinkStream::flush() {
    while (!error_ && sent_ < out_.size()) {
        error_code ec;
        const std::size_t n = socket_.write_some(boost::asio::buffer(out_.data() + sent_, out_.size() - sent_), ec);
        if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
            auto keep = owner_.lock();
            if (!keep) return;
            blocked_ = true;
            socket_.async_wait(socket_type::wait_write, [this, keep = std::move(keep)](const error_code& e) {
                blocked_ = false;
                if (e) return fail(e);
                flush();
            });
            break;
        }
        if (ec) return fail(ec);
        sent_ += n;
        written_ += n;
    }
    if (sent_ == out_.size()) {
        sent_ = 0;
        out_.clear();
        if (out_.capacity() > kKeptCapacity) std::string().swap(out_);
    }
    // The WebSocket's writes that are out (or failed) complete; each may start another.
    auto end = waiters_.begin();
    while (end != waiters_.end() && (error_ || (*end)->end <= written_)) ++end;
    std::vector<std::unique_ptr<Waiter>> done(std::make_move_iterator(waiters_.begin()), std::make_move_iterator(end));
    waiters_.erase(waiters_.begin(), end);
    for (auto& w : done) w->complete(error_);
}

void LinkStream::fail(const error_code& ec) {
    if (!error_) error_ = ec;
    sent_ = 0;
    out_.clear();
    flush(); // completes the WebSocket's writes with the error
    auto failed = std::move(failed_);
    failed_ = nullptr; // told once
    if (failed) failed(error_);
}

} // namespace talvine::arena
