#pragma once
// The app's message box as the layers above core see it (the lobby's MessagePanel is the one the
// app shows). Callers use the title texts::common::Error for failures and Success for confirmations.
#include <string>

namespace talvine::core {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void showMessage(const std::string& title, const std::string& message) = 0;
};

} // namespace talvine::core
