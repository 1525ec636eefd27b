// The player actions of the form API: the player's own profile and another's, a new name and picture,
// the leaderboards (LeaderboardCache.h) and reports of a player.
#include <cctype>
#include <cmath>

#include "backend/FormApi.h"
#include "backend/FormContext.h"
#include "backend/LeaderboardCache.h"
#include "backend/Replies.h"
#include "backend/ReportChat.h"
#include "backend/Values.h"
#include "common/Form.h"
#include "protocol/Actions.h"
#include "protocol/Passwords.h"
#include "protocol/PlayerNames.h"

namespace talvine::backend {

using server::Form;
namespace boardRules = protocol::leaderboard;
namespace profileRules = protocol::profile;
namespace reportRules = protocol::report;

namespace {

// Rounds to the nearest whole number, halves away from zero, so 1499.5 is shown as 1500. The store
// rounds the ratings of the leaderboard with llround too.
std::int64_t shownRating(const PlayerStats& s) {
    return std::llround(s.rating);
}

// Why a name cannot be taken; empty when it can.
std::string nameRefusal(const std::string& name) {
    switch (protocol::nameProblem(name)) {
    case protocol::NameProblem::None:
        return {};
    case protocol::NameProblem::Character:
        return "Your name may have only letters, digits, spaces and . _ -";
    case protocol::NameProblem::TooShort:
    case protocol::NameProblem::TooLong:
        break;
    }
    return "Your name must be " + std::to_string(profileRules::MinName) + " to " +
           std::to_string(profileRules::MaxName) + " characters long.";
}

// Takes one spelling per picture. For "Avatar (7)" the prefix is 8 characters and the whole 10, so
// digits is the 1 character between the brackets; "Avatar ()" is stopped by the size check and
// "Avatar (07)" by the leading zero. The comparison with to_string at the end refuses other
// spellings that wholeNumber might accept.
bool isAvatar(const std::string& avatar) {
    const std::string prefix = "Avatar (";
    if (avatar.size() <= prefix.size() + 1 || avatar.rfind(prefix, 0) != 0 || avatar.back() != ')') return false;
    const std::string digits = avatar.substr(prefix.size(), avatar.size() - prefix.size() - 1);
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return false;
    auto n = wholeNumber(digits);
    return n && *n >= 1 && *n <= profileRules::AvatarCount && std::to_string(*n) == digits;
}

// Zero and negative numbers count as no id, just like text that is no whole number, so callers
// need one check before they use it.
std::optional<std::int64_t> playerIdOf(const Form& f) {
    auto id = wholeNumber(f.value("player_id"));
    return id && *id > 0 ? id : std::nullopt;
}

} // namespace

// Counts under the key action:u:id, for example profile:u:42, so a player who uses up one action
// can still use the others. ctx.user is dereferenced unchecked: the action must have a signed-in
// user before it calls this.
bool FormApi::withinUserRate(const char* action, const Context& ctx) {
    const auto rate = RateSettings::from(ctx.cfg());
    if (limits_->open.allow(std::string(action) + ":u:" + std::to_string(ctx.user->id), rate.playerActionsPerUser,
                            rate.windowSeconds, ctx.now))
        return true;
    refused(Limit::UserRate);
    return false;
}

FormApi::Answer FormApi::profile(const Form&, Context& ctx) {
    if (!withinUserRate("profile", ctx)) return notOk("Too many requests. Please try again later.");
    auto p = parts_.store.playerProfile(ctx.user->id);
    if (!p) return notValid();
    const PlayerStats& s = p->stats;
    return ok("", {{"user_id", p->userId},
                   {"name", p->name},
                   {"avatar", p->image},
                   {"rating", shownRating(s)},
                   {"games", s.games},
                   {"wins", s.wins},
                   {"losses", s.losses},
                   {"draws", s.draws},
                   {"longest_streak", s.longestStreak},
                   {"coins_won", s.coinsWon}});
}

// A malformed id and an id without a player get the same answer. Of the record just the id, name,
// picture, rating and number of games go out; wins, losses and coins are left to profile().
FormApi::Answer FormApi::playerProfile(const Form& f, Context& ctx) {
    if (!withinUserRate("player_profile", ctx)) return notOk("Too many requests. Please try again later.");
    auto id = playerIdOf(f);
    auto p = id ? parts_.store.playerProfile(*id) : std::nullopt;
    if (!p) return notOk("This player could not be found.");
    return ok("", {{"user_id", p->userId},
                   {"name", p->name},
                   {"avatar", p->image},
                   {"rating", shownRating(p->stats)},
                   {"games", p->stats.games}});
}

// Both fields are checked before the store is called, and the store writes them in one statement,
// so a bad avatar does not leave a new name behind. The trimmed texts are what is checked, stored
// and sent back.
FormApi::Answer FormApi::updateProfile(const Form& f, Context& ctx) {
    if (!withinUserRate("update_profile", ctx)) return notOk("Too many requests. Please try again later.");
    const std::string name = trim(f.value("name"));
    if (auto why = nameRefusal(name); !why.empty()) return notOk(why);
    const std::string avatar = trim(f.value("avatar"));
    if (!isAvatar(avatar)) return notOk("Please choose one of the avatars.");
    if (!parts_.store.updateProfile(ctx.user->id, name, avatar)) return notValid();
    return ok("Your profile has been saved.", {{"name", name}, {"avatar", avatar}});
}

FormApi::Answer FormApi::leaderboard(const Form& f, Context& ctx) {
    if (!withinUserRate("leaderboard", ctx)) return notOk("Too many requests. Please try again later.");
    const std::string boardName = f.value("board");
    if (boardName != boardRules::Rating && boardName != boardRules::Week) return notOk("board must be rating or week.");
    const std::string pageText = trim(f.value("page"));
    auto page = pageText.empty() ? std::optional<std::int64_t>(0) : wholeNumber(pageText);
    if (!page || *page >= boardRules::MaxPages)
        return notOk("page must be a whole number from 0 to " + std::to_string(boardRules::MaxPages - 1) + ".");
    const Board board = boardName == boardRules::Rating ? Board::Rating : Board::Week;
    const auto pages = limits_->boards.pages(board, ctx.now, RatingSettings::from(ctx.cfg()).leaderboardCacheSeconds);
    // Asks for the week of the cached pages, not the week of ctx.now: a cache entry that outlives
    // the change of week then still has rows and own place of one week.
    const BoardPlace own = parts_.store.boardPlace(board, ctx.user->id, pages->weekStart);
    const auto at = static_cast<std::size_t>(*page);
    // The reply is put together as text because the cached rows are ready JSON. boardName goes in
    // unescaped, which holds only because it was compared with the two constants above. A page
    // past the end gets an empty list: with 3 pages, page 5 answers pages 3 and no rows.
    std::string out = R"({"status":"OK","message":"","data":{"board":")";
    out += boardName;
    out += R"(","page":)" + std::to_string(*page) + R"(,"pages":)" + std::to_string(pages->rows.size());
    out += R"(,"rows":)";
    out += at < pages->rows.size() ? pages->rows[at] : std::string("[]");
    out += R"(,"own":{"place":)" + std::to_string(own.place) + R"(,"value":)" + std::to_string(own.value) + "}}}";
    return {std::move(out)};
}

