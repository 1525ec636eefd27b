#!/usr/bin/python3
"""Draws every picture and sound of the game into assets/.

Run by hand from the repository root:  /usr/bin/python3 tools/assets/make_assets.py
Optional arguments name groups to redo: avatars, tokens, board, ui, icons, scenes,
sounds, fonts (default: all). The output is deterministic.
"""
import os
import shutil
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import avatars  # noqa: E402
import icons  # noqa: E402
import scenes  # noqa: E402
import sounds  # noqa: E402
import ui  # noqa: E402
from gfx import save_png  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, '..', '..', 'assets'))


def out(*parts):
    return os.path.join(ROOT, *parts)


def make_avatars():
    for i, f in enumerate(avatars.features(49), start=1):
        save_png(avatars.avatar(f), out('Avatar', 'Avatar (%d).png' % i), quantize=True)


def make_tokens():
    for kind in ('Red', 'Yellow'):
        save_png(ui.token(kind), out('Token', kind + '.png'))


def make_board():
    save_png(ui.cell_blank(), out('images', 'cell-blank.png'))
    save_png(ui.cell_highlight(), out('images', 'cell-highlight.png'))
    save_png(ui.board_frame(), out('images', 'board-frame.png'))
    save_png(ui.cell_selected(), out('images', 'cell-selected.png'))


def make_ui():
    save_png(ui.star(True), out('images', 'star-on.png'))
    save_png(ui.star(False), out('images', 'star-off.png'))
    save_png(ui.coin(True), out('images', 'coin-on.png'))
    save_png(ui.coin(False), out('images', 'coin-off.png'))
    save_png(ui.coin(True, 48), out('images', 'coin-small.png'))
    save_png(ui.switch(True), out('images', 'switch-on.png'))
    save_png(ui.switch(False), out('images', 'switch-off.png'))
    save_png(ui.loading(), out('images', 'loading.png'))
    save_png(ui.panel(False), out('images', 'panel.png'))
    save_png(ui.panel(True), out('images', 'panel-dark.png'))
    for colour in ('green', 'blue', 'red', 'orange', 'grey'):
        save_png(ui.button(colour), out('images', 'button-%s.png' % colour))
    save_png(ui.input_field(), out('images', 'input-field.png'))
    save_png(ui.seat_plate(), out('images', 'seat-plate.png'))
    save_png(ui.turn_marker(), out('images', 'turn-marker.png'))
    save_png(ui.user_default(), out('images', 'user-default.png'))
    save_png(ui.slider_track(), out('images', 'slider-track.png'))
    save_png(ui.slider_fill(), out('images', 'slider-fill.png'))
    save_png(ui.slider_knob(), out('images', 'slider-knob.png'))
    save_png(ui.bubble(True), out('images', 'bubble-mine.png'))
    save_png(ui.bubble(False), out('images', 'bubble-other.png'))
    save_png(ui.badge(), out('images', 'badge.png'))


def make_icons():
    for name in icons.ICONS:
        save_png(icons.icon(name), out('images', 'icon-%s.png' % name))


def make_scenes():
    save_png(scenes.background(), out('images', 'background.png'))
    save_png(scenes.background_board(), out('images', 'background-board.png'))
    save_png(scenes.logo(), out('images', 'logo.png'))
    for kind in ('win', 'lose', 'draw'):
        save_png(scenes.banner(kind), out('images', '%s-banner.png' % kind))
    for n in (1, 2, 3):
        save_png(scenes.advert(n), out('images', 'advert-%d.png' % n), quantize=True)
    for kind in ('video', 'reward', 'interstitial', 'banner'):
        save_png(scenes.house_advert(kind), out('images', 'house-%s.png' % kind), quantize=True)


def make_sounds():
    sounds.make_all(ROOT)


def make_fonts():
    src = '/usr/share/fonts/truetype/dejavu'
    os.makedirs(out('fonts'), exist_ok=True)
    for name in ('DejaVuSans.ttf', 'DejaVuSans-Bold.ttf'):
        shutil.copyfile(os.path.join(src, name), out('fonts', name))
    shutil.copyfile('/usr/share/doc/fonts-dejavu-core/copyright', out('fonts', 'LICENSE'))


# What each file is for; the README is written from this table.
# 9-slice borders are left, top, right, bottom in pixels of the picture.
NINE_SLICE = {
    'images/panel.png': (32, 32, 32, 32),
    'images/panel-dark.png': (32, 32, 32, 32),
    'images/button-green.png': (32, 32, 32, 32),
    'images/button-blue.png': (32, 32, 32, 32),
    'images/button-red.png': (32, 32, 32, 32),
    'images/button-orange.png': (32, 32, 32, 32),
    'images/button-grey.png': (32, 32, 32, 32),
    'images/input-field.png': (24, 24, 24, 24),
    'images/seat-plate.png': (36, 32, 36, 32),
    'images/board-frame.png': (40, 40, 40, 40),
    'images/slider-track.png': (24, 20, 24, 20),
    'images/slider-fill.png': (24, 20, 24, 20),
    'images/bubble-mine.png': (28, 28, 28, 28),
    'images/bubble-other.png': (28, 28, 28, 28),
}

