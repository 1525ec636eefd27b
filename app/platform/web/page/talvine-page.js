// The browser side of the web platform, run before the app starts (Emscripten's pre-js): the canvas and
// its drawing, pointer and keys, fetch, WebSocket, Web Audio, the sealed preferences and the boot.
// The app calls in through the talvine_* imports (talvine-imports.js); events go back through the
// exported talvine_on_* functions of app/platform/web.
"use strict";

var TalvineWeb = {
    designWidth: 720,
    designHeight: 1280,
    canvas: null,
    ctx: null,
    input: null,        // the hidden field that brings up the on-screen keyboard
    sprites: new Map(), // id -> canvas holding the picture
    tinted: new Map(),  // "id:rrggbb" -> canvas holding the tinted picture
    fontFamily: "TalvineSans, DejaVu Sans, sans-serif",
    boldFamily: "TalvineSansBold, DejaVu Sans, sans-serif",
    measureCache: new Map(),
    started: false,
    firstFrameAt: 0,

    // ------------------------------------------------------------------ boot

    // Settings come from the backend next to the page (play/settings.json); the backend's address is the
    // page's own origin.
    boot: function () {
        Module.arguments = Module.arguments || [];
        Module.preRun = Module.preRun || [];
        Module.preRun.push(function () {
            addRunDependency("talvine-boot");
            Promise.all([TalvineWeb.loadSettings(), TalvineWeb.Prefs.open(), TalvineWeb.SignIn.resume()]).then(function () {
                removeRunDependency("talvine-boot");
            }, function (e) {
                TalvineWeb.showProblem("The game could not start: " + e);
            });
        });
        Module.printErr = function (text) {
            console.warn(text);
            TalvineWeb.lastError = text;
        };
        window.addEventListener("error", function (e) { TalvineWeb.showProblem("The game stopped: " + e.message); });
        Module.onExit = function (code) {
            if (code) TalvineWeb.showProblem("The game could not start (" + (TalvineWeb.lastError || "exit " + code) + ")");
        };
        Module.print = function (text) { console.log(text); };
        Module.onAbort = function () { TalvineWeb.showProblem("The game stopped. Reload the page to play again."); };
    },

    loadSettings: function () {
        return fetch("settings.json", { cache: "no-store", credentials: "same-origin" }).then(function (r) {
            if (!r.ok) throw "the settings are missing (HTTP " + r.status + ")";
            return r.json();
        }).then(function (s) {
            var args = ["--backend-url", location.origin + "/public/V0.5/", "--data", "/data"];
            Object.keys(s).forEach(function (key) {
                if (typeof s[key] === "string" || typeof s[key] === "number") args.push("--set", key + "=" + s[key]);
            });
            var scene = new URLSearchParams(location.search).get("scene");
            if (scene && /^[A-Za-z]{1,40}$/.test(scene)) args.push("--scene", scene);
            arguments_.splice(0, arguments_.length);
            args.forEach(function (a) { arguments_.push(a); });
        });
    },

    showProblem: function (text) {
        var note = document.getElementById("problem");
        if (note) {
            note.textContent = text;
            note.hidden = false;
        }
    },

    // ------------------------------------------------------------------ canvas

    openCanvas: function () {
        var canvas = document.getElementById("game");
        TalvineWeb.canvas = canvas;
        TalvineWeb.ctx = canvas.getContext("2d", { alpha: false });
        TalvineWeb.fit();
        window.addEventListener("resize", TalvineWeb.fit);
        if (window.visualViewport) window.visualViewport.addEventListener("resize", TalvineWeb.fit);
        TalvineWeb.loadFonts();
        TalvineWeb.Pointer.attach(canvas);
        TalvineWeb.Keys.attach();
        TalvineWeb.attachLinkNote();
        TalvineWeb.noteInsecurePage();
        document.addEventListener("visibilitychange", function () {
            Module._talvine_on_focus(document.visibilityState === "visible" ? 1 : 0);
        });
        var loading = document.getElementById("loading");
        if (loading) loading.hidden = true;
    },

    // The design canvas scaled to fit the viewport, letterboxed, with a backing store of device pixels
    // so lines and text stay sharp on high-density screens.
    fit: function () {
        var canvas = TalvineWeb.canvas;
        var vw = window.innerWidth, vh = window.innerHeight;
        var scale = Math.min(vw / TalvineWeb.designWidth, vh / TalvineWeb.designHeight);
        var cssW = Math.floor(TalvineWeb.designWidth * scale), cssH = Math.floor(TalvineWeb.designHeight * scale);
        var dpr = window.devicePixelRatio || 1;
        canvas.style.width = cssW + "px";
        canvas.style.height = cssH + "px";
        canvas.width = Math.max(1, Math.round(cssW * dpr));
        canvas.height = Math.max(1, Math.round(cssH * dpr));
        if (Module._talvine_on_stale) Module._talvine_on_stale();
    },

    loadFonts: function () {
        if (typeof FontFace !== "function") return;
        [["TalvineSans", "/assets/fonts/DejaVuSans.ttf"], ["TalvineSansBold", "/assets/fonts/DejaVuSans-Bold.ttf"]]
            .forEach(function (pair) {
                try {
                    var bytes = FS.readFile(pair[1]);
                    var face = new FontFace(pair[0], bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
                    face.load().then(function (f) {
                        document.fonts.add(f);
                        TalvineWeb.measureCache.clear();
                        Module._talvine_on_stale();
                    });
                } catch (e) {
                    console.warn("font " + pair[1] + ": " + e);
                }
            });
    },

    beginFrame: function (r, g, b) {
        var ctx = TalvineWeb.ctx, k = TalvineWeb.canvas.width / TalvineWeb.designWidth;
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
        ctx.fillRect(0, 0, TalvineWeb.canvas.width, TalvineWeb.canvas.height);
        ctx.setTransform(k, 0, 0, k, 0, 0);
        ctx.imageSmoothingEnabled = true;
        ctx.imageSmoothingQuality = "high";
    },

    endFrame: function () {
        if (!TalvineWeb.firstFrameAt) {
            TalvineWeb.firstFrameAt = performance.now();
            document.documentElement.dataset.firstFrame = String(Math.round(TalvineWeb.firstFrameAt));
            setTimeout(TalvineWeb.Later.load, 0);
        }
    },

    // A scene's first frame on the canvas: its name and time since navigation started, on the page's root.
    sceneShown: function (name) {
        var marks = document.documentElement.dataset;
        marks.scene = name;
        marks.sceneAt = String(Math.round(performance.now()));
    },

    // The command's box, centred on the origin, rotated about its centre.
    place: function (cx, cy, degrees) {
        var ctx = TalvineWeb.ctx, k = TalvineWeb.canvas.width / TalvineWeb.designWidth;
        ctx.setTransform(k, 0, 0, k, 0, 0);
        ctx.translate(cx, cy);
        if (Math.abs(degrees) > 0.01) ctx.rotate(degrees * Math.PI / 180);
    },

    rect: function (cx, cy, w, h, degrees, r, g, b, a) {
        var ctx = TalvineWeb.ctx;
        TalvineWeb.place(cx, cy, degrees);
        ctx.globalAlpha = a / 255;
        ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
        ctx.fillRect(-w / 2, -h / 2, w, h);
    },

    addSprite: function (id, pixels, width, height) {
        var c = document.createElement("canvas");
        c.width = width;
        c.height = height;
        var data = new ImageData(new Uint8ClampedArray(pixels), width, height);
        c.getContext("2d").putImageData(data, 0, 0);
        TalvineWeb.sprites.set(id, c);
    },

    dropSprite: function (id) {
        TalvineWeb.sprites.delete(id);
        TalvineWeb.tinted.forEach(function (v, key) {
            if (key.startsWith(id + ":")) TalvineWeb.tinted.delete(key);
        });
    },

    // A picture multiplied by a colour, as the desktop's colour modulation draws it; kept per colour.
    tintedSprite: function (id, r, g, b) {
        var source = TalvineWeb.sprites.get(id);
        if (!source || (r === 255 && g === 255 && b === 255)) return source;
        var key = id + ":" + ((r << 16) | (g << 8) | b);
        var c = TalvineWeb.tinted.get(key);
        if (c) return c;
        c = document.createElement("canvas");
        c.width = source.width;
        c.height = source.height;
        var t = c.getContext("2d");
        t.drawImage(source, 0, 0);
        t.globalCompositeOperation = "multiply";
        t.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
        t.fillRect(0, 0, c.width, c.height);
        t.globalCompositeOperation = "destination-in";
        t.drawImage(source, 0, 0);
        if (TalvineWeb.tinted.size > 256) TalvineWeb.tinted.clear();
        TalvineWeb.tinted.set(key, c);
        return c;
    },

    sprite: function (id, cx, cy, w, h, degrees, r, g, b, a, sl, st, sr, sb, bl, bt, br, bb) {
        var img = TalvineWeb.tintedSprite(id, r, g, b);
        if (!img) return;
        var ctx = TalvineWeb.ctx;
        TalvineWeb.place(cx, cy, degrees);
        ctx.globalAlpha = a / 255;
        var x0 = -w / 2, y0 = -h / 2;
        if (!(sl || st || sr || sb)) {
            ctx.drawImage(img, x0, y0, w, h);
            return;
        }
        // 9-slice: corners keep their size, edges stretch one way, the middle both ways. (A sliced picture
        // is never rotated.) The pieces' edges are put on whole device pixels, so they meet with neither a
        // gap nor an overlap: an overlap draws the soft edge of a shadow twice, a visible seam.
        var sw = img.width, sh = img.height;
        var k = TalvineWeb.canvas.width / TalvineWeb.designWidth;
        var px = function (v) { return Math.round(v * k); };
        var sx = [0, sl, sw - sr, sw], sy = [0, st, sh - sb, sh];
        var dx = [cx + x0, cx + x0 + bl, cx + x0 + w - br, cx + x0 + w].map(px);
        var dy = [cy + y0, cy + y0 + bt, cy + y0 + h - bb, cy + y0 + h].map(px);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        for (var row = 0; row < 3; ++row)
            for (var col = 0; col < 3; ++col) {
                var srcW = sx[col + 1] - sx[col], srcH = sy[row + 1] - sy[row];
                var dstW = dx[col + 1] - dx[col], dstH = dy[row + 1] - dy[row];
                if (srcW > 0 && srcH > 0 && dstW > 0 && dstH > 0)
                    ctx.drawImage(img, sx[col], sy[row], srcW, srcH, dx[col], dy[row], dstW, dstH);
            }
    },

    font: function (size, bold) {
        return (bold ? "bold " : "") + size + "px " + (bold ? TalvineWeb.boldFamily : TalvineWeb.fontFamily);
    },

    // Lines of text within wrapWidth (0: no wrapping), breaking at spaces and at line breaks.
    lines: function (text, size, bold, wrapWidth) {
        var key = size + (bold ? "b" : "r") + wrapWidth + "/" + text;
        var hit = TalvineWeb.measureCache.get(key);
        if (hit) return hit;
        var ctx = TalvineWeb.ctx;
        ctx.font = TalvineWeb.font(size, bold);
        var out = [];
        text.split("\n").forEach(function (paragraph) {
            if (wrapWidth <= 0) {
                out.push(paragraph);
                return;
            }
            var words = paragraph.split(" "), line = "";
            words.forEach(function (word) {
                var candidate = line === "" ? word : line + " " + word;
                if (line !== "" && ctx.measureText(candidate).width > wrapWidth) {
                    out.push(line);
                    line = word;
                } else {
                    line = candidate;
                }
            });
            out.push(line);
        });
        var width = 0;
        out.forEach(function (l) { width = Math.max(width, ctx.measureText(l).width); });
        var result = { lines: out, width: width, height: out.length * Math.ceil(size * 1.17) };
        if (TalvineWeb.measureCache.size > 2048) TalvineWeb.measureCache.clear();
        TalvineWeb.measureCache.set(key, result);
        return result;
    },

    // Shrinks to fit the box (down to minSize) and aligns as the desktop's text does.
    text: function (text, cx, cy, boxW, boxH, degrees, size, minSize, bold, wrap, halign, valign, r, g, b, a) {
        var wrapWidth = wrap ? Math.max(1, Math.floor(boxW)) : 0;
        var m = TalvineWeb.lines(text, size, bold, wrapWidth);
        while (size > minSize && (m.width > boxW + 0.5 || m.height > boxH + 0.5)) {
            size = Math.max(minSize, size - Math.max(1, Math.floor(size / 10)));
            m = TalvineWeb.lines(text, size, bold, wrapWidth);
        }
        var ctx = TalvineWeb.ctx;
        TalvineWeb.place(cx, cy, degrees);
        ctx.globalAlpha = a / 255;
        ctx.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
        ctx.font = TalvineWeb.font(size, bold);
        ctx.textBaseline = "middle";
        var lineHeight = Math.ceil(size * 1.17);
        var top = -m.height / 2;
        if (valign === 0) top = -boxH / 2;
        if (valign === 2) top = boxH / 2 - m.height;
        var blockLeft = -m.width / 2;
        if (halign === 0) blockLeft = -boxW / 2;
        if (halign === 2) blockLeft = boxW / 2 - m.width;
        m.lines.forEach(function (line, i) {
            var lw = ctx.measureText(line).width;
            var x = blockLeft + (m.width - lw) / 2;
            if (halign === 0) x = blockLeft;
            if (halign === 2) x = blockLeft + m.width - lw;
            ctx.fillText(line, x, top + i * lineHeight + lineHeight / 2);
        });
    },

    // ------------------------------------------------------------------ pointer and keys

    Pointer: {
        down: null, // {id, x, y, lastY, scrolling}
        slop: 12,   // design units a finger may wander before a press becomes a scroll

        toDesign: function (e) {
            var box = TalvineWeb.canvas.getBoundingClientRect();
            return [(e.clientX - box.left) / box.width * TalvineWeb.designWidth,
                    (e.clientY - box.top) / box.height * TalvineWeb.designHeight];
        },

        attach: function (canvas) {
            var P = TalvineWeb.Pointer;
            canvas.addEventListener("pointerdown", function (e) {
                if (e.button !== 0 || P.down) return;
                TalvineWeb.Sound.unlock();
                var p = P.toDesign(e);
                P.down = { id: e.pointerId, x: p[0], y: p[1], lastY: p[1], scrolling: false };
                try { canvas.setPointerCapture(e.pointerId); } catch (ignored) {}
                Module._talvine_on_press(p[0], p[1]);
                e.preventDefault();
            });
            canvas.addEventListener("pointermove", function (e) {
                var d = P.down;
                if (!d || d.id !== e.pointerId) return;
                var p = P.toDesign(e);
                if (!d.scrolling && Math.abs(p[1] - d.y) > P.slop) {
                    d.scrolling = true;
                    d.lastY = p[1];
                    Module._talvine_on_cancel();
                }
                if (d.scrolling) {
                    Module._talvine_on_scroll(d.x, d.y, d.lastY - p[1]);
                    d.lastY = p[1];
                }
            });
            var lift = function (e, cancelled) {
                var d = P.down;
                if (!d || d.id !== e.pointerId) return;
                P.down = null;
                if (cancelled || d.scrolling) {
                    if (!d.scrolling) Module._talvine_on_cancel();
                    return;
                }
                var p = P.toDesign(e);
                // The keyboard opens only inside the gesture that asked for it.
                if (Module._talvine_on_tap(p[0], p[1])) TalvineWeb.Keys.open();
                else TalvineWeb.Keys.close();
                e.preventDefault();
            };
            canvas.addEventListener("pointerup", function (e) { lift(e, false); });
            canvas.addEventListener("pointercancel", function (e) { lift(e, true); });
            canvas.addEventListener("wheel", function (e) {
                var p = P.toDesign(e);
                var delta = e.deltaMode === 1 ? e.deltaY * 20 : e.deltaY;
                Module._talvine_on_scroll(p[0], p[1], delta);
                e.preventDefault();
            }, { passive: false });
            canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
        },
    },

    Keys: {
        attach: function () {
            var field = document.getElementById("keyboard");
            TalvineWeb.input = field;
            field.addEventListener("input", function () {
                if (field.value) TalvineWeb.Keys.send(field.value);
                field.value = "";
            });
            field.addEventListener("keydown", function (e) {
                if (e.isComposing) return;
                if (e.key === "Backspace") { Module._talvine_on_key(1); e.preventDefault(); }
                else if (e.key === "Enter") { Module._talvine_on_key(2); e.preventDefault(); }
                else if (e.key === "Escape") { Module._talvine_on_key(3); e.preventDefault(); }
            });
            window.addEventListener("keydown", function (e) {
                if (e.target === field) return;
                if (e.key === "Escape") Module._talvine_on_key(3);
            });
            // A phone's back button (and the browser's) is the game's back key while the page is open.
            history.pushState({ talvine: 1 }, "");
            window.addEventListener("popstate", function () {
                Module._talvine_on_key(3);
                history.pushState({ talvine: 1 }, "");
            });
        },
        send: function (text) {
            var bytes = lengthBytesUTF8(text) + 1, at = _malloc(bytes);
            stringToUTF8(text, at, bytes);
            Module._talvine_on_text(at);
            _free(at);
        },
        open: function () {
            var field = TalvineWeb.input;
            if (document.activeElement !== field) field.focus({ preventScroll: true });
        },
        close: function () {
            if (document.activeElement === TalvineWeb.input) TalvineWeb.input.blur();
        },
    },

    // ------------------------------------------------------------------ fetch

    Http: {
        inFlight: new Map(), // id -> AbortController

        request: function (id, method, url, body, timeoutMs, maxBytes) {
            var abort = new AbortController();
            TalvineWeb.Http.inFlight.set(id, abort);
            var timer = setTimeout(function () { abort.abort(); }, timeoutMs);
            var init = { method: method, signal: abort.signal, redirect: "error", credentials: "omit", cache: "no-store" };
            if (method === "POST") {
                init.body = body;
                init.headers = { "Content-Type": "application/x-www-form-urlencoded" };
            }
            var done = function (ok, status, bytes, error) {
                clearTimeout(timer);
                if (!TalvineWeb.Http.inFlight.delete(id)) return; // cancelled
                var at = 0;
                if (bytes && bytes.length) {
                    at = _malloc(bytes.length);
                    HEAPU8.set(bytes, at);
                }
                var ebytes = lengthBytesUTF8(error) + 1, eat = _malloc(ebytes);
                stringToUTF8(error, eat, ebytes);
                Module._talvine_on_http(id, ok ? 1 : 0, status, at, bytes ? bytes.length : 0, eat);
                if (at) _free(at);
                _free(eat);
            };
            fetch(url, init).then(function (response) {
                var declared = Number(response.headers.get("Content-Length") || 0);
                if (declared > maxBytes) {
                    abort.abort();
                    return done(false, 0, null, "reply too large");
                }
                return response.arrayBuffer().then(function (buffer) {
                    if (buffer.byteLength > maxBytes) return done(false, 0, null, "reply too large");
                    done(true, response.status, new Uint8Array(buffer), response.status >= 400 ? "HTTP status " + response.status : "");
                });
            }).catch(function (e) {
                done(false, 0, null, abort.signal.aborted ? "timed out or cancelled" : "no connection (" + e.message + ")");
            });
        },

        cancel: function (id) {
            var abort = TalvineWeb.Http.inFlight.get(id);
            TalvineWeb.Http.inFlight.delete(id);
            if (abort) abort.abort();
        },
    },

    // ------------------------------------------------------------------ WebSocket

    Sockets: {
        open: new Map(), // link id -> WebSocket

        connect: function (link, host, port, maxBytes) {
            var scheme = location.protocol === "https:" ? "wss://" : "ws://";
            var ws;
            try {
                ws = new WebSocket(scheme + (host.indexOf(":") >= 0 ? "[" + host + "]" : host) + ":" + port + "/");
            } catch (e) {
                setTimeout(function () { Module._talvine_on_link(link, 0); }, 0);
                return;
            }
            TalvineWeb.Sockets.open.set(link, ws);
            var gone = function () {
                if (!TalvineWeb.Sockets.open.delete(link)) return;
                Module._talvine_on_link(link, 0);
            };
            ws.onopen = function () { Module._talvine_on_link(link, 1); };
            ws.onclose = gone;
            ws.onerror = gone;
            ws.onmessage = function (e) {
                if (typeof e.data !== "string" || e.data.length > maxBytes) {
                    ws.close();
                    return gone();
                }
                var bytes = lengthBytesUTF8(e.data) + 1, at = _malloc(bytes);
                stringToUTF8(e.data, at, bytes);
                Module._talvine_on_frame(link, at);
                _free(at);
            };
        },

        send: function (link, text) {
            var ws = TalvineWeb.Sockets.open.get(link);
            if (ws && ws.readyState === 1) ws.send(text);
        },

        close: function (link) {
            var ws = TalvineWeb.Sockets.open.get(link);
            TalvineWeb.Sockets.open.delete(link);
            if (ws) {
                ws.onopen = ws.onclose = ws.onerror = ws.onmessage = null;
                try { ws.close(); } catch (ignored) {}
            }
        },
    },

    // ------------------------------------------------------------------ assets after the first frame

    // The music, the avatars and later screens' pictures come in one package (talvine-later.data, made
    // by PackAssets.py) after the first frame: a line of JSON naming the files and their sizes, then
    // their bytes. They go into the file system where the preloaded assets are.
    Later: {
        ready: null, // a Promise, settled once the package is in or has failed for good
        tries: 4,

        load: function () {
            var L = TalvineWeb.Later;
            if (L.ready) return L.ready;
            var attempt = function (left) {
                return fetch("talvine-later.data", { credentials: "same-origin" }).then(function (r) {
                    if (!r.ok) throw "HTTP " + r.status;
                    return r.arrayBuffer();
                }).then(L.unpack).catch(function (e) {
                    if (left <= 1) throw e;
                    return new Promise(function (resolve) { setTimeout(resolve, 1000 * (L.tries - left + 1)); })
                        .then(function () { return attempt(left - 1); });
                });
            };
            L.ready = attempt(L.tries).then(function () {
                document.documentElement.dataset.laterAssets = "in";
                document.documentElement.dataset.laterAssetsAt = String(Math.round(performance.now()));
            }, function (e) {
                console.warn("the later assets could not be loaded: " + e);
                document.documentElement.dataset.laterAssets = "failed";
            }).then(function () {
                Module._talvine_on_later_assets();
            });
            return L.ready;
        },

        unpack: function (buffer) {
            var bytes = new Uint8Array(buffer), end = bytes.indexOf(10);
            if (end < 0) throw "the package has no index";
            var index = JSON.parse(new TextDecoder().decode(bytes.subarray(0, end)));
            if (!Array.isArray(index)) throw "the package's index is no list";
            var at = end + 1;
            index.forEach(function (entry) {
                var name = String(entry[0]), size = Number(entry[1]);
                if (!/^[A-Za-z0-9 ()_.-]+(\/[A-Za-z0-9 ()_.-]+)*$/.test(name) || /(^|\/)\.\.?(\/|$)/.test(name) ||
                    !(size >= 0) || at + size > bytes.length)
                    throw "the package's index is damaged at " + name;
                var path = "/assets/" + name;
                FS.mkdirTree(path.replace(/\/[^/]*$/, ""));
                FS.writeFile(path, bytes.subarray(at, at + size));
                at += size;
            });
        },
    },

    // ------------------------------------------------------------------ Web Audio

    Sound: {
        context: null,
        buffers: new Map(), // clip file -> Promise of an AudioBuffer
        playing: new Map(), // handle -> {source, gain, ended}

        // Browsers start audio only inside a gesture: the first touch makes (or resumes) the context.
        unlock: function () {
            var S = TalvineWeb.Sound;
            var Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            if (!S.context) S.context = new Context();
            if (S.context.state === "suspended") S.context.resume();
        },

        buffer: function (file) {
            var S = TalvineWeb.Sound;
            var hit = S.buffers.get(file);
            if (hit) return hit;
            if (!FS.analyzePath(file).exists) // the music: in the package that follows the first frame
                return TalvineWeb.Later.load().then(function () {
                    if (!FS.analyzePath(file).exists) throw "no " + file;
                    return S.buffer(file);
                });
            var bytes = FS.readFile(file);
            var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
            var p = new Promise(function (resolve, reject) { S.context.decodeAudioData(copy, resolve, reject); });
            S.buffers.set(file, p);
            return p;
        },

        play: function (handle, file, loop, volume) {
            var S = TalvineWeb.Sound;
            var entry = { source: null, ended: false, stopped: false };
            S.playing.set(handle, entry);
            var start = function () {
                if (entry.stopped) return;
                S.buffer(file).then(function (buffer) {
                    if (entry.stopped) return;
                    var source = S.context.createBufferSource();
                    var gain = S.context.createGain();
                    gain.gain.value = volume;
                    source.buffer = buffer;
                    source.loop = !!loop;
                    source.connect(gain).connect(S.context.destination);
                    source.onended = function () { entry.ended = true; S.playing.delete(handle); };
                    entry.source = source;
                    source.start();
                }, function () { entry.ended = true; S.playing.delete(handle); });
            };
            if (S.context && S.context.state === "running") return start();
            if (!loop) { // a sound before the first touch is not heard, as on a muted phone
                entry.ended = true;
                S.playing.delete(handle);
                return;
            }
            // Music waits for the first touch.
            var wait = function () {
                document.removeEventListener("pointerdown", wait, true);
                setTimeout(function () { if (S.context) start(); }, 0);
            };
            document.addEventListener("pointerdown", wait, true);
        },

        stop: function (handle) {
            var S = TalvineWeb.Sound;
            var entry = S.playing.get(handle);
            S.playing.delete(handle);
            if (!entry) return;
            entry.stopped = true;
            if (entry.source) try { entry.source.stop(); } catch (ignored) {}
        },

        isPlaying: function (handle) {
            var entry = TalvineWeb.Sound.playing.get(handle);
            return entry && !entry.ended ? 1 : 0;
        },
    },

    // ------------------------------------------------------------------ sealed preferences

    // The preferences live in localStorage as AES-GCM ciphertext; the key is a non-extractable WebCrypto
    // key kept in IndexedDB, so script on the page can use it but cannot read it out. Without WebCrypto
    // (a page over plain http from another machine is not a secure context) nothing is stored.
    Prefs: {
        key: null,
        text: "{}",
        storageName: "talvine.prefs",
        writes: Promise.resolve(),

        database: function () {
            return new Promise(function (resolve, reject) {
                var open = indexedDB.open("talvine", 1);
                open.onupgradeneeded = function () { open.result.createObjectStore("keys"); };
                open.onsuccess = function () { resolve(open.result); };
                open.onerror = function () { reject(open.error); };
            });
        },

        storedKey: function (db) {
            return new Promise(function (resolve, reject) {
                var get = db.transaction("keys").objectStore("keys").get("prefs");
                get.onsuccess = function () { resolve(get.result || null); };
                get.onerror = function () { reject(get.error); };
            });
        },

        keepKey: function (db, key) {
            return new Promise(function (resolve, reject) {
                var put = db.transaction("keys", "readwrite").objectStore("keys").put(key, "prefs");
                put.onsuccess = function () { resolve(key); };
                put.onerror = function () { reject(put.error); };
            });
        },

        open: function () {
            var P = TalvineWeb.Prefs;
            if (!window.crypto || !crypto.subtle || !window.indexedDB) return Promise.resolve();
            return P.database().then(function (db) {
                return P.storedKey(db).then(function (key) {
                    if (key) return key;
                    return crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"])
                        .then(function (k) { return P.keepKey(db, k); });
                });
            }).then(function (key) {
                P.key = key;
                var sealed = localStorage.getItem(P.storageName);
                if (!sealed) return;
                var bytes = Uint8Array.from(atob(sealed), function (c) { return c.charCodeAt(0); });
                return crypto.subtle.decrypt({ name: "AES-GCM", iv: bytes.slice(0, 12) }, key, bytes.slice(12))
                    .then(function (plain) { P.text = new TextDecoder().decode(plain); });
            }).catch(function (e) {
                // A store that cannot be opened is started afresh: the player signs in again.
                console.warn("preferences could not be read: " + e);
                P.text = "{}";
            });
        },

        available: function () { return TalvineWeb.Prefs.key ? 1 : 0; },

        keep: function (text) {
            var P = TalvineWeb.Prefs;
            if (!P.key) return;
            var iv = crypto.getRandomValues(new Uint8Array(12));
            P.writes = P.writes.then(function () {
                return crypto.subtle.encrypt({ name: "AES-GCM", iv: iv }, P.key, new TextEncoder().encode(text));
            }).then(function (sealed) {
                var all = new Uint8Array(12 + sealed.byteLength);
                all.set(iv, 0);
                all.set(new Uint8Array(sealed), 12);
                var s = "";
                for (var i = 0; i < all.length; ++i) s += String.fromCharCode(all[i]);
                localStorage.setItem(P.storageName, btoa(s));
            }).catch(function (e) { console.warn("preferences could not be kept: " + e); });
        },
    },

    // ------------------------------------------------------------------ links

    // A new tab, cut off from this page. A link opened after a reply (the payment page) is outside the
    // tap that asked for it, and a phone's browser may block it: the player then gets a link to tap.
    openTab: function (url) {
        var tab = window.open(url, "_blank");
        if (tab) {
            tab.opener = null;
            return;
        }
        var note = document.getElementById("link-note");
        var link = document.getElementById("link-note-open");
        link.href = url;
        note.hidden = false;
    },

    // Without a secure context (plain http from another machine) the browser has no WebCrypto: the
    // preferences are not kept and Google sign-in cannot run. The player is told so once.
    noteInsecurePage: function () {
        if (window.isSecureContext && window.crypto && crypto.subtle) return;
        var note = document.getElementById("insecure-note");
        document.getElementById("insecure-note-close").addEventListener("click", function () { note.hidden = true; });
        note.hidden = false;
    },

    attachLinkNote: function () {
        var note = document.getElementById("link-note");
        document.getElementById("link-note-open").addEventListener("click", function () { note.hidden = true; });
        document.getElementById("link-note-close").addEventListener("click", function () { note.hidden = true; });
    },

    // ------------------------------------------------------------------ Google sign-in

    // Authorization code with PKCE (S256), by redirect: the page goes to the issuer with the state, the
    // verifier and the taps that led there kept in this tab's sessionStorage, and comes back to its own
    // address with the code. Before the game starts again the code is exchanged at the issuer's token
    // endpoint for the ID token, and the address is cleaned of it; the game replays the taps
    // (signin/TapTrail.h), and the sign-in they start completes at once with the account.
    SignIn: {
        storageName: "talvine.signin",
        returned: null, // what came back: {kind: 0 signed in, 1 failed, 2 cancelled, name, email, idToken, failure}
        trail: "",      // the taps that led to the sign-in that came back, as JSON
        leaving: false,

        base64Url: function (bytes) {
            var s = "";
            for (var i = 0; i < bytes.length; ++i) s += String.fromCharCode(bytes[i]);
            return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
        },

        returnAddress: function () { return location.origin + location.pathname; },

        finish: function (id, kind, name, email, idToken, failure) {
            var texts = [name, email, idToken, failure].map(function (t) {
                var bytes = lengthBytesUTF8(t) + 1, at = _malloc(bytes);
                stringToUTF8(t, at, bytes);
                return at;
            });
            Module._talvine_on_signin(id, kind, texts[0], texts[1], texts[2], texts[3]);
            texts.forEach(function (at) { _free(at); });
        },

        // Run at boot: a return from the issuer (?state=...&code=... or &error=...) is checked against the
        // state this tab kept and its code exchanged. Anything else in the address is left alone.
        resume: function () {
            var S = TalvineWeb.SignIn;
            var q = new URLSearchParams(location.search);
            if (!q.has("state") || !(q.has("code") || q.has("error"))) return Promise.resolve();
            var saved = null;
            try {
                saved = JSON.parse(sessionStorage.getItem(S.storageName) || "null");
                sessionStorage.removeItem(S.storageName);
            } catch (ignored) {}
            history.replaceState(history.state, "", location.pathname); // a reload does not send the code again
            var fail = function (why) {
                console.warn("Google sign-in: " + why);
                S.returned = { kind: 1, failure: String(why) };
            };
            if (!saved || typeof saved.state !== "string" || saved.state !== q.get("state") ||
                typeof saved.verifier !== "string" || typeof saved.tokenEndpoint !== "string") {
                console.warn("Google sign-in: an answer that is not this tab's sign-in was ignored");
                return Promise.resolve();
            }
            S.trail = typeof saved.trail === "string" ? saved.trail : "";
            if (q.get("error")) {
                S.returned = { kind: q.get("error") === "access_denied" ? 2 : 1, failure: q.get("error") };
                return Promise.resolve();
            }
            var form = new URLSearchParams({
                grant_type: "authorization_code", code: q.get("code") || "", redirect_uri: saved.redirect,
                client_id: saved.clientId, code_verifier: saved.verifier,
            });
            return fetch(saved.tokenEndpoint, {
                method: "POST", body: form, credentials: "omit",
                headers: { "Content-Type": "application/x-www-form-urlencoded" },
            }).then(function (r) { return r.json(); }).then(function (tokens) {
                if (!tokens || typeof tokens.id_token !== "string") throw "no ID token (" + (tokens && tokens.error || "?") + ")";
                var part = tokens.id_token.split(".")[1].replace(/-/g, "+").replace(/_/g, "/");
                var claims = JSON.parse(new TextDecoder().decode(
                    Uint8Array.from(atob(part), function (c) { return c.charCodeAt(0); })));
                S.returned = { kind: 0, name: String(claims.name || ""), email: String(claims.email || ""),
                               idToken: tokens.id_token };
            }).catch(fail);
        },

        start: function (id, issuer, clientId, scopes, trail) {
            var S = TalvineWeb.SignIn;
            if (S.returned) { // the sign-in this page came back from
                var r = S.returned;
                S.returned = null;
                setTimeout(function () {
                    S.finish(id, r.kind, r.name || "", r.email || "", r.idToken || "", r.failure || "");
                }, 0);
                return 2;
            }
            if (!window.isSecureContext || !window.crypto || !crypto.subtle || !window.sessionStorage) return 0;
            if (S.leaving) return 1; // the page is on its way to the issuer already
            S.leaving = true;
            var verifier = S.base64Url(crypto.getRandomValues(new Uint8Array(32)));
            var state = S.base64Url(crypto.getRandomValues(new Uint8Array(16)));
            var config;
            fetch(issuer.replace(/\/$/, "") + "/.well-known/openid-configuration", { credentials: "omit" })
                .then(function (r) {
                    if (!r.ok) throw "the issuer's configuration: HTTP " + r.status;
                    return r.json();
                })
                .then(function (c) {
                    config = c;
                    if (!c || !/^https?:\/\//.test(c.authorization_endpoint) || !/^https?:\/\//.test(c.token_endpoint))
                        throw "the issuer's configuration names no endpoints";
                    return crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
                })
                .then(function (digest) {
                    var q = new URLSearchParams({
                        response_type: "code", client_id: clientId, redirect_uri: S.returnAddress(), scope: scopes,
                        state: state, code_challenge: S.base64Url(new Uint8Array(digest)),
                        code_challenge_method: "S256",
                    });
                    sessionStorage.setItem(S.storageName, JSON.stringify({
                        state: state, verifier: verifier, redirect: S.returnAddress(), clientId: clientId,
                        tokenEndpoint: config.token_endpoint, trail: trail,
                    }));
                    location.assign(config.authorization_endpoint + "?" + q.toString());
                })
                .catch(function (why) {
                    S.leaving = false;
                    S.finish(id, 1, "", "", "", String(why));
                });
            return 1;
        },
    },

    // ------------------------------------------------------------------ sharing

    share: function (text) {
        if (navigator.share) {
            navigator.share({ text: text }).catch(function () { TalvineWeb.copy(text); });
            return;
        }
        TalvineWeb.copy(text);
    },

    copy: function (text) {
        if (navigator.clipboard && window.isSecureContext) {
            navigator.clipboard.writeText(text).catch(function () { TalvineWeb.copyByHand(text); });
            return;
        }
        TalvineWeb.copyByHand(text);
    },

    copyByHand: function (text) {
        var area = document.createElement("textarea");
        area.value = text;
        area.setAttribute("readonly", "");
        area.className = "offscreen";
        document.body.appendChild(area);
        area.select();
        try { document.execCommand("copy"); } catch (ignored) {}
        document.body.removeChild(area);
    },
};

// The test build's automation hook (absent from the page build): one command line in, one answer out.
window.talvineAutomation = function (line) {
    if (!Module._talvine_automation) return '{"ok":false,"error":"not the test build"}';
    return Module.ccall("talvine_automation", "string", ["string"], [line]);
};

TalvineWeb.boot();
