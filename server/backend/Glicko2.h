#pragma once
// Glicko-2 (Glickman, "Example of the Glicko-2 system"): one rating period's update of a player's
// rating, deviation and volatility from the games of that period. A pure function on the public scale
// (ratings around 1500).
#include <vector>

namespace talvine::backend {

// A new player starts at 1500, deviation 350, volatility 0.06 (PlayerStats' values).
struct Glicko2Rating {
    double rating = 0;
    double deviation = 0;
    double volatility = 0;
};

// One game of the period: the opponent as rated before it, and the score (1 win, 0.5 draw, 0 loss).
struct Glicko2Game {
    double opponentRating = 0;
    double opponentDeviation = 0;
    double score = 0;
};

// The player after the period. tau, the system constant, limits how fast volatility moves (0.3 to 1.2
// are sensible). With no games only the deviation grows.
Glicko2Rating glicko2(const Glicko2Rating& player, const std::vector<Glicko2Game>& games, double tau);

} // namespace talvine::backend
