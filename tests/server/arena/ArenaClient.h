/*
 * Writes block, while reads are asynchronous and make progress only when a waiting call runs io_
 * on the caller's thread. A finished read puts its text in arrived_; readOne() decodes it and
 * notes its sequence number. Frames that replyTo() passes over while looking for its reply go to
 * pending_, which next() empties before it reads the link again. session and lastSeq outlive a
 * link, so after cut() and open() a test can call recover() to resume.
 */
#pragma once
// A room-service client for the arena's tests: a real WebSocket on loopback, requests written with the
// shared protocol, every frame read with a real-time bound (so a missing frame fails instead of hanging).
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "protocol/messages/MessageRecord.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::test {

namespace rooms = protocol::rooms;

class ArenaClient {
public:
    // receiveBuffer > 0: the socket's receive buffer in bytes (a client that stops reading fills it soon).
    explicit ArenaClient(unsigned short port, int receiveBuffer = 0) : receiveBuffer_(receiveBuffer) { open(port); }

    // A fresh WebSocket (the same client object, for a recovery).
    void open(unsigned short port) {
        namespace asio = boost::asio;
        // A read left over from the previous link completes later with an old generation number,
        // and its handler then returns without touching the new link's state. pending_, session
        // and lastSeq are kept on purpose-built terms: recover() needs the last two on the new
        // link.
        ++generation_;
        reading_ = false;
        arrived_.clear();
        buffer_.clear();
        ws_ = std::make_unique<Ws>(io_);
        auto& socket = boost::beast::get_lowest_layer(*ws_).socket();
        socket.open(asio::ip::tcp::v4());
        // The size is set between opening and connecting because TCP settles its window scaling
        // during the connection handshake.
        if (receiveBuffer_ > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer_));
        socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws_->handshake("127.0.0.1", "/");
        closed_ = false;
    }
    // Drops the link without a close frame, as a lost network does.
    void cut() {
        boost::system::error_code ignored;
        boost::beast::get_lowest_layer(*ws_).socket().shutdown(boost::asio::socket_base::shutdown_both, ignored);
        boost::beast::get_lowest_layer(*ws_).socket().close(ignored);
        // Set before poll(), so that a read which had already succeeded cannot start another one
        // on the closed socket. restart() is needed because an io_context that ran out of work
        // stays stopped and poll() would run nothing.
        closed_ = true;
        io_.restart();
        io_.poll(); // the outstanding read ends
    }

    void raw(const std::string& text, bool binary = false) {
        ws_->binary(binary);
        ws_->write(boost::asio::buffer(text));
        ws_->text(true);
    }
    std::uint64_t send(rooms::Request r) {
        // Ids count up from 1 and go on across links, so a reply matches one request. An id set by
        // the caller is kept, and an Ack is sent without one being assigned.
        if (r.op != rooms::op::Ack && r.id == 0) r.id = ++nextId_;
        raw(rooms::encode(r));
        return r.id;
    }

    // The next frame, or nothing within seconds.
    std::optional<rooms::ServiceFrame> next(double seconds = 5) {
        if (!pending_.empty()) {
            auto f = pending_.front();
            pending_.pop_front();
            return f;
        }
        return readOne(seconds);
    }
    // The reply to request id; frames before it are kept for next().
    rooms::ServiceFrame replyTo(std::uint64_t id, double seconds = 5) {
        // The reply may have been set aside by an earlier call that was waiting for another id.
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->isReply() && it->re == id) {
                auto f = *it;
                pending_.erase(it);
                return f;
            }
        for (;;) {
            // This reads the link directly, since next() would hand back the very frames being set
            // aside. The time limit applies to each frame, so the whole wait can last longer than
            // seconds. A failure comes back as a frame with code 255, not as an exception.
            auto f = readOne(seconds);
            if (!f) return fail("no reply to request " + std::to_string(id));
            if (f->isReply() && f->re == id) return *f;
            pending_.push_back(*f);
        }
    }
    // The next chat of the game server with this tag (others are kept in `seen`).
    std::string waitTag(std::string_view tag, double seconds = 5) {
        for (;;) {
            auto f = next(seconds);
            if (!f) return "";
            // Frames that are not chats are dropped here, replies included. The matching chat is
            // added to seen as well, and an empty string means that no frame came in time.
            if (f->ev == rooms::event::Chat) {
                seen.push_back(f->text);
                auto m = protocol::messages::TaggedRecord::read(f->text);
                if (m && m->is(tag)) return f->text;
            }
        }
    }

    rooms::ServiceFrame call(rooms::Request r) { return replyTo(send(std::move(r))); }
    rooms::ServiceFrame connect(const std::string& user, const std::string& token) {
        rooms::Request r;
        r.op = std::string(rooms::op::Connect);
        r.user = user;
        r.auth = token;
        auto f = call(r);
        session = f.session;
        return f;
    }
    rooms::ServiceFrame recover() {
        rooms::Request r;
        r.op = std::string(rooms::op::Recover);
        r.session = session;
        r.seq = lastSeq;
        return call(r);
    }
    rooms::ServiceFrame roomOp(std::string_view op, const std::string& room) {
        rooms::Request r;
        r.op = std::string(op);
        r.room = room;
        return call(r);
    }
    rooms::ServiceFrame create(int fee, int type) {
        rooms::Request r;
        r.op = std::string(rooms::op::Create);
        r.name = "Match";
        r.owner = "Connect";
        r.maxUsers = 2;
        r.properties = {{"FEE", fee}, {"ROOM_TYPE", type}};
        r.hasProperties = true;
        return call(r);
    }
    rooms::ServiceFrame joinByProperties(int fee, int type) {
        rooms::Request r;
        r.op = std::string(rooms::op::JoinProperties);
        r.properties = {{"FEE", fee}, {"ROOM_TYPE", type}};
        r.hasProperties = true;
        return call(r);
    }
    // Returns the request id without waiting, so the caller can pass it to replyTo() or ignore it.
    std::uint64_t chat(const std::string& room, const std::string& text) {
        rooms::Request r;
        r.op = std::string(rooms::op::Chat);
        r.room = room;
        r.text = text;
        return send(r);
    }
    void ack() {
        rooms::Request r;
        r.op = std::string(rooms::op::Ack);
        r.seq = lastSeq;
        send(r);
    }
    // A close by the server shows up here only after a later wait has run io_ and the read has
    // failed.
    bool closed() const { return closed_; }

    std::string session;
    std::uint64_t lastSeq = 0;
    std::vector<std::uint64_t> seqs; // every numbered frame, in arrival order
    std::vector<std::string> seen;

