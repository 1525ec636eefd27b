#pragma once
// Automation mode: one JSON command a line in, one JSON answer a line out, driving the real app on
// the hand-advanced clock without a display.
//
//   {"cmd":"load","scene":"Lobby"}            load a scene at once
//   {"cmd":"tap","path":"Canvas/Play"}        tap through the real hit path
//   {"cmd":"press","path":"Canvas/Play"}      hold the pointer down there (the next tap lifts it)
//   {"cmd":"type","path":"Canvas/Name","text":"Asha"}   focus a field and set its text
//   {"cmd":"key","key":"backspace"|"enter"}   a key for the focused field
//   {"cmd":"key","key":"escape"}              the back key; "closed": whether it closed or tapped anything
//   {"cmd":"advance","seconds":1.5}           run frames on the hand clock
//   {"cmd":"wait","seconds":3,"scene":"Lobby"} let real time pass (replies from servers arrive) while
//                                             the clock runs; ends early once the scene is active
//   {"cmd":"focus","focused":false}           the app loses or gains the focus
//   {"cmd":"dump"}                            the shown object tree with texts and states
//   {"cmd":"screenshot","file":"/tmp/a.png"}  the current frame as PNG
//   {"cmd":"log"}                             log lines since the last call
//   {"cmd":"quit"}
// Answers are {"ok":true,...} or {"ok":false,"error":"..."}; a bad command never stops the run.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace talvine::automation {

using Command = std::function<nlohmann::json(const nlohmann::json& request)>;

class Automation {
public:
    explicit Automation(engine::Engine& engine);
    ~Automation();

    // Adds or replaces a command (later features add their own).
    void addCommand(const std::string& name, Command command);
    // Answers one line. Sets quit() on "quit".
    std::string handleLine(const std::string& line);
    bool quitRequested() const { return quit_; }
    // Reads lines until "quit" or the end of the input.
    int run(std::istream& in, std::ostream& out);

    static nlohmann::json dumpTree(engine::Engine& engine);

private:
    nlohmann::json dispatch(const nlohmann::json& request);
    engine::Engine& engine_;
    std::map<std::string, Command> commands_;
    bool quit_ = false;
    struct LogTap;
    std::unique_ptr<LogTap> logs_;
};

} // namespace talvine::automation
