/*
 * Answers JSON commands by acting on the engine, one command at a time. run reads a line,
 * handleLine parses it, dispatch finds the handler by the "cmd" text, and the handler's JSON goes
 * back as one line. The constructor registers the built-in handlers, which share the engine, the
 * log capture and the quit flag through the captured this. A handler reports trouble by returning
 * fail or by throwing, and dispatch turns a std::exception into the same kind of answer.
 */
#include "platform/desktop/automation/Automation.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "platform/desktop/render/Canvas.h"
#include "platform/log/Log.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"

namespace talvine::automation {

using nlohmann::json;

// The header knows this type by name only and holds it by pointer, so the destructor has to be
// defined in this file, where the type is complete.
struct Automation::LogTap {
    log::LogCapture capture;
};

namespace {
json fail(std::string error) {
    return {{"ok", false}, {"error", std::move(error)}};
}
json ok() {
    return {{"ok", true}};
}

// The reference points into request and is good only as long as request lives. A missing or
// non-text value throws, and dispatch answers with the message.
const std::string& requireString(const json& request, const char* key) {
    auto it = request.find(key);
    if (it == request.end() || !it->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    return it->get_ref<const std::string&>();
}

// An unknown path throws, so handlers use the result without a null check.
engine::GameObject& requireObject(engine::Engine& engine, const json& request) {
    const std::string& path = requireString(request, "path");
    engine::GameObject* object = engine.findByPath(path);
    if (!object) throw std::invalid_argument("no object at path: " + path);
    return *object;
}

// Builds the node for one object and, by recursion, for its shown children. It doesn't test the
// object itself: dumpTree and the child loop leave out inactive ones before the call, which is why
// "shown" can start as true.
json describeObject(const engine::GameObject& o) {
    json node = {{"name", o.name()}, {"path", o.path()}, {"shown", true}};
    bool tappable = false;
    for (auto& c : o.components()) {
        c->describe(node);
        tappable = tappable || c->tappable();
    }
    // Written after the components have had the node, so this value stands even if one of them set
    // the same key.
    node["tappable"] = tappable;
    if (!o.tag().empty()) node["tag"] = o.tag();
    json children = json::array();
    for (auto& ch : o.children())
        if (!ch->destroyed() && ch->activeSelf()) children.push_back(describeObject(*ch));
    // An object without shown children has no "children" key at all, so readers must not count on
    // an empty array.
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}
} // namespace

Automation::Automation(engine::Engine& engine) : engine_(engine), logs_(std::make_unique<LogTap>()) {
    addCommand("load", [this](const json& r) {
        const std::string& scene = requireString(r, "scene");
        if (!engine_.hasScene(scene)) return fail("no such scene: " + scene);
        engine_.loadSceneNow(scene);
        // Read back from the engine after the load, so the answer tells what is active now and not
        // what was asked for.
        return json{{"ok", true}, {"scene", engine_.activeSceneName()}, {"index", engine_.activeSceneIndex()}};
    });
    addCommand("tap", [this](const json& r) {
        std::string error;
        if (!ui::tapObject(engine_, requireObject(engine_, r), error)) return fail(error);
        return ok();
    });
    // The pointer held down on an object (its pressed look can be looked at); the next tap lifts it.
    addCommand("press", [this](const json& r) {
        std::string error;
        if (!ui::pressObject(engine_, requireObject(engine_, r), error)) return fail(error);
        return ok();
    });
    addCommand("type", [this](const json& r) {
        engine::GameObject& object = requireObject(engine_, r);
        const std::string& text = requireString(r, "text");
        auto* field = object.getComponent<ui::InputField>();
        if (!field) return fail("not an input field: " + object.path());
        std::string error;
        // The tap goes the same way as the "tap" command, so a field that it can't reach answers
        // with an error and keeps its old text. A field that already has the focus is not tapped
        // again.
        if (!field->focused() && !ui::tapObject(engine_, object, error)) return fail(error);
        field->setText(text);
        return ok();
    });
    addCommand("key", [this](const json& r) {
        const std::string& key = requireString(r, "key");
        // Backspace and enter answer with a plain ok, while escape and the digits also tell what
        // the call returned. A digit counts only as a single character: "7" is a shortcut, "12" is
        // an unknown key.
        if (key == "backspace")
            ui::pressBackspace();
        else if (key == "enter")
            ui::pressEnter();
        else if (key == "escape")
            return json{{"ok", true}, {"closed", ui::pressBack(engine_)}};
        else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
            return json{{"ok", true}, {"pressed", ui::pressShortcut(engine_, key[0])}};
        else
            return fail("unknown key: " + key);
        return ok();
    });
    // The mouse moves to an object's centre ("path") or to a point ("x", "y"); "leave" takes it off the window.
    addCommand("hover", [this](const json& r) {
        if (r.value("leave", false)) {
            ui::pointTo(std::nullopt);
            return ok();
        }
        engine::Vec2 point;
        if (r.contains("path")) {
            // The local origin put through the world transform gives a point in the same
            // coordinates as "x" and "y", so both forms share the steps below.
            point = requireObject(engine_, r).worldTransform().apply({0, 0});
        } else {
            auto x = r.find("x"), y = r.find("y");
            if (x == r.end() || y == r.end() || !x->is_number() || !y->is_number())
                return fail("\"path\", or \"x\" and \"y\" as numbers, must be given");
            point = {x->get<float>(), y->get<float>()};
            // Tested after the conversion: 1e300 is a finite double in the JSON but becomes
            // infinite as a float.
            if (!std::isfinite(point.x) || !std::isfinite(point.y)) return fail("\"x\" and \"y\" must be finite");
        }
        ui::pointTo(point);
        // The object found here can differ from the one named by "path", for example when another
        // lies over it; "over" is empty when nothing is hit.
        engine::GameObject* under = ui::hitTest(engine_, point);
        return json{{"ok", true}, {"over", under ? under->path() : std::string()}};
    });
    addCommand("advance", [this](const json& r) {
        auto it = r.find("seconds");
        if (it == r.end() || !it->is_number()) return fail("\"seconds\" must be a number");
        const double seconds = it->get<double>();
        // The finite test is needed beside the range: both comparisons are false for NaN, which
        // would otherwise pass. 0 and 3600 themselves are accepted.
        if (!std::isfinite(seconds) || seconds < 0 || seconds > 3600) return fail("\"seconds\" must be from 0 to 3600");
        engine_.advance(seconds);
        return json{{"ok", true}, {"time", engine_.time()}, {"scene", engine_.activeSceneName()}};
    });
    // Real time passes too: replies from servers arrive while the clock runs in 10 ms frames. Ends
    // early once the named scene is active.
    addCommand("wait", [this](const json& r) {
        auto it = r.find("seconds");
        if (it == r.end() || !it->is_number()) return fail("\"seconds\" must be a number");
        const double seconds = it->get<double>();
        if (!std::isfinite(seconds) || seconds < 0 || seconds > 60) return fail("\"seconds\" must be from 0 to 60");
        const std::string scene = r.value("scene", "");
        // The steady clock keeps a change of the system time from stretching or cutting the wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            // Tested before each frame, so a scene that is already active ends the wait without
            // running one.
            if (!scene.empty() && engine_.activeSceneName() == scene) break;
            // Each turn moves the engine clock by 10 ms but may take longer in real time. At 15 ms
            // a turn, a wait of 3 seconds makes about 200 turns and moves the engine clock by 2
            // seconds.
            engine_.advance(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return json{{"ok", true}, {"time", engine_.time()}, {"scene", engine_.activeSceneName()}};
    });
    addCommand("focus", [this](const json& r) {
        auto it = r.find("focused");
        if (it == r.end() || !it->is_boolean()) return fail("\"focused\" must be true or false");
        engine_.setFocus(it->get<bool>());
        return ok();
    });
    addCommand("dump", [this](const json&) {
        json out = dumpTree(engine_);
        out["ok"] = true;
        return out;
    });
    addCommand("screenshot", [this](const json& r) {
        std::string error;
        if (!render::screenshotHeadless(engine_, requireString(r, "file"), error)) return fail(error);
        return ok();
    });
    addCommand("log", [this](const json&) {
        json lines = json::array();
        for (const log::Line& line : logs_->capture.take())
            lines.push_back({{"level", log::levelName(line.level)}, {"text", line.text}});
        return json{{"ok", true}, {"lines", std::move(lines)}};
    });
    addCommand("quit", [this](const json&) {
        // Only raises the flag: run still writes this answer, then stops before it reads another
        // line.
        quit_ = true;
        return ok();
    });
}

Automation::~Automation() = default;

void Automation::addCommand(const std::string& name, Command command) {
    commands_[name] = std::move(command);
}

json Automation::dumpTree(engine::Engine& engine) {
    json objects = json::array();
    for (engine::GameObject* root : engine.roots())
        if (root->activeSelf()) objects.push_back(describeObject(*root));
    return {{"scene", engine.activeSceneName()},
            {"index", engine.activeSceneIndex()},
            {"time", engine.time()},
            {"objects", std::move(objects)}};
}

json Automation::dispatch(const json& request) {
    if (!request.is_object()) return fail("a command is a JSON object");
    auto it = request.find("cmd");
    if (it == request.end() || !it->is_string()) return fail("\"cmd\" must be a text");
    auto command = commands_.find(it->get<std::string>());
    if (command == commands_.end()) return fail("unknown command: " + it->get<std::string>());
    // Besides requireString and requireObject, the JSON library throws too, as when "leave" is
    // given as a text. All of these derive from std::exception, so the run goes on after them.
    try {
        return command->second(request);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// The answer has to stay on one line, since the other side reads line by line; the indent of -1
// makes dump write no line breaks.
std::string Automation::handleLine(const std::string& line) {
    json answer;
    // With exceptions turned off, a parse error gives a discarded value, which must be tested for
    // before use.
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded())
        answer = fail("not valid JSON");
    else
        answer = dispatch(request);
    // Invalid UTF-8 in a text (a hostile name) is replaced rather than failing the answer.
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

int Automation::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        // Blank lines, a lone carriage return among them, get no answer, so a sender must not wait
        // for one.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Flushed after each answer: a sender that waits for the reply before its next command
        // would otherwise wait for good.
        out << handleLine(line) << '\n' << std::flush;
    }
    return 0;
}

} // namespace talvine::automation
