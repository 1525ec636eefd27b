#pragma once
// How the user logged in. Written only by the login panel when a Google login is sent; the
// account's log-out reads it to sign out of Google too.
namespace talvine::core {

struct LoginMethod {
    bool isGoogleLogin = false;
};

} // namespace talvine::core
