#include "arena/LinkStream.h"

#include <iterator>
#include <utility>

#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>

namespace talvine::arena {

namespace {

// An outbox that grew for a burst (a recovery's resend) gives its memory back once it is out.
constexpr std::size_t kKeptCapacity = std::size_t{64} * 1024;

} // namespace

// The outboxes of one event loop that have bytes to flush, in the order they got them; one job of the loop
// flushes them all.
class LinkStream::Flusher final : public boost::asio::execution_context::service {
public:
    using key_type = Flusher;
    static boost::asio::execution_context::id id;

    explicit Flusher(boost::asio::execution_context& context) : service(context) {}

    void add(LinkStream& stream, std::shared_ptr<void> keep) {
        dirty_.emplace_back(&stream, std::move(keep));
        if (posted_) return;
        posted_ = true;
        boost::asio::post(stream.socket_.get_executor(), [this] { run(); });
    }

private:
    void run() {
        posted_ = false;
        // What a flush writes in turn (a WebSocket write that completes and starts another) joins the next job.
        running_.swap(dirty_);
        for (auto& [stream, keep] : running_) {
            stream->scheduled_ = false;
            stream->flush();
        }
        running_.clear();
    }
    void shutdown() override {
        dirty_.clear();
        running_.clear();
    }

    std::vector<std::pair<LinkStream*, std::shared_ptr<void>>> dirty_, running_; // each kept alive till flushed
    bool posted_ = false;
};

boost::asio::execution_context::id LinkStream::Flusher::id;

LinkStream::LinkStream(socket_type socket)
    : socket_(std::move(socket)), flusher_(boost::asio::use_service<Flusher>(
                                      boost::asio::query(socket_.get_executor(), boost::asio::execution::context))) {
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
    flusher_.add(*this, std::move(keep));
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
