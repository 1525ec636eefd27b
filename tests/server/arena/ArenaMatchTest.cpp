// Whole matches between two real clients over WebSockets, settled on the real backend.
#include <functional>

#include "ArenaFixture.h"
#include "rules/State.h"

namespace talvine::test {
namespace {

using messages::EndReason;

// Columns of a whole game without a line of four (found once by a depth-first search on the rules).
std::vector<int> drawnGame() {
    std::vector<int> moves;
    board::State s;
    // Bounds the search. If it runs out, every level pops its move on the way back and the list
    // ends up empty, which the caller's size check catches.
    int budget = 2'000'000;
    std::function<bool(int)> dfs = [&](int ply) {
        // Seven columns of six cells make 42 moves, so reaching this ply means the board is full.
        if (ply == 42) return true;
        if (--budget < 0) return false;
        for (int c : {0, 1, 2, 3, 4, 5, 6}) {
            if (!s.isValidMove(c)) continue;
            // The position is saved whole, because a rejected or dead-end move is undone by
            // copying it back.
            board::State before = board::State::boardWithExpansion(s);
            s.makeMove(c, ply % 2 ? board::State::O : board::State::X);
            // A move that completes a line is never kept, whichever side made it, so the 42nd move
            // leaves no winner either.
            if (!s.checkWinState()) {
                moves.push_back(c);
                if (dfs(ply + 1)) return true;
                moves.pop_back();
            }
            s = board::State::boardWithExpansion(before);
        }
        return false;
    };
    dfs(0);
    return moves;
}

TEST_F(ArenaFixture, AStakeMatchIsPlayedToAWinnerAndSettledOnceInBothHistories) {
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = seat(a, b, 50);
    // Both saw the other in ROOM_INFO before the deal.
    auto info = read<messages::RoomInfo>(a->seen[a->seen.size() - 2]);
    ASSERT_TRUE(info) << a->seen[a->seen.size() - 2];
    ASSERT_EQ(info->players.size(), 2u);
    EXPECT_EQ(info->players[1].displayName, "Ravi");
    EXPECT_EQ(info->players[1].playerId, b.account.id);
    EXPECT_EQ(balance(a)["deposit_coin"], 50) << "the stake is taken before the game starts";
    EXPECT_EQ(balance(b)["deposit_coin"], 50);

    Player& first = firstTurn(a, b);
    Player& second = &first == &a ? b : a;
    // Only the turn player's move counts, only a legal column, only once a turn.
    second->chat(room, move(4));
    first->chat(room, move(9));
    play(first, second, room, 0);
    first->chat(room, move(0));
    EXPECT_NE(a->waitTag(tags::Turn), "");
    play(second, first, room, 1);
    play(first, second, room, 0);
    play(second, first, room, 1);
    play(first, second, room, 0);
    play(second, first, room, 1);
    play(first, second, room, 0);
    for (Player* p : {&a, &b}) {
        auto won = read<messages::WinnerPlayer>((*p)->waitTag(tags::WinnerPlayer));
        ASSERT_TRUE(won);
        EXPECT_EQ(won->player, first.account.id);
        EXPECT_EQ(won->reason, EndReason::Played);
        ASSERT_EQ(won->cells.size(), 4u);
        for (const auto& cell : won->cells) EXPECT_EQ(cell.column, 0);
        EXPECT_EQ(won->cells[0].row, 5) << "rows are counted from the top";
    }
    // Once the backend has settled the game, both are told what the winner was paid.
    for (Player* p : {&a, &b}) {
        auto settled = read<messages::StakeSettled>((*p)->waitTag(tags::StakeSettled));
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->stake, 50);
        EXPECT_EQ(settled->winner, first.account.id);
        EXPECT_EQ(settled->prize, 90);
        // And the players' new ratings: the winner's up, the loser's down.
        ASSERT_EQ(settled->ratings.size(), 2u);
        for (const auto& r : settled->ratings) EXPECT_EQ(r.change > 0, r.player == first.account.id) << r.player;
    }
    ASSERT_TRUE(waitForHistory(first));
    EXPECT_EQ(balance(first)["coin"], 90) << "the pot less 10 % commission, once";
    EXPECT_EQ(balance(second)["coin"], 0);
    for (Player* p : {&a, &b}) {
        auto h = history(*p);
        ASSERT_EQ(h.size(), 1u) << h.dump();
        EXPECT_EQ(h[0]["result"], "won");
        EXPECT_EQ(h[0]["room_id"], room);
        EXPECT_EQ(h[0]["winner_player"], first.id());
    }
    // A move after the end changes nothing and settles nothing again.
    second->chat(room, move(2));
    hall->advance(60'000);
    EXPECT_EQ(balance(first)["coin"], 90);
    EXPECT_EQ(history(a).size(), 1u);
}

TEST_F(ArenaFixture, AFullBoardWithoutALineIsADrawAndReturnsTheStakes) {
    const std::vector<int> moves = drawnGame();
    ASSERT_EQ(moves.size(), 42u);
    Player a = player(60), b = player(60);
    const std::string room = seat(a, b, 50);
    Player* turn = &firstTurn(a, b);
    Player* other = turn == &a ? &b : &a;
    for (int column : moves) {
        play(*turn, *other, room, column);
        std::swap(turn, other);
    }
    for (Player* p : {&a, &b}) {
        auto drawn = read<messages::DrawGame>((*p)->waitTag(tags::DrawGame));
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->reason, EndReason::Played);
    }
    auto settled = read<messages::StakeSettled>(a->waitTag(tags::StakeSettled));
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->winner, 0) << "no winner: every stake went back";
    EXPECT_EQ(settled->prize, 0);
    ASSERT_EQ(settled->ratings.size(), 2u);
    for (const auto& r : settled->ratings) EXPECT_EQ(r.change, 0) << "a draw between equals moves neither";
    ASSERT_TRUE(waitForHistory(a));
    EXPECT_EQ(balance(a)["deposit_coin"], 60);
    EXPECT_EQ(balance(b)["deposit_coin"], 60);
    EXPECT_EQ(history(b)[0]["result"], "draw");
}

