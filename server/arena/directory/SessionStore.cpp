/*
 * Stores sessions and their numbered frames in PostgreSQL, with the gateway column as the mark of
 * who owns a session. open() sets the owner and takeOver() changes it; update() and keep() write
 * only where it is still this gateway, so a former owner's late writes quietly do nothing. In a
 * session's normal life keep() adds frames and acknowledge() removes them. For a recovery,
 * takeOver() comes first and framesAfter() then gives what to resend.
 */
#include "arena/directory/SessionStore.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace talvine::arena::directory {

namespace {
// bigint is signed, so the top bit is cleared: the largest uint64 becomes the largest bigint
// rather than -1, which would sort before every frame.
std::int64_t signedSeq(std::uint64_t seq) {
    return static_cast<std::int64_t>(seq & 0x7fff'ffff'ffff'ffffULL);
}
} // namespace

SessionStore::SessionStore(std::string url, std::string gateway, std::size_t connections)
    : gateway_(std::move(gateway)), pool_(std::move(url), connections, "talvine-arena sessions " + gateway_) {}

bool SessionStore::open(const std::string& sessionId, std::int64_t user, const std::string& state, server::Millis now) {
    auto c = pool_.acquire();
    return c->exec("INSERT INTO arena.sessions (session_id, user_id, gateway, state, acked, updated_at) "
                   "VALUES ($1, $2, $3, $4::jsonb, 0, $5) ON CONFLICT (session_id) DO NOTHING RETURNING 1",
                   {sessionId, user, gateway_, state, now})
               .rows() == 1;
}

// Matches no row, without an error, once the session is closed or another gateway has it.
void SessionStore::update(const std::string& sessionId, const std::string& state, server::Millis now) {
    auto c = pool_.acquire();
    c->exec("UPDATE arena.sessions SET state = $2::jsonb, updated_at = $3 WHERE session_id = $1 AND gateway = $4",
            {sessionId, state, now, gateway_});
}

void SessionStore::keep(const std::vector<StoredFrame>& frames) {
    if (frames.empty()) return;
    if (frames.size() > kMaxBatch) throw std::invalid_argument("too many frames for one statement");
    // One parameter for the whole batch: JSON written by the library, so no frame's text can change the
    // statement, and one prepared statement serves every batch size.
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& f : frames) rows.push_back({{"s", f.sessionId}, {"q", signedSeq(f.seq)}, {"b", f.body}});
    auto c = pool_.acquire();
    // The join drops frames whose session is gone or owned by another gateway; without it one
    // closed session would break the foreign key and fail the whole batch.
    c->exec("INSERT INTO arena.session_frames (session_id, seq, body) "
            "SELECT f.s, f.q, f.b FROM jsonb_to_recordset($1::jsonb) AS f(s text, q bigint, b text) "
            "JOIN arena.sessions s ON s.session_id = f.s AND s.gateway = $2 "
            "ON CONFLICT (session_id, seq) DO NOTHING",
            {rows.dump(), gateway_});
}

void SessionStore::acknowledge(const std::string& sessionId, std::uint64_t seq) {
    auto c = pool_.acquire();
    // One transaction, so acked never claims frames whose deletion failed, nor the reverse.
    c->run("BEGIN");
    try {
        // Acknowledgements may come out of order: with acked at 9, a late 7 leaves it at 9.
        c->exec("UPDATE arena.sessions SET acked = GREATEST(acked, $2) WHERE session_id = $1",
                {sessionId, signedSeq(seq)});
        c->exec("DELETE FROM arena.session_frames WHERE session_id = $1 AND seq <= $2", {sessionId, signedSeq(seq)});
        c->run("COMMIT");
    } catch (...) {
        c->rollbackQuietly();
        throw;
    }
}

std::optional<StoredSession> SessionStore::takeOver(const std::string& sessionId, const std::string& deadGateway) {
    auto c = pool_.acquire();
    // The first of several racing gateways changes the column, so deadGateway no longer matches
    // for the rest. Whether that gateway is really dead is not checked here; the caller must know
    // it.
    auto r = c->exec("UPDATE arena.sessions SET gateway = $3 WHERE session_id = $1 AND gateway = $2 "
                     "RETURNING gateway, state::text, acked",
                     {sessionId, deadGateway, gateway_});
    if (r.rows() == 0) return std::nullopt;
    return StoredSession{r.row(0).text(0), r.row(0).text(1), static_cast<std::uint64_t>(r.row(0).integer(2))};
}

// Only reads: ownership stays as it is, and the gateway returned is the one to name to takeOver().
std::optional<StoredSession> SessionStore::find(const std::string& sessionId) {
    auto c = pool_.acquire();
    auto r = c->exec("SELECT gateway, state::text, acked FROM arena.sessions WHERE session_id = $1", {sessionId});
    if (r.rows() == 0) return std::nullopt;
    return StoredSession{r.row(0).text(0), r.row(0).text(1), static_cast<std::uint64_t>(r.row(0).integer(2))};
}

std::vector<StoredFrame> SessionStore::framesAfter(const std::string& sessionId, std::uint64_t seq) {
    auto c = pool_.acquire();
    // Strictly after: for seq 7 the first frame is 8 or later. An unknown session gives an empty
    // list.
    auto r = c->exec("SELECT seq, body FROM arena.session_frames WHERE session_id = $1 AND seq > $2 ORDER BY seq",
                     {sessionId, signedSeq(seq)});
    std::vector<StoredFrame> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({sessionId, static_cast<std::uint64_t>(r.row(i).integer(0)), r.row(i).text(1)});
    return out;
}

void SessionStore::close(const std::string& sessionId) {
    auto c = pool_.acquire();
    // The frames go by cascade, whichever gateway owns the session.
    c->exec("DELETE FROM arena.sessions WHERE session_id = $1", {sessionId});
}

} // namespace talvine::arena::directory