PURPOSE = [
    ('Avatar/', 'player portrait; chosen by the name "Avatar (n)", n = 1..49'),
    ('Token/Red.png', 'token of the device\'s user'),
    ('Token/Yellow.png', 'token of the opponent'),
    ('images/cell-blank.png', 'one empty board cell: plate with a round hole (hole radius 48, '
     'centred); 7 x 6 of them tile into the board'),
    ('images/cell-highlight.png', 'gold ring over a cell of the winning line / last move'),
    ('images/cell-selected.png', 'soft white ring over the cell of the last move'),
    ('images/slider-track.png', 'turn-timer slider: track'),
    ('images/slider-fill.png', 'turn-timer slider: filled part, drawn inside the track'),
    ('images/slider-knob.png', 'turn-timer slider: knob'),
    ('images/bubble-mine.png', 'chat bubble of the user (tail bottom right)'),
    ('images/bubble-other.png', 'chat bubble of the opponent (tail bottom left)'),
    ('images/badge.png', 'red count pill on a control\'s corner (the chat button\'s unseen lines)'),
    ('images/board-frame.png', 'rounded frame behind the cell grid; its middle is the plate colour'),
    ('images/star-on.png', 'lit result star'),
    ('images/star-off.png', 'unlit result star'),
    ('images/coin-on.png', 'result coin, won'),
    ('images/coin-off.png', 'result coin, not won'),
    ('images/coin-small.png', 'coin beside balances'),
    ('images/switch-on.png', 'settings toggle, on (knob right)'),
    ('images/switch-off.png', 'settings toggle, off (knob left)'),
    ('images/loading.png', 'loading spinner ring, rotated by the app'),
    ('images/background.png', 'background of the lobby, start and menu screens (opaque)'),
    ('images/background-board.png', 'background of the board screen (opaque)'),
    ('images/panel.png', 'cream card for dialogs and lists'),
    ('images/panel-dark.png', 'dark indigo card (chat, notices, headers)'),
    ('images/button-green.png', 'main action button (play, confirm)'),
    ('images/button-blue.png', 'secondary button'),
    ('images/button-red.png', 'cancel / leave / log-out button'),
    ('images/button-orange.png', 'wallet and reward button'),
    ('images/button-grey.png', 'disabled or neutral button'),
    ('images/input-field.png', 'text field'),
    ('images/seat-plate.png', 'name plate under a seat\'s avatar'),
    ('images/turn-marker.png', 'glowing ring around a 256 avatar while it is that seat\'s turn '
     '(ring radius 128..138, centred)'),
    ('images/user-default.png', 'placeholder portrait and advert picture'),
    ('images/icon-', 'white glyph icon with a soft shadow'),
    ('images/logo.png', 'game emblem (no text)'),
    ('images/win-banner.png', 'ribbon behind the result title, win'),
    ('images/lose-banner.png', 'ribbon behind the result title, loss'),
    ('images/draw-banner.png', 'ribbon behind the result title, draw'),
    ('images/advert-', 'sample lobby advert of the local backend'),
    ('images/house-banner.png', 'sample house banner advert of the local backend (320 x 50 dp)'),
    ('images/house-', 'sample full-screen house advert of the local backend (video, rewarded, interstitial)'),
    ('sounds/land.wav', 'token landing'),
    ('sounds/win.wav', 'win jingle'),
    ('sounds/lose.wav', 'loss jingle'),
    ('sounds/tap.wav', 'button tap'),
    ('music/theme.wav', 'background music; loops seamlessly (8 bars at 120 bpm)'),
    ('fonts/DejaVuSans.ttf', 'regular text font (fonts-dejavu-core)'),
    ('fonts/DejaVuSans-Bold.ttf', 'bold text font (fonts-dejavu-core)'),
    ('fonts/LICENSE', 'licence of the DejaVu fonts'),
]


def _describe(rel):
    for prefix, text in PURPOSE:
        if rel == prefix or (prefix.endswith(('/', '-')) and rel.startswith(prefix)):
            return text
    return ''


def _kind(path):
    if path.endswith('.png'):
        from PIL import Image
        with Image.open(path) as im:
            return '%d x %d' % im.size
    if path.endswith('.wav'):
        import wave
        with wave.open(path) as w:
            return '%.2f s' % (w.getnframes() / w.getframerate())
    return ''


