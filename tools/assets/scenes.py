"""Large pictures: backgrounds, the logo, result ribbons and lobby adverts."""
import math
import random

from PIL import ImageFilter

import palette as P
import ui
from gfx import Canvas, intersect, minus, mix, shade, shape_mask, union, with_alpha


def _token_pattern(c, rng, count, rmin, rmax, alpha):
    """Scattered faint rings and discs, the game's tokens as a motif."""
    m_ring = c.blank()
    m_disc = c.blank()
    for _ in range(count):
        x, y = rng.uniform(0, c.w), rng.uniform(0, c.h)
        r = rng.uniform(rmin, rmax)
        if rng.random() < 0.5:
            m_ring = union(m_ring, c.ring(x, y, r, r * 0.8))
        else:
            m_disc = union(m_disc, c.circle(x, y, r))
    c.fill(m_ring, (255, 255, 255, alpha))
    c.fill(m_disc, (255, 255, 255, int(alpha * 0.6)))


def background():
    c = Canvas(720, 1280, scale=2)
    c.fill(c.blank(255), c.vgrad([(0, P.BG_TOP), (0.5, P.BG_MID), (1, P.BG_BOTTOM)]))
    c.fill(c.blank(255), c.rgrad([(0, (255, 170, 255, 90)), (1, (255, 170, 255, 0))],
                                 360, 260, 560, 460))
    c.fill(c.blank(255), c.rgrad([(0, (80, 240, 255, 80)), (1, (80, 240, 255, 0))],
                                 600, 1180, 520, 420))
    # diagonal light beams
    beams = c.blank()
    for i, x in enumerate((-200, 60, 420)):
        w = 90 + 40 * i
        beams = union(beams, c.poly([(x, 1280), (x + w, 1280), (x + w + 760, 0), (x + 760, 0)]))
    c.fill(beams.filter(ImageFilter.GaussianBlur(30 * c.s)), (255, 255, 255, 18))
    rng = random.Random(7)
    _token_pattern(c, rng, 38, 14, 46, 16)
    # tiny sparkles
    sp = c.blank()
    for _ in range(60):
        sp = union(sp, c.circle(rng.uniform(0, 720), rng.uniform(0, 1280), rng.uniform(1, 2.6)))
    c.glow(sp, 2, (255, 255, 255, 255), 1.2)
    c.fill(sp, (255, 255, 255, 140))
    # vignette
    c.fill(c.blank(255), c.rgrad([(0, (0, 0, 30, 0)), (0.75, (0, 0, 30, 0)), (1, (10, 0, 40, 120))],
                                 360, 640, 760, 1000))
    out = c.result()
    out.putalpha(255)
    return out


def background_board():
    c = Canvas(720, 1280, scale=2)
    c.fill(c.blank(255), c.vgrad([(0, P.BOARD_BG_TOP), (0.55, P.BOARD_BG_MID),
                                  (1, P.BOARD_BG_BOTTOM)]))
    c.fill(c.blank(255), c.rgrad([(0, (110, 200, 255, 110)), (1, (110, 200, 255, 0))],
                                 360, 640, 620, 560))
    # soft concentric rings behind the board
    rings = c.blank()
    for r in (700, 560, 420):
        rings = union(rings, c.ring(360, 640, r, r - 30))
    c.fill(rings.filter(ImageFilter.GaussianBlur(10 * c.s)), (160, 220, 255, 22))
    # fine diagonal stripes
    stripes = c.blank()
    for k in range(-30, 60):
        x = k * 40
        stripes = union(stripes, c.poly([(x, 0), (x + 14, 0), (x + 14 - 900, 1280), (x - 900, 1280)]))
    c.fill(stripes, (255, 255, 255, 5))
    rng = random.Random(11)
    _token_pattern(c, rng, 22, 12, 36, 12)
    c.fill(c.blank(255), c.rgrad([(0, (0, 0, 20, 0)), (0.7, (0, 0, 20, 0)), (1, (0, 0, 20, 140))],
                                 360, 640, 760, 1000))
    out = c.result()
    out.putalpha(255)
    return out


