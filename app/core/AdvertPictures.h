#pragma once
// The lobby carousel's downloaded advert pictures, kept on the app-state record so that they are
// downloaded once for the run. The carousel (lobby::LobbyController) is their one reader and writer.
#include <vector>

#include "core/AdClass.h"

namespace talvine::core {

struct AdvertPictures {
    std::vector<AdClass> AdArray;
};

} // namespace talvine::core
