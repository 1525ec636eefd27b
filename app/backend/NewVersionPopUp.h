#pragma once
#include "platform/engine/Component.h"

namespace talvine {

// The forced-update screen: its button opens the store page.
class NewVersionPopUp : public engine::Component {
public:
    void okay();
};

} // namespace talvine
