#pragma once
#include "platform/engine/Component.h"

namespace talvine::account {

// The forced-update screen: its button opens the store page.
class NewVersionPopUp : public engine::Component {
public:
    void okay();
};

} // namespace talvine::account
