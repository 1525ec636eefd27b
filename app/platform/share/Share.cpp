/*
 * Holds the Android bridge, the last copied text and an optional clipboard writer in
 * function-local statics.
 */
#include "platform/share/Share.h"

namespace talvine::share {

namespace {
std::shared_ptr<AndroidBridge>& bridge() {
    static std::shared_ptr<AndroidBridge> b;
    return b;
}
std::string& lastText() {
    static std::string t;
    return t;
}
std::function<void(const std::string&)>& writer() {
    static std::function<void(const std::string&)> w;
    return w;
}
} // namespace

AndroidBridge* androidBridge() {
    return bridge().get();
}
void setAndroidBridge(std::shared_ptr<AndroidBridge> b) {
    bridge() = std::move(b);
}

void toClipboard(const std::string& text) {
    lastText() = text;
    // The text is remembered first, so lastClipboardText works with no writer set.
    if (writer()) writer()(text);
}

std::string lastClipboardText() {
    return lastText();
}
void setClipboardWriter(std::function<void(const std::string&)> w) {
    writer() = std::move(w);
}

} // namespace talvine::share
