/*
 * Checks a request against its slot's rule first, then against the quiet time and the interval.
 * Only a filled request moves lastAdvert_, so refusals don't put the next advert off.
 */
#include "platform/ads/FrequencyCaps.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace talvine::ads {

FrequencyCaps::FrequencyCaps(const engine::Engine& engine, const settings::Settings& settings)
    : engine_(engine), interval_(settings.adIntervalSeconds), quietAfterSignUp_(settings.adQuietAfterSignUpSeconds),
      matchEndEvery_(settings.adResultEveryMatches) {}

bool FrequencyCaps::fill(std::string_view from) {
    if (from == slot::SharePage || from == slot::Settings) return false;
    const bool matchEnd = from == slot::MatchEnd;
    if (matchEnd) {
        // Every match counts, also one whose advert the interval or the quiet time held back.
        matchEnds_ = std::min(matchEnds_ + 1, matchEndEvery_);
        // With matchEndEvery_ at 3, two requests are refused and the third may fill. If the times
        // refuse it, the count stays at 3 and the next match end can fill.
        if (matchEnds_ < matchEndEvery_) return false;
    }
    const double now = engine_.time();
    const bool quiet = signedUpAt_ && now < *signedUpAt_ + quietAfterSignUp_;
    const bool tooSoon = lastAdvert_ && now < *lastAdvert_ + interval_;
    if (quiet || tooSoon) return false;
    if (matchEnd) matchEnds_ = 0;
    lastAdvert_ = now;
    return true;
}

void FrequencyCaps::signedUp() {
    signedUpAt_ = engine_.time();
}

} // namespace talvine::ads