def write_readme():
    import palette as P
    rows = []
    total = 0
    avatar_bytes = []
    for dirpath, _, names in sorted(os.walk(ROOT)):
        for name in sorted(names, key=lambda n: (len(n), n) if n.startswith('Avatar (') else (0, n)):
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, ROOT).replace(os.sep, '/')
            if rel == 'README.md':
                continue
            size = os.path.getsize(path)
            total += size
            if rel.startswith('Avatar/'):
                avatar_bytes.append(size)
                if len(avatar_bytes) == 49:
                    rows.append('| Avatar/Avatar (1).png .. Avatar/Avatar (49).png | 256 x 256 '
                                '| %.0f KB together | %s | |' % (sum(avatar_bytes) / 1024.0,
                                                               _describe(rel)))
                continue
            border = NINE_SLICE.get(rel)
            rows.append('| %s | %s | %.1f KB | %s | %s |' % (
                rel, _kind(path), size / 1024.0, _describe(rel),
                '%d, %d, %d, %d' % border if border else ''))
    colours = [(k, v) for k, v in vars(P).items() if k.isupper() and isinstance(v, str)]
    text = README_HEAD + '\n'.join(rows) + '\n\nTotal: %.2f MB.\n' % (total / 1048576.0)
    text += README_COLOURS + '\n'.join('| %s | %s |' % (k, v) for k, v in colours) + '\n'
    text += README_TAIL
    with open(out('README.md'), 'w') as f:
        f.write(text)


README_HEAD = """# Talvine assets

Pictures, sounds and fonts of the app. Every picture and sound is drawn by
`tools/assets/make_assets.py` (Python 3 with Debian's python3-pil, listed in
`scripts/deps/extra/assets.txt`, `scripts/install-deps.sh extra/assets.txt`); the build never runs it. Regenerate everything
from the repository root with

    /usr/bin/python3 tools/assets/make_assets.py

or only some groups: `... make_assets.py icons avatars` (groups: tokens,
board, ui, icons, scenes, avatars, sounds, fonts). The output is
deterministic. A designer may replace any file with one of the same name;
the app loads pictures by path without the extension
(`"Avatar/Avatar (6)"` -> `assets/Avatar/Avatar (6).png`).

Pictures are PNG with alpha, drawn at 4x and downscaled with LANCZOS. No
picture contains text: the app draws all texts with the DejaVu fonts.
Sounds are 22050 Hz, 16-bit, mono WAV.

## 9-slice pictures

The borders (left, top, right, bottom, in pixels of the picture) stay
unscaled; the middle stretches. Buttons keep their gloss inside the top
border, so any height from 64 up looks right; the darker lip is in the
bottom border.

## Files

| file | size | bytes | use | 9-slice borders (l, t, r, b) |
|---|---|---|---|---|
"""

README_COLOURS = """
## Palette

Screens drawing texts and flat shapes match these. Texts on cream panels:
TEXT_DARK, secondary TEXT_MUTED; on backgrounds, dark panels and buttons:
TEXT_LIGHT, highlights (amounts, titles) TEXT_ACCENT.

| name | colour |
|---|---|
"""

README_TAIL = """
Buttons (top, bottom, lip): """ + ', '.join('%s %s' % (k, '/'.join(v)) for k, v in
                                           __import__('palette').BUTTONS.items()) + """.

## Notes for layout

- Board: cells are 128 x 128 and tile edge to edge; the hole has radius 48
  around the cell centre. A token picture (disc radius 56 at (64, 62), its
  shadow below) drawn over
  the cell at the same size covers the hole and its bevel.
- The turn marker is 288 x 288, centred on a 256 avatar.
- The loading ring is rotationally symmetric in outline; its bright head
  shows the direction of turning (clockwise).
- Avatar pictures are round (radius 127) on transparent corners.
- Turn-timer slider: stretch slider-track to the slider's width and
  slider-fill to the filled width (both 9-slice, same borders, same height);
  slider-knob (56 x 56) sits centred on the fill's right end.
- Chat bubbles stretch around the text; keep about 28 px of padding.
- Extra icons beyond the screens' list (withdraw, info, check, copy, home,
  star) are there for the menu, the message box and the room code.
- The 9-slice pictures keep their soft shadows inside the picture: the
  visible card of panel.png spans x 4..92, y 3..88 of 96 (the shadow below).

## Licence

The fonts are DejaVu (Bitstream Vera derivative), see `fonts/LICENSE`.
The generated pictures and sounds belong to this project.
"""


GROUPS = {
    'tokens': make_tokens, 'board': make_board, 'ui': make_ui, 'icons': make_icons,
    'scenes': make_scenes, 'avatars': make_avatars, 'sounds': make_sounds, 'fonts': make_fonts,
}


def main(argv):
    wanted = argv or list(GROUPS)
    for name in wanted:
        if name not in GROUPS:
            sys.exit('unknown group %r; choose from %s' % (name, ', '.join(GROUPS)))
        print('making', name, flush=True)
        GROUPS[name]()
    write_readme()


if __name__ == '__main__':
    main(sys.argv[1:])