FormApi::Answer FormApi::reportPlayer(const Form& f, Context& ctx) {
    if (!withinUserRate("report_player", ctx)) return notOk("Too many requests. Please try again later.");
    auto reported = playerIdOf(f);
    if (!reported) return notOk("This player could not be found.");
    if (*reported == ctx.user->id) return notOk("You cannot report yourself.");
    const std::string room = trim(f.value("room_id"));
    // The room is needed because addReport knows a repeat by reporter, reported player and room
    // together.
    if (room.empty() || room.size() > 128) return notOk("The report must name the room.");
    const std::string reason = f.value("reason");
    if (reason != reportRules::Abuse && reason != reportRules::Cheating && reason != reportRules::Other)
        return notOk("Please choose why you report this player.");
    const auto chat = readReportChat(f.value("chat"));
    if (!chat.lines) return notOk(chat.refusal);
    NewReport r{ctx.user->id, *reported, room, reason, chat.lines->dump()};
    // A repeated report gets the same text as a new one, so its sender cannot tell them apart.
    // Being static, the text is built on the first call that gets here and copied after that.
    static const std::string thanks = ok("Thank you. Your report has been received and will be reviewed.");
    switch (parts_.store.addReport(r, RateSettings::from(ctx.cfg()).reportsPerHour, ctx.now)) {
    case ReportAdd::Added:
    case ReportAdd::Repeated:
        return thanks;
    case ReportAdd::UnknownPlayer:
        return notOk("This player could not be found.");
    case ReportAdd::TooMany:
        refused(Limit::Reports);
        return notOk("You have sent many reports in the last hour. Please try again later.");
    }
    return notOk("The report could not be stored.");
}

} // namespace talvine::backend