private:
    using Ws = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    rooms::ServiceFrame fail(const std::string& why) {
        rooms::ServiceFrame f;
        f.re = 0;
        f.code = 255;
        f.error = why;
        return f;
    }
    // One read stays outstanding across calls, so a wait that ends empty-handed leaves the link usable.
    void startRead() {
        // Beast allows one outstanding read per stream, so a second call does nothing until the
        // first read completes.
        if (reading_ || closed_) return;
        reading_ = true;
        const int mine = generation_;
        ws_->async_read(buffer_, [this, mine](boost::system::error_code ec, std::size_t) {
            if (mine != generation_) return;
            reading_ = false;
            if (ec) {
                closed_ = true;
                return;
            }
            arrived_.push_back(boost::beast::buffers_to_string(buffer_.data()));
            // The text has been copied out, and the buffer must be emptied before the next read,
            // which would otherwise append to it.
            buffer_.consume(buffer_.size());
            startRead();
        });
    }
    std::optional<rooms::ServiceFrame> readOne(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  std::chrono::duration<double>(seconds));
        // One message can take several handlers, hence the loop around run_one_until(). Frames
        // already in arrived_ are still returned after the link has closed.
        while (arrived_.empty() && !closed_ && std::chrono::steady_clock::now() < until) {
            startRead();
            io_.restart();
            io_.run_one_until(until);
        }
        if (arrived_.empty()) return std::nullopt;
        auto f = rooms::decodeServiceFrame(arrived_.front());
        arrived_.pop_front();
        // A sequence number of 0 marks an unnumbered frame. lastSeq keeps the highest number, so
        // arrivals 3, 5, 4 leave it at 5, while seqs records all three.
        if (f && f->seq) {
            seqs.push_back(f->seq);
            if (f->seq > lastSeq) lastSeq = f->seq;
        }
        return f;
    }

    int receiveBuffer_ = 0;
    boost::asio::io_context io_;
    // Declared after io_ so that it is destroyed first; the stream must not outlive its
    // io_context.
    std::unique_ptr<Ws> ws_;
    int generation_ = 0;
    bool reading_ = false;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> arrived_;
    std::uint64_t nextId_ = 0;
    bool closed_ = false;
    std::deque<rooms::ServiceFrame> pending_;
};

} // namespace talvine::test