def logo():
    c = Canvas(512, 256)
    # glow behind
    c.fill(c.ellipse(256, 126, 196, 78).filter(ImageFilter.GaussianBlur(14 * c.s)),
           (255, 220, 120, 110))
    plate = c.rrect(40, 34, 472, 220, 40)
    c.shadow(plate, 0, 7, 6, (0, 0, 40, 150))
    c.fill(plate, c.vgrad([(0, P.PLATE_LIGHT), (0.2, '#3A84F5'), (1, P.PLATE_DARK)], 34, 220))
    c.fill(minus(plate, c.rrect(44, 38, 468, 216, 36)),
           c.vgrad([(0, (255, 255, 255, 170)), (1, (255, 255, 255, 0))], 34, 220))
    c.inner_shadow(plate, 0, -4, 4, (0, 0, 40, 100))
    xs = [104, 205, 307, 408]
    rows = [(86, ['Yellow', None, 'Yellow', 'Red']), (170, ['Red', 'Red', 'Red', 'Red'])]
    for y, kinds in rows:
        for x, kind in zip(xs, kinds):
            hole = c.circle(x, y, 38)
            c.fill(c.circle(x, y, 42), c.vgrad([(0, P.PLATE_DARK), (1, P.PLATE_LIGHT)], y - 42, y + 42))
            c.fill(hole, c.vgrad([(0, '#06102E'), (1, '#13307A')], y - 38, y + 38))
            c.inner_shadow(hole, 0, 4, 4, (0, 0, 0, 180))
            if kind == 'Red':
                ui.draw_token(c, x, y, 36, P.RED, P.RED_LIGHT, P.RED_DARK)
            elif kind == 'Yellow':
                ui.draw_token(c, x, y, 36, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK)
    # winning line through the bottom row
    line = c.stroke([(xs[0], 170), (xs[-1], 170)], 10)
    c.glow(line, 8, (255, 240, 150, 255), 1.5)
    c.fill(line, (255, 255, 255, 235))
    for x, y, r in ((468, 40, 24), (48, 214, 18), (150, 26, 13)):
        s = c.star(x, y, r, r * 0.22, 4, -90)
        c.glow(s, 4, (255, 240, 170, 255), 1.3)
        c.fill(s, (255, 255, 255, 255))
    return c.result()


def banner(kind):
    c = Canvas(600, 160)
    if kind == 'win':
        top, mid, dark = '#FFE36B', '#FFB41F', '#C46A00'
    elif kind == 'lose':
        top, mid, dark = '#A9B4D9', '#6E7BB0', '#3E4773'
    else:
        top, mid, dark = '#8FE3FF', '#34A8F0', '#1B5FA8'
    # tails behind the band
    for side in (-1, 1):
        cx = 300 + side * 230
        tail = c.poly([(cx - 60, 60), (cx + 60, 60), (cx + 60 + side * 0, 128),
                       (cx - 60, 128)])
        notch_x = cx + side * 60
        tail = c.poly([(300 + side * 170, 62), (300 + side * 296, 62),
                       (300 + side * 262, 96), (300 + side * 296, 130), (300 + side * 170, 130)])
        c.shadow(tail, 0, 4, 4, (0, 0, 0, 90))
        c.fill(tail, c.vgrad([(0, shade(mid, -0.1)), (1, dark)], 62, 130))
        fold = c.poly([(300 + side * 170, 116), (300 + side * 200, 130), (300 + side * 170, 130)])
        c.fill(fold, shade(dark, -0.35))
    # main band, gently arched
    pts_top, pts_bot = [], []
    for i in range(41):
        x = 110 + i * 380 / 40
        bend = 14 * math.sin(math.pi * i / 40)
        pts_top.append((x, 34 - bend))
        pts_bot.append((x, 116 - bend))
    band = c.poly(pts_top + pts_bot[::-1])
    c.shadow(band, 0, 5, 5, (0, 0, 0, 110))
    c.fill(band, c.vgrad([(0, shade(top, 0.3)), (0.45, top), (0.55, mid), (1, dark)], 20, 116))
    edge_t = c.stroke(pts_top, 3)
    edge_b = c.stroke(pts_bot, 3)
    c.fill(intersect(edge_t, band), (255, 255, 255, 160))
    c.fill(intersect(edge_b, band), with_alpha(shade(dark, -0.3), 160))
    # stitched line
    stitch = c.blank()
    for i in range(2, 39, 2):
        x = 110 + i * 380 / 40
        b = 14 * math.sin(math.pi * i / 40)
        stitch = union(stitch, c.stroke([(x, 42 - b), (x + 6, 42 - b - 0.4)], 2))
        stitch = union(stitch, c.stroke([(x, 108 - b), (x + 6, 108 - b - 0.4)], 2))
    c.fill(stitch, (255, 255, 255, 110))
    if kind == 'win':
        for x, y, r in ((80, 30, 18), (520, 26, 16), (300, 10, 10), (40, 120, 10), (562, 128, 12)):
            s = c.star(x, y, r, r * 0.42, 5, -90, round_r=1)
            c.shadow(s, 0, 2, 2, (0, 0, 0, 70))
            c.fill(s, c.vgrad([(0, '#FFF6C4'), (1, '#FFC21F')], y - r, y + r))
    elif kind == 'draw':
        for x in (60, 540):
            c.fill(c.circle(x, 40, 8), (255, 255, 255, 180))
    return c.result()


