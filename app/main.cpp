// talvine: the game app. Opens the window, or with --headless --automation answers automation
// commands on standard input (see the README).
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "scenes/AppServices.h"
#include "scenes/Scenes.h"

namespace {
const char* kUsage = R"(usage: talvine [options]
  --settings FILE        settings file (JSON)
  --set KEY=VALUE        override one setting (repeatable)
  --backend-url URL      the backend's address
  --api-key-file FILE    file holding the backend's API key
  --data DIR             where preferences and the device id are kept
  --scene NAME           first scene (default "Register")
  --headless             no window, no audio device
  --automation           read JSON commands on standard input (with --headless)
  --verbose              log to standard error in automation mode too
  --report-first-frame   print the wall-clock time of the first frame on screen (bench/app)
  --help                 this text
)";
} // namespace

int main(int argc, char** argv) {
    using namespace talvine;
    // Receives the arguments that settings parsing leaves over; the loop below handles these.
    std::vector<std::string> rest;
    std::string error;
    auto settings = settings::Settings::fromArgs(argc, argv, rest, error);
    if (!settings) {
        std::cerr << "talvine: " << error << "\n" << kUsage;
        // Status 2 stands for a start refused over its arguments: bad settings, an unknown option
        // or an unknown scene.
        return 2;
    }
    bool headless = false, automated = false, verbose = false, reportFirstFrame = false;
    std::string firstScene = "Register";
    // The index moves an extra step when --scene takes its value, so "--scene Lobby" uses up both
    // entries. As the last argument, --scene has no value to take, falls through the chain and is
    // reported as unknown.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        if (arg == "--headless")
            headless = true;
        else if (arg == "--automation")
            automated = true;
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--report-first-frame")
            reportFirstFrame = true;
        else if (arg == "--scene" && i + 1 < rest.size())
            firstScene = rest[++i];
        else if (arg == "--help" || arg == "-h") {
            // Help goes to standard output and ends with status 0 before the host or the engine is
            // started. Settings are parsed earlier, so an error there is reported in its place.
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "talvine: unknown argument '" << arg << "'\n" << kUsage;
            return 2;
        }
    }
    // Turns off console logging only; the messages written straight to std::cerr here still
    // appear.
    if (automated && !verbose) log::setConsole(false);

    // Made current before the host, the services and the first scene start, since code such as the
    // share page reads Settings::current() for itself.
    settings::Settings::setCurrent(*settings);
    host::start(*settings, headless);

    engine::Engine engine;
    // Services come before the first scene is loaded, so its components can already look them up.
    scenes::provideServices(engine, *settings);
    scenes::registerAll(engine);
    // Can be asked only after registerAll, which makes the scene names known to the engine. The
    // name comes from the command line, so it is checked before it is loaded.
    if (!engine.hasScene(firstScene)) {
        std::cerr << "talvine: no scene named '" << firstScene << "'\n";
        return 2;
    }
    engine.loadSceneNow(firstScene);

    host::RunOptions run;
    run.headless = headless;
    run.automated = automated;
    run.maxFps = settings->maxFps;
    run.accelerated = settings->renderer == "accelerated";
    if (reportFirstFrame)
        run.onFirstFrame = [] {
            // The system clock counts from a common epoch, so another process can subtract its own
            // launch time from this figure; a steady clock has no such agreed starting point.
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            std::cerr << "talvine: first frame at " << ns.count() << " ns\n" << std::flush;
        };
    // The host's result becomes the exit status of the program.
    return host::run(engine, run);
}
