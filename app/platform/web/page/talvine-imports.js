// The functions app/platform/web calls in the page (an Emscripten JS library): each hands its
// arguments to TalvineWeb (talvine-page.js), which does the work.
mergeInto(LibraryManager.library, {
    talvine_canvas_open: function () { TalvineWeb.openCanvas(); },
    talvine_canvas_begin: function (r, g, b) { TalvineWeb.beginFrame(r, g, b); },
    talvine_canvas_end: function () { TalvineWeb.endFrame(); },
    talvine_canvas_scene: function (name) { TalvineWeb.sceneShown(UTF8ToString(name)); },
    talvine_canvas_rect: function (cx, cy, w, h, deg, r, g, b, a) { TalvineWeb.rect(cx, cy, w, h, deg, r, g, b, a); },
    talvine_canvas_add_sprite: function (id, pixels, width, height) {
        TalvineWeb.addSprite(id, HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
    },
    talvine_canvas_drop_sprite: function (id) { TalvineWeb.dropSprite(id); },
    talvine_canvas_sprite: function (id, cx, cy, w, h, deg, r, g, b, a, sl, st, sr, sb, bl, bt, br, bb) {
        TalvineWeb.sprite(id, cx, cy, w, h, deg, r, g, b, a, sl, st, sr, sb, bl, bt, br, bb);
    },
    talvine_canvas_text: function (text, cx, cy, w, h, deg, size, minSize, bold, wrap, halign, valign, r, g, b, a) {
        TalvineWeb.text(UTF8ToString(text), cx, cy, w, h, deg, size, minSize, bold, wrap, halign, valign, r, g, b, a);
    },
    talvine_keyboard_close: function () { TalvineWeb.Keys.close(); },

    talvine_http_request: function (id, method, url, body, bodyLength, timeoutMs, maxBytes) {
        TalvineWeb.Http.request(id, UTF8ToString(method), UTF8ToString(url),
            HEAPU8.slice(body, body + bodyLength), timeoutMs, maxBytes);
    },
    talvine_http_cancel: function (id) { TalvineWeb.Http.cancel(id); },
    // 0: the address may be fetched; 1: not an address; 2: neither http nor https; 3: plain http to a host
    // that is neither loopback nor the page's own origin (the backend that served the page).
    talvine_http_check: function (url) {
        var u;
        try { u = new URL(UTF8ToString(url)); } catch (e) { return 1; }
        if (u.protocol === "https:") return 0;
        if (u.protocol !== "http:") return 2;
        var host = u.hostname.toLowerCase();
        var loopback = host === "localhost" || host === "[::1]" || /^127\.\d+\.\d+\.\d+$/.test(host);
        return loopback || u.origin === location.origin ? 0 : 3;
    },

    talvine_socket_open: function (link, host, port, maxBytes) {
        TalvineWeb.Sockets.connect(link, UTF8ToString(host), port, maxBytes);
    },
    talvine_socket_send: function (link, text) { TalvineWeb.Sockets.send(link, UTF8ToString(text)); },
    talvine_socket_close: function (link) { TalvineWeb.Sockets.close(link); },

    talvine_sound_play: function (handle, file, loop, volume) {
        TalvineWeb.Sound.play(handle, UTF8ToString(file), loop, volume);
    },
    talvine_sound_stop: function (handle) { TalvineWeb.Sound.stop(handle); },
    talvine_sound_playing: function (handle) { return TalvineWeb.Sound.isPlaying(handle); },

    talvine_prefs_available: function () { return TalvineWeb.Prefs.available(); },
    // The preferences' JSON text as the boot read it; the caller frees it.
    talvine_prefs_text: function () {
        var text = TalvineWeb.Prefs.text, bytes = lengthBytesUTF8(text) + 1, at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        return at;
    },
    talvine_prefs_keep: function (text) { TalvineWeb.Prefs.keep(UTF8ToString(text)); },

    // The device identifier kept in localStorage (not a secret; outlives the preferences); the caller frees it.
    talvine_device_id: function () {
        var id = "";
        try { id = localStorage.getItem("talvine.device-id") || ""; } catch (ignored) {}
        var bytes = lengthBytesUTF8(id) + 1, at = _malloc(bytes);
        stringToUTF8(id, at, bytes);
        return at;
    },
    talvine_device_keep_id: function (id) {
        try { localStorage.setItem("talvine.device-id", UTF8ToString(id)); } catch (ignored) {}
    },

    talvine_open_tab: function (url) { TalvineWeb.openTab(UTF8ToString(url)); },
    // 1: on its way to the issuer; 2: completes with what the page came back with; 0: the page cannot
    // (no WebCrypto: not a secure context).
    talvine_signin_start: function (id, issuer, clientId, scopes, trail) {
        return TalvineWeb.SignIn.start(id, UTF8ToString(issuer), UTF8ToString(clientId), UTF8ToString(scopes),
            UTF8ToString(trail));
    },
    // The taps that led to the sign-in the page came back from, as JSON; null when it came back from none.
    // The caller frees it.
    talvine_signin_trail: function () {
        var text = TalvineWeb.SignIn.trail;
        if (!text) return 0;
        var bytes = lengthBytesUTF8(text) + 1, at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        return at;
    },
    talvine_share: function (text) { TalvineWeb.share(UTF8ToString(text)); },
    talvine_report_first_frame: function () { return TalvineWeb.firstFrameAt; },
});