TEST_F(ArenaFixture, LeavingDuringAGameForfeitsIt) {
    Player a = player(), b = player();
    const std::string room = seat(a, b, 50);
    Player& first = firstTurn(a, b);
    Player& second = &first == &a ? b : a;
    play(first, second, room, 3);
    second->chat(room, R"({"TAG":"LEAVE_GAME"})");
    auto won = read<messages::WinnerPlayer>(first->waitTag(tags::WinnerPlayer));
    ASSERT_TRUE(won);
    EXPECT_EQ(won->player, first.account.id);
    EXPECT_TRUE(won->cells.empty());
    EXPECT_EQ(won->reason, EndReason::Left);
    ASSERT_TRUE(waitForHistory(first));
    EXPECT_EQ(balance(first)["coin"], 90);
    EXPECT_EQ(balance(second)["deposit_coin"], 50);
    // The leaver is out of the room: its chat there is refused.
    auto refused = second->replyTo(
        second->chat(room, R"({"TAG":"CHAT", "player":"x", "message":"hi", "player_id":")" + second.id() + "\"}"));
    EXPECT_EQ(refused.code, rooms::code::NotFound);
}

// A friend joining a private table by its code learns its stake from the join and pays only by asking for
// the game.
TEST_F(ArenaFixture, AFriendAtAPrivateTableLearnsItsStakeAndPaysNothingBeforeAskingForTheGame) {
    Player host = player(100, "Asha"), friendly = player(100, "Ravi");
    const std::string room = joinedNotAsked(host, friendly, 30, 2);
    // Each reply names the room's properties, the join's included (the fixture checked it went through).
    auto again = friendly->roomOp(rooms::op::Join, room);
    ASSERT_TRUE(again.room);
    EXPECT_EQ(again.room->properties, (rooms::Properties{{"FEE", 30}, {"ROOM_TYPE", 2}}));
    EXPECT_EQ(friendly->roomOp(rooms::op::Subscribe, room).room->properties.at("FEE"), 30);
    hall->advance(5000);
    EXPECT_EQ(balance(friendly)["deposit_coin"], 100) << "seated, not yet agreed";
    EXPECT_EQ(balance(host)["deposit_coin"], 100);
    friendly->chat(room, gameRequest("Ravi"));
    EXPECT_NE(friendly->waitTag(tags::StartDeal), "");
    EXPECT_EQ(balance(friendly)["deposit_coin"], 70);
    EXPECT_EQ(balance(host)["deposit_coin"], 70);
}

