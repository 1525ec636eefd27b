/*
 * Answers the arena's calls to the backend. handle() checks the secret, parses the body and passes
 * it to call(), which finds the operation in a fixed table and runs its handler. Handlers report
 * refusals in the reply's "status", while HTTP errors are kept for a bad secret or a malformed
 * body. The functions at the end read ids and shape game records.
 */
#include "backend/ArenaApi.h"

#include <cmath>

#include "backend/Replies.h"
#include "backend/ServiceSettings.h"
#include "backend/Values.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/ServerClock.h"
#include "protocol/Actions.h"
#include "protocol/InternalApi.h"

namespace talvine::backend {

using nlohmann::json;
namespace crypto = server::crypto;
namespace status = protocol::status;
namespace op = protocol::internal::op;

const std::vector<ArenaApi::Route>& ArenaApi::operations() {
    // Built once, on first use. The names are views, so each must refer to text that lives as long
    // as the program.
    static const std::vector<Route> table = {
        {op::Token, &ArenaApi::token},
        {op::GameStart, &ArenaApi::gameStart},
        {op::GameFinish, &ArenaApi::gameFinish},
        {op::GamesAbandon, &ArenaApi::gamesAbandon},
    };
    return table;
}

HttpReply ArenaApi::handle(const HttpRequest& req, const std::string& operation) {
    const std::string prefix = "Bearer ";
    // rfind with position 0 tests only the start of the header. Without the exact prefix the
    // secret counts as empty.
    std::string presented =
        req.authorization.rfind(prefix, 0) == 0 ? req.authorization.substr(prefix.size()) : std::string();
    // The empty test comes first because an unset secret would otherwise equal the empty one
    // presented by a call with no header.
    if (parts_.secrets.internalSecret.empty() ||
        !crypto::constantTimeEquals(presented, parts_.secrets.internalSecret)) {
        auto r = jsonReply(401, notOk("Not authorised."));
        r.headers.emplace_back("WWW-Authenticate", "Bearer");
        return r;
    }
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return jsonReply(400, notOk("The body must be a JSON object."));
    try {
        // A refusal by the operation still goes out as 200.
        return jsonReply(200, call(operation, body).dump());
    } catch (const json::exception&) {
        return jsonReply(400, notOk("A member has the wrong kind of value."));
    }
}

json ArenaApi::call(const std::string& operation, const json& body) {
    for (const auto& r : operations())
        if (r.name == operation) return (this->*r.run)(body);
    return arena::reply(status::NotOk, "Unknown operation.");
}

json ArenaApi::token(const json& body) {
    std::string token = body.value("token", "");
    const std::int64_t idle = LoginSettings::from(*parts_.config.snapshot().root).tokenIdleSeconds();
    // An empty or overlong token is turned away before it is hashed or looked up. The store is
    // asked by SHA-256, the form in which login saves tokens.
    auto u = token.empty() || token.size() > 128
                 ? std::nullopt
                 : parts_.store.userByToken(crypto::sha256Hex(token), parts_.clock.now(), idle);
    if (!u) return arena::reply(status::NotValid, "Unknown or revoked token.");
    const auto profile = parts_.store.playerProfile(u->id);
    // A player without a profile gets the rating of a default PlayerStats. Halves round away from
    // zero: 1500.5 becomes 1501.
    const std::int64_t rating = std::llround((profile ? profile->stats : PlayerStats{}).rating);
    return arena::reply(status::Ok, "", {{"id", u->id}, {"name", u->name}, {"image", u->image}, {"rating", rating}});
}

namespace arena {

json reply(std::string_view s, const std::string& message, const json& data) {
    return json{{"status", s}, {"message", message}, {"data", data}};
}

std::optional<std::int64_t> idOf(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        auto n = v.get<std::int64_t>();
        // Zero and negative numbers are refused. So is an unsigned value too large for int64,
        // since it turns negative when converted. A fraction such as 7.0 is neither an integer nor
        // text and gives nothing.
        return n > 0 ? std::optional(n) : std::nullopt;
    }
    if (v.is_string()) return wholeNumber(v.get<std::string>());
    return std::nullopt;
}

bool goodGameId(const std::string& id) {
    // The id passes when the search finds no character outside the list. An empty id would pass
    // that search, hence the separate test.
    return !id.empty() && id.size() <= 64 &&
           id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_:.") ==
               std::string::npos;
}

json gameJson(const GameRow& g) {
    json players = json::array();
    for (const auto& p : g.players)
        players.push_back(
            {{"id", p.userId}, {"name", p.name}, {"from_deposit", p.fromDeposit}, {"from_coin", p.fromCoin}});
    return json{{"game_id", g.gameId},        {"room_id", g.roomId},  {"stake", g.stake},
                {"status", g.status},         {"winner", g.winnerId}, {"winning_amount", g.winningAmount},
                {"commission", g.commission}, {"players", players}};
}

json finishJson(const GameRow& g) {
    // Adds to the plain game record, so both replies keep the same members. "ratings" is an empty
    // list when no rating changed hands.
    json out = gameJson(g);
    json ratings = json::array();
    for (const auto& r : g.ratings) ratings.push_back({{"id", r.userId}, {"rating", r.rating}, {"change", r.change}});
    out["ratings"] = std::move(ratings);
    return out;
}

} // namespace arena

} // namespace talvine::backend
