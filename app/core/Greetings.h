#pragma once
// Whom the app has greeted before, kept in the preferences and across log-outs: the login card says
// "Welcome back" on a device an account has been in the lobby on, and the lobby says it to an
// account from its second visit on.
#include "platform/prefs/PrefsStore.h"

namespace talvine::core::greetings {

// Whether any account has been in the lobby on this device.
bool deviceKnown(const prefs::PrefsStore& prefs);
// A visit of the lobby: whether the account had been there before; it is known from now on.
bool visitLobby(prefs::PrefsStore& prefs, long long accountId);
// A log-out's clearing of the preferences, which keeps what the greetings remember.
void clearAllButGreetings(prefs::PrefsStore& prefs);

} // namespace talvine::core::greetings