def advert(n):
    c = Canvas(640, 240, scale=3)
    card = c.rrect(0, 0, 640, 240, 28)
    rng = random.Random(100 + n)
    if n == 1:
        bg = c.hgrad([(0, '#FF5F6D'), (1, '#FFC371')])
    elif n == 2:
        bg = c.hgrad([(0, '#4A2BD6'), (1, '#26C6F9')])
    else:
        bg = c.hgrad([(0, '#11998E'), (1, '#38EF7D')])
    c.fill(card, bg)
    # sunburst
    rays = c.blank()
    cx, cy = (470, 120) if n != 2 else (170, 120)
    for i in range(18):
        a0, a1 = math.radians(i * 20), math.radians(i * 20 + 9)
        rays = union(rays, c.poly([(cx, cy), (cx + 800 * math.cos(a0), cy + 800 * math.sin(a0)),
                                   (cx + 800 * math.cos(a1), cy + 800 * math.sin(a1))]))
    c.fill(intersect(rays, card), (255, 255, 255, 34))
    c.fill(intersect(c.circle(cx, cy, 150).filter(ImageFilter.GaussianBlur(30 * c.s)), card),
           (255, 255, 255, 90))
    # confetti
    conf = [(255, 255, 255, 200), (255, 230, 90, 230), (255, 120, 160, 220), (120, 230, 255, 220)]
    for _ in range(40):
        x, y = rng.uniform(10, 630), rng.uniform(10, 230)
        w, h = rng.uniform(4, 10), rng.uniform(3, 6)
        a = rng.uniform(0, math.pi)
        pts = [(x + w * math.cos(a) - h * math.sin(a), y + w * math.sin(a) + h * math.cos(a)),
               (x - w * math.cos(a) - h * math.sin(a), y - w * math.sin(a) + h * math.cos(a)),
               (x - w * math.cos(a) + h * math.sin(a), y - w * math.sin(a) - h * math.cos(a)),
               (x + w * math.cos(a) + h * math.sin(a), y + w * math.sin(a) - h * math.cos(a))]
        c.fill(intersect(c.poly(pts), card), conf[rng.randrange(4)])
    if n == 1:
        # a heap of coins
        for x, y, r in ((400, 170, 46), (520, 176, 44), (460, 120, 56), (560, 100, 36),
                        (380, 84, 32)):
            ui.draw_coin(c, x, y, r, True)
        ui.draw_token(c, 150, 120, 62, P.RED, P.RED_LIGHT, P.RED_DARK)
        ui.draw_token(c, 250, 150, 44, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK)
    elif n == 2:
        # tokens bursting out of a board fragment
        plate = c.rrect(360, 60, 600, 220, 24)
        c.shadow(plate, 0, 6, 6, (0, 0, 40, 140))
        c.fill(plate, c.vgrad([(0, P.PLATE_LIGHT), (1, P.PLATE_DARK)], 60, 220))
        for i, x in enumerate((410, 480, 550)):
            for j, y in enumerate((110, 180)):
                c.fill(c.circle(x, y, 26), c.vgrad([(0, '#06102E'), (1, '#13307A')], y - 26, y + 26))
                if (i + j) % 2 == 0:
                    ui.draw_token(c, x, y, 25, P.RED if j else P.YELLOW,
                                  P.RED_LIGHT if j else P.YELLOW_LIGHT,
                                  P.RED_DARK if j else P.YELLOW_DARK, shadow=False)
        ui.draw_token(c, 170, 110, 64, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK)
        ui.draw_token(c, 290, 70, 36, P.RED, P.RED_LIGHT, P.RED_DARK)
        ui.draw_token(c, 300, 180, 30, P.RED, P.RED_LIGHT, P.RED_DARK)
    else:
        # a trophy on a pedestal with stars
        from icons import _trophy
        big = c.blank()
        big.paste(shape_mask(_trophy, 96, 96, 96 * 2.3 * c.s), (int(340 * c.s), int(8 * c.s)))
        c.shadow(big, 0, 6, 6, (0, 40, 20, 130))
        c.fill(big, c.vgrad([(0, P.GOLD_LIGHT), (0.4, P.GOLD), (1, P.GOLD_DARK)], 20, 220))
        for x, y, r in ((150, 80, 40), (240, 150, 28), (90, 170, 22), (600, 60, 20)):
            s = c.star(x, y, r, r * 0.42, 5, -90, round_r=1)
            c.shadow(s, 0, 3, 3, (0, 0, 0, 80))
            c.fill(s, c.vgrad([(0, '#FFF6C4'), (1, '#FFC21F')], y - r, y + r))
    # glossy top edge and a thin white border
    c.fill(intersect(card, c.rect(0, 0, 640, 110)),
           c.vgrad([(0, (255, 255, 255, 60)), (1, (255, 255, 255, 0))], 0, 110))
    c.fill(minus(card, c.rrect(3, 3, 637, 237, 25)), (255, 255, 255, 150))
    return c.result()


