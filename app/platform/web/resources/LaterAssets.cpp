#include "platform/web/resources/LaterAssets.h"

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

#include "platform/files/FileBytes.h"
#include "platform/resources/Resources.h"

namespace talvine::resources {

namespace {
struct Later {
    std::set<std::filesystem::path> files;
    std::vector<std::function<void()>> waiting;
    bool in = false;
};

Later& later() {
    static Later state = [] {
        Later s;
        if (auto text = files::readAll(assetDir() / "later.txt")) {
            std::istringstream lines(*text);
            for (std::string line; std::getline(lines, line);)
                if (!line.empty()) s.files.insert(assetDir() / line);
        }
        s.in = s.files.empty();
        return s;
    }();
    return state;
}
} // namespace

bool arriving(const std::filesystem::path& file) {
    const Later& s = later();
    return !s.in && s.files.contains(file);
}

void whenArrived(std::function<void()> then) {
    Later& s = later();
    if (s.in) return then();
    s.waiting.push_back(std::move(then));
}

// The page: the later package is in the file system, or could not be had; either way nothing more is
// on its way.
extern "C" EMSCRIPTEN_KEEPALIVE void talvine_on_later_assets() {
    Later& s = later();
    s.in = true;
    for (auto& then : std::exchange(s.waiting, {})) then();
}

} // namespace talvine::resources
