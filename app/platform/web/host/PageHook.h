#pragma once
// The test build's hook into the page (web/automation/AutomationHook.cpp): the automation mode's commands
// for a browser test. The page build links none, and the app runs as players have it.
#include "platform/engine/Engine.h"

namespace talvine::host {

// Attaches the hook to the run; handClock turns true while a test drives the clock by hand. False
// (and nothing attached) without the hook.
bool attachPageHook(engine::Engine& engine, bool& handClock);

} // namespace talvine::host
