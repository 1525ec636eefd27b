#pragma once
// The phone's share function. On Android it is reached through the platform's object bridge
// (create an object, read a static field, call a method); elsewhere the text goes to the clipboard.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvine::share {

// A value passed over the bridge: a text, or a handle of an object living on the other side.
struct Value {
    enum class Kind { Text, Object } kind = Kind::Text;
    std::string text;
    int object = 0;
    static Value ofText(std::string t) { return {Kind::Text, std::move(t), 0}; }
    static Value ofObject(int id) { return {Kind::Object, {}, id}; }
    bool operator==(const Value&) const = default;
};

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    virtual Value newObject(const std::string& className) = 0; // constructor without arguments
    virtual Value staticField(const std::string& className, const std::string& field) = 0;
    virtual void call(const Value& target, const std::string& method, const std::vector<Value>& args) = 0;
    virtual Value currentActivity() = 0;
};

// The bridge of the running platform; nullptr off Android.
AndroidBridge* androidBridge();
void setAndroidBridge(std::shared_ptr<AndroidBridge> bridge);

// The desktop's clipboard (SDL when a window exists; remembered for headless runs and tests).
void toClipboard(const std::string& text);
std::string lastClipboardText();
void setClipboardWriter(std::function<void(const std::string&)> writer);

} // namespace talvine::share
