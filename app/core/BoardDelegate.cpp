/*
 * Implements the two parts of the event hub that need more than a raise: sharing a text and
 * emptying the handler lists. Sharing goes through the Android bridge when there is one and
 * otherwise falls back to the clipboard.
 */
#include "core/BoardDelegate.h"

#include "platform/share/Share.h"

namespace talvine::core {

void BoardDelegate::shareText(const std::string& message) {
    share::AndroidBridge* android = share::androidBridge();
    if (!android) {
        share::toClipboard(message);
        return;
    }
    using share::Value;
    const std::string intentClass = "android.content.Intent";
    const Value intent = android->newObject(intentClass);
    android->call(intent, "setAction", {android->staticField(intentClass, "ACTION_SEND")});
    android->call(intent, "setType", {Value::ofText("text/plain")});
    android->call(intent, "putExtra", {android->staticField(intentClass, "EXTRA_SUBJECT"), Value::ofText("Share")});
    android->call(intent, "putExtra", {android->staticField(intentClass, "EXTRA_TEXT"), Value::ofText(message)});
    android->call(android->currentActivity(), "startActivity", {intent});
}

// The events are static and outlive every screen, so a newly added event needs its own line here
// or its handlers survive the clearing.
void BoardDelegate::clearAll() {
    onStartGame.clear();
    onChangeTurn.clear();
    onOpenOTPContainer.clear();
    onVarifyOTP.clear();
    onMakeBotAction.clear();
    onUserVerificationDone.clear();
    onGameOver.clear();
    onServerMessage.clear();
    onRoomCreated.clear();
    onRoomJoin.clear();
    onRoomSubscribe.clear();
}

} // namespace talvine::core
