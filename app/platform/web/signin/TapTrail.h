#pragma once
// The taps of the scene on screen, by the paths of the objects they reached, so a sign-in that leaves
// the page (the redirect to the issuer) brings the player back to where they were: the page keeps the
// trail with the sign-in, and once it is back the same taps are made again, each once its object is
// shown, through the hit path as a finger's would be.
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace talvine::signin {

// A tap at a point of the design canvas, before it is dispatched: the object it reaches joins the
// trail (the last 8 taps); a new scene starts a new trail.
void noteTap(engine::Engine& engine, engine::Vec2 point);
// The trail: {"scene": name, "taps": [path, ...]}.
nlohmann::json tapTrail();
// Makes the taps of a trail that came back with the page, in order, each once the trail's scene is up
// and its object is shown; gives up after 10 s. A trail that is not one does nothing.
void replayTrail(engine::Engine& engine, const nlohmann::json& trail);
// The sign-in the page came back from has been handed over: the replay makes no more taps.
void endReplay();

} // namespace talvine::signin
