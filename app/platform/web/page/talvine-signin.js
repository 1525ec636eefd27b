// The sign-in's return address: hands what the issuer sent back (the code and state, or an error) to
// the game's page that opened this window, on this origin only, and closes.
"use strict";
(function () {
    if (window.opener) {
        window.opener.postMessage({ talvineSignIn: location.search }, location.origin);
        window.close();
    } else {
        document.getElementById("loading").textContent = "Go back to the game to finish signing in.";
    }
})();
