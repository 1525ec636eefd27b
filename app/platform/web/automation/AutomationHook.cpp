// The test build's hook: the automation mode's commands (platform/desktop/automation) answered for the
// page, so a browser test drives the real app in the page as the end-to-end tests drive the desktop's.
// The page calls talvineAutomation(line) (page/talvine-page.js); from the first command on, the clock runs
// by hand (until "realclock"). A browser test waits between commands itself: "wait" would block the page's only thread.
#include <memory>
#include <string>

#include <emscripten/emscripten.h>

#include "platform/desktop/automation/Automation.h"
#include "platform/desktop/render/Canvas.h"
#include "platform/web/host/PageHook.h"

namespace talvine {

namespace {
struct Hook {
    std::unique_ptr<automation::Automation> automation;
    bool* handClock = nullptr;
    std::string answer;
};
Hook& hook() {
    static Hook h;
    return h;
}
} // namespace

bool host::attachPageHook(engine::Engine& engine, bool& handClock) {
    hook().automation = std::make_unique<automation::Automation>(engine);
    hook().handClock = &handClock;
    const auto refuse = [](const char* why) {
        return [why](const nlohmann::json&) { return nlohmann::json{{"ok", false}, {"error", why}}; };
    };
    hook().automation->addCommand("wait", refuse("in the page, advance the clock and ask again"));
    hook().automation->addCommand("quit", refuse("the page runs until it is closed"));
    // The clock runs on real time again until the next command (bench/web times frames of a scene set up
    // by hand).
    hook().automation->addCommand("realclock", [](const nlohmann::json&) {
        *hook().handClock = false;
        return nlohmann::json{{"ok", true}};
    });
    // Where an object's centre is on the design canvas, so a test can touch it as a finger would.
    hook().automation->addCommand("where", [&engine](const nlohmann::json& r) {
        const auto path = r.find("path");
        engine::GameObject* object =
            path != r.end() && path->is_string() ? engine.findByPath(path->get<std::string>()) : nullptr;
        if (!object) return nlohmann::json{{"ok", false}, {"error", "no object at that path"}};
        const engine::Vec2 centre = object->worldTransform().apply({0, 0});
        return nlohmann::json{{"ok", true}, {"x", centre.x}, {"y", centre.y}};
    });
    return true;
}

// Automation's screenshot command: in the page the browser takes them (the canvas is what it shows).
bool render::screenshotHeadless(engine::Engine&, const std::filesystem::path&, std::string& error) {
    error = "take screenshots from the browser";
    return false;
}

} // namespace talvine

extern "C" EMSCRIPTEN_KEEPALIVE const char* talvine_automation(const char* line) {
    using talvine::hook;
    if (!hook().automation || !line) return "{\"ok\":false,\"error\":\"no hook\"}";
    *hook().handClock = true;
    hook().answer = hook().automation->handleLine(line);
    return hook().answer.c_str();
}