// The one moment a stake is taken while a player still waits: both have asked, the backend is taking the
// stakes. Who leaves then gets theirs back, and so does the one left waiting.
TEST_F(ArenaFixture, APlayerWhoLeavesWhileTheStakesAreBeingTakenGetsThemBack) {
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = joinedNotAsked(a, b, 40);
    backend.pause(); // the stakes' call waits unanswered
    b->chat(room, gameRequest("Ravi"));
    std::optional<messages::RoomInfo> both;
    while (!both || both->players.size() < 2) {
        both = read<messages::RoomInfo>(b->waitTag(tags::RoomInfo));
        ASSERT_TRUE(both);
    }
    a->chat(room, R"({"TAG":"LEAVE_GAME"})");
    EXPECT_EQ(a->roomOp(rooms::op::Leave, room).code, rooms::code::NotFound) << "out of the room already";
    backend.resume();
    ASSERT_TRUE(waitForHistory(a));
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    EXPECT_EQ(balance(a)["deposit_coin"], 100);
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
}

TEST_F(ArenaFixture, APlayerWhoCannotPayIsToldAndNoGameStarts) {
    Player a = player(100), poor = player(0);
    const std::string room = joinedNotAsked(a, poor);
    poor->chat(room, gameRequest("Poor"));
    for (Player* p : {&a, &poor}) {
        std::optional<rooms::ServiceFrame> f;
        while ((f = (*p)->next()) && f->ev != rooms::event::RoomClosed) EXPECT_NE(f->text, "START_DEAL");
        ASSERT_TRUE(f) << "the room closes with a reason";
        EXPECT_NE(f->text.find("enough coins"), std::string::npos) << f->text;
    }
    EXPECT_EQ(balance(a)["deposit_coin"], 100) << "nothing is taken from the one who could pay";
    EXPECT_EQ(a->roomOp(rooms::op::Join, room).code, rooms::code::NotFound);
}

TEST_F(ArenaFixture, ATurnThatRunsOutIsPlayedForTheAbsentPlayerAndTwoInARowLose) {
    Player a = player(), b = player();
    const std::string room = seat(a, b, 10);
    Player& first = firstTurn(a, b);
    Player& second = &first == &a ? b : a;
    a->seen.clear();
    hall->advance(30'000);
    auto done = read<messages::MoveDone>(a->waitTag(tags::MoveDone));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->column, 3) << "the free column nearest the middle";
    EXPECT_EQ(done->player, first.account.id);
    EXPECT_NE(b->waitTag(tags::MoveDone), "");
    std::vector<float> counted;
    for (const auto& text : a->seen)
        if (auto tick = read<messages::TimeValue>(text)) counted.push_back(tick->seconds);
    ASSERT_EQ(counted.size(), 31u);
    EXPECT_EQ(counted.front(), 30);
    EXPECT_EQ(counted.back(), 0);
    play(second, first, room, 2);
    hall->advance(30'000);
    auto won = read<messages::WinnerPlayer>(a->waitTag(tags::WinnerPlayer));
    ASSERT_TRUE(won);
    EXPECT_EQ(won->player, second.account.id) << "the second time-out in a row loses";
    EXPECT_EQ(won->reason, EndReason::OutOfTime);
}

} // namespace
} // namespace talvine::test