_HOUSE_COLOURS = {
    'video': ('#4A2BD6', '#26C6F9'),
    'reward': ('#FF5F6D', '#FFC371'),
    'interstitial': ('#11998E', '#38EF7D'),
    'banner': ('#4A2BD6', '#FF5F6D'),
}


def _house_board(c, x0, y0, cell):
    """A board fragment of 4 x 3 cells with a winning row of red tokens."""
    plate = c.rrect(x0, y0, x0 + 4 * cell + 20, y0 + 3 * cell + 20, 24)
    c.shadow(plate, 0, 8, 8, (0, 0, 40, 150))
    c.fill(plate, c.vgrad([(0, P.PLATE_LIGHT), (1, P.PLATE_DARK)], y0, y0 + 3 * cell + 20))
    for col in range(4):
        for row in range(3):
            x, y = x0 + 10 + cell * (col + 0.5), y0 + 10 + cell * (row + 0.5)
            r = cell * 0.4
            c.fill(c.circle(x, y, r), c.vgrad([(0, '#06102E'), (1, '#13307A')], y - r, y + r))
            if row == 2:
                ui.draw_token(c, x, y, r - 1, P.RED, P.RED_LIGHT, P.RED_DARK, shadow=False)
            elif row == 1 and col % 2 == 0:
                ui.draw_token(c, x, y, r - 1, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK, shadow=False)


