#pragma once
// A lobby advert: its downloaded picture and the address opened when it is tapped.
#include <string>

#include "platform/resources/Sprite.h"

namespace talvine::core {

class AdClass {
public:
    resources::Sprite image;
    std::string link;
};

} // namespace talvine::core
