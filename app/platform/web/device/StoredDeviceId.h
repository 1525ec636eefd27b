#pragma once
// The web keeps the device identifier in localStorage, apart from the preferences, so clearing them
// (log-out) keeps it. It is not a secret.
namespace talvine::device {

// Uses the stored identifier from now on, made and stored when missing or malformed.
void openStoredId();

} // namespace talvine::device
