/*
 * Computes a player's rating update on Glicko-2's internal scale and converts the result back.
 * glicko2 first sums over the games how much they reveal and how far the scores differ from
 * expectation. newVolatility then finds the new volatility by iteration, and that value widens the
 * old deviation before the games narrow it again. The functions keep no state.
 */
#include "backend/Glicko2.h"

#include <cmath>
#include <numbers>

namespace talvine::backend {

namespace {

constexpr double kScale = 173.7178; // 400 / ln 10: the public scale over Glicko-2's own
constexpr double kCentre = 1500;
constexpr double kTolerance = 0.000001;

// Weight of an opponent's result: 1 at deviation 0, falling as the deviation grows, so uncertain
// opponents count less.
double g(double phi) {
    return 1 / std::sqrt(1 + 3 * phi * phi / (std::numbers::pi * std::numbers::pi));
}

double expected(double mu, double muJ, double phiJ) {
    return 1 / (1 + std::exp(-g(phiJ) * (mu - muJ)));
}

// The new volatility: the root of f by the Illinois method (step 5 of the paper).
double newVolatility(double phi, double sigma, double v, double delta, double tau) {
    // The search runs on x = ln(sigma^2), which keeps the volatility positive; tau must be above
    // zero, as f divides by its square.
    const double a = std::log(sigma * sigma);
    auto f = [&](double x) {
        const double ex = std::exp(x);
        const double d = phi * phi + v + ex;
        return ex * (delta * delta - phi * phi - v - ex) / (2 * d * d) - (x - a) / (tau * tau);
    };
    double lo = a;
    double hi = 0;
    if (delta * delta > phi * phi + v) {
        hi = std::log(delta * delta - phi * phi - v);
    } else {
        // f(a) is not positive here, so step down from a by tau until f is no longer negative; the
        // root then lies between.
        int k = 1;
        while (f(a - k * tau) < 0 && k < 1000) ++k;
        hi = a - k * tau;
    }
    double fLo = f(lo), fHi = f(hi);
    // Bounded: the interval halves at least every other step.
    for (int i = 0; i < 200 && std::fabs(hi - lo) > kTolerance; ++i) {
        const double c = lo + (lo - hi) * fLo / (fHi - fLo);
        const double fC = f(c);
        // A sign change between c and hi makes hi the other end of the bracket. Otherwise lo stays
        // and its value is halved, which keeps a stale end from slowing the search.
        if (fC * fHi <= 0) {
            lo = hi;
            fLo = fHi;
        } else {
            fLo /= 2;
        }
        hi = c;
        fHi = fC;
    }
    return std::exp(lo / 2);
}

} // namespace

Glicko2Rating glicko2(const Glicko2Rating& player, const std::vector<Glicko2Game>& games, double tau) {
    const double mu = (player.rating - kCentre) / kScale;
    const double phi = player.deviation / kScale;
    const double sigma = player.volatility;
    // Must come before the sums: with no games vInverse would stay 0 and 1 / vInverse would not be
    // finite.
    if (games.empty()) return {player.rating, std::sqrt(phi * phi + sigma * sigma) * kScale, sigma};
    double vInverse = 0;
    double sum = 0;
    for (const auto& game : games) {
        const double muJ = (game.opponentRating - kCentre) / kScale;
        const double phiJ = game.opponentDeviation / kScale;
        const double e = expected(mu, muJ, phiJ);
        vInverse += g(phiJ) * g(phiJ) * e * (1 - e);
        sum += g(phiJ) * (game.score - e);
    }
    const double v = 1 / vInverse;
    const double sigmaNew = newVolatility(phi, sigma, v, v * sum, tau);
    const double phiStar = std::sqrt(phi * phi + sigmaNew * sigmaNew);
    const double phiNew = 1 / std::sqrt(1 / (phiStar * phiStar) + 1 / v);
    const double muNew = mu + phiNew * phiNew * sum;
    return {muNew * kScale + kCentre, phiNew * kScale, sigmaNew};
}

} // namespace talvine::backend
