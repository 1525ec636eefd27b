// The frequency caps' rule with the app's default settings (180 s interval, 5 minutes quiet after
// sign-up, a match's result every third), walked along one timeline on the engine's clock.
#include "platform/ads/FrequencyCaps.h"

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

namespace talvine::testing {
namespace {

// Walks one FrequencyCaps and one engine clock through the table, each step asking fill once.
// State carries over from step to step, since an answered fill moves the interval and the match
// count, so inserting, dropping or reordering a row changes what later rows must expect. At 405 s
// the third match is due but just 3 s have passed since 402 s; the count is kept, so the match at
// 590 s, 188 s after the last advert, is filled.
TEST(FrequencyCaps, OneUnaskedAdvertPerIntervalNoneAfterSignUpTheResultEveryThirdMatch) {
    struct Step {
        double at; // seconds on the clock
        bool signUp;
        std::string_view slot;
        bool filled;
        const char* why;
    };
    using namespace ads::slot;
    const std::vector<Step> timeline = {
        {0, false, Lobby, true, "the first of the run"},
        {0, false, Settings, false, "the settings panel: never"},
        {0, false, SharePage, false, "the share page: never"},
        {179.9, false, Lobby, false, "inside the interval"},
        {180, false, "", true, "the interval is over; a slot with no rule of its own"},
        {400, false, MatchEnd, false, "the first match"},
        {401, false, MatchEnd, false, "the second"},
        {402, false, MatchEnd, true, "the third"},
        {403, false, MatchEnd, false, "counted again from one"},
        {404, false, MatchEnd, false, ""},
        {405, false, MatchEnd, false, "a third inside the interval"},
        {590, false, MatchEnd, true, "the next match after it"},
        {770, false, SharePage, false, "never, however long since the last"},
        {800, true, Lobby, false, "signed up just now"},
        {1099.9, false, Lobby, false, "still in the quiet time"},
        {1100, false, Lobby, true, "five minutes on"},
    };
    engine::Engine engine;
    ads::FrequencyCaps caps(engine, settings::Settings{});
    for (const Step& step : timeline) {
        // Rows sharing a time leave the clock alone. Times must not decrease, as the clock cannot
        // be turned back here.
        if (step.at > engine.time()) engine.advance(step.at - engine.time());
        if (step.signUp) caps.signedUp();
        EXPECT_EQ(caps.fill(step.slot), step.filled) << step.at << " s, " << step.slot << ": " << step.why;
    }
}

} // namespace
} // namespace talvine::testing