def house_advert(kind):
    """The local backend's sample house adverts: portrait full-screen pictures for the video,
    rewarded and interstitial adverts, and a 640 x 100 banner."""
    w, h = (640, 100) if kind == 'banner' else (600, 900)
    c = Canvas(w, h, scale=2)
    card = c.rrect(0, 0, w, h, 18 if kind == 'banner' else 40)
    top, bottom = _HOUSE_COLOURS[kind]
    c.fill(card, c.hgrad([(0, top), (1, bottom)]) if kind == 'banner' else c.vgrad([(0, top), (1, bottom)]))
    cx, cy = (w * 0.5, h * 0.42) if kind != 'banner' else (w * 0.78, h * 0.5)
    rays = c.blank()
    for i in range(20):
        a0, a1 = math.radians(i * 18), math.radians(i * 18 + 8)
        rays = union(rays, c.poly([(cx, cy), (cx + 1400 * math.cos(a0), cy + 1400 * math.sin(a0)),
                                   (cx + 1400 * math.cos(a1), cy + 1400 * math.sin(a1))]))
    c.fill(intersect(rays, card), (255, 255, 255, 30))
    glow = min(w, h) * (0.45 if kind != 'banner' else 0.9)
    c.fill(intersect(c.circle(cx, cy, glow).filter(ImageFilter.GaussianBlur(40 * c.s)), card),
           (255, 255, 255, 80))
    rng = random.Random({'video': 11, 'reward': 12, 'interstitial': 13, 'banner': 14}[kind])
    conf = [(255, 255, 255, 200), (255, 230, 90, 230), (255, 120, 160, 220), (120, 230, 255, 220)]
    for _ in range(60 if kind != 'banner' else 24):
        x, y = rng.uniform(10, w - 10), rng.uniform(10, h - 10)
        r = rng.uniform(3, 7)
        c.fill(intersect(c.circle(x, y, r), card), conf[rng.randrange(4)])
    if kind == 'video':
        _house_board(c, 90, 200, 100)
        ui.draw_token(c, 150, 610, 80, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK)
        ui.draw_token(c, 330, 680, 110, P.RED, P.RED_LIGHT, P.RED_DARK)
        ui.draw_token(c, 480, 580, 60, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK)
    elif kind == 'reward':
        for x, y, r in ((150, 600, 70), (300, 640, 80), (450, 600, 70), (225, 520, 66), (375, 520, 66),
                        (300, 430, 72)):
            ui.draw_coin(c, x, y, r, True)
        ui.draw_coin(c, 300, 230, 130, True)
    elif kind == 'interstitial':
        from icons import _trophy
        big = c.blank()
        big.paste(shape_mask(_trophy, 96, 96, 96 * 4 * c.s), (int((w / 2 - 192) * c.s), int(170 * c.s)))
        c.shadow(big, 0, 8, 8, (0, 40, 20, 130))
        c.fill(big, c.vgrad([(0, P.GOLD_LIGHT), (0.4, P.GOLD), (1, P.GOLD_DARK)], 170, 560))
        for x, y, r in ((120, 160, 44), (480, 190, 36), (100, 560, 30), (500, 600, 48), (300, 720, 40)):
            st = c.star(x, y, r, r * 0.42, 5, -90, round_r=1)
            c.shadow(st, 0, 3, 3, (0, 0, 0, 80))
            c.fill(st, c.vgrad([(0, '#FFF6C4'), (1, '#FFC21F')], y - r, y + r))
    else:
        for i, x in enumerate((60, 130, 200, 270)):
            ui.draw_token(c, x, 50, 30, P.RED if i % 2 == 0 else P.YELLOW,
                          P.RED_LIGHT if i % 2 == 0 else P.YELLOW_LIGHT,
                          P.RED_DARK if i % 2 == 0 else P.YELLOW_DARK)
        for x, r in ((470, 34), (540, 40), (600, 30)):
            ui.draw_coin(c, x, 50, r, True)
    gloss = min(h * 0.3, 160)
    c.fill(intersect(card, c.rect(0, 0, w, gloss)),
           c.vgrad([(0, (255, 255, 255, 60)), (1, (255, 255, 255, 0))], 0, gloss))
    edge = 18 if kind == 'banner' else 40
    c.fill(minus(card, c.rrect(3, 3, w - 3, h - 3, edge - 3)), (255, 255, 255, 150))
    return c.result()

