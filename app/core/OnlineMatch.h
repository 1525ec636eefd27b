#pragma once
// How the board screen reaches the game server during an online match, without knowing the room
// client: app/online's MultiplayerController implements it. A send that cannot go out is dropped.
namespace talvine::core {

class OnlineMatch {
public:
    virtual ~OnlineMatch() = default;
    virtual void MakeMove(int move) = 0;
    virtual void TurnRecived() = 0;
    // Leaves the game; while a rematch is offered, declines it first.
    virtual void LeaveGame() = 0;
    virtual void MoveComplete() = 0;
    // Gives up the game under way ("RESIGN").
    virtual void Resign() = 0;
    // The answer to the game server's rematch offer ("REMATCH").
    virtual void AnswerRematch(bool accept) = 0;
};

} // namespace talvine::core
