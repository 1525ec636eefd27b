#pragma once
#include <string>

#include "platform/engine/Component.h"

namespace talvine::lobby {

// The tap target of the carousel: the link of the advert on show.
class AdScript : public engine::Component {
public:
    std::string link;
    void init(const std::string& newLink) { link = newLink; }
    void ClickMe(); // reports "Click on ads" and opens the link; nothing for an empty link
};

} // namespace talvine::lobby
