#pragma once
// The assets the page fetches after its first frame (music, avatars, later screens' pictures: see
// WebPage.cmake): the preloaded later.txt names them, and the page writes them into its file system
// when their package arrives, then calls talvine_on_later_assets.
#include <filesystem>
#include <functional>

namespace talvine::resources {

// Whether an asset file is on its way: named in later.txt, its package not in yet.
bool arriving(const std::filesystem::path& file);
// Runs `then` once the package is in (or has failed for good); at once when nothing is on its way.
void whenArrived(std::function<void()> then);

} // namespace talvine::resources
