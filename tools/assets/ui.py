"""Tokens, board pieces, stars, coins, switches, panels and buttons."""
import math

from PIL import Image, ImageChops, ImageFilter

import palette as P
from gfx import Canvas, hexc, intersect, minus, mix, shade, union, with_alpha


# ---------------------------------------------------------------- tokens
def draw_token(c, cx, cy, r, base, light, dark, shadow=True):
    """A glossy disc token: soft shadow, rim, face, groove ring, inner face,
    gloss and a specular spark. r is the outer radius."""
    disc = c.circle(cx, cy, r)
    if shadow:
        c.shadow(disc, 0, r * 0.07, r * 0.08, (0, 0, 0, 120))
    # rim: darker edge with a lit top
    c.fill(disc, c.vgrad([(0, shade(light, 0.1)), (0.45, base), (1, shade(dark, -0.25))],
                         cy - r, cy + r))
    face = c.circle(cx, cy, r * 0.86)
    c.fill(face, c.vgrad([(0, shade(base, 0.15)), (1, dark)], cy - r, cy + r))
    # groove ring
    groove_o = c.circle(cx, cy, r * 0.70)
    c.fill(groove_o, c.vgrad([(0, shade(dark, -0.2)), (1, shade(light, 0.0))], cy - r * 0.7,
                             cy + r * 0.7))
    inner = c.circle(cx, cy + r * 0.01, r * 0.62)
    c.fill(inner, c.rgrad([(0, shade(base, 0.12)), (0.7, base), (1, shade(dark, 0.15))],
                          cx, cy - r * 0.15, r * 0.8))
    c.inner_shadow(inner, 0, r * 0.05, r * 0.06, with_alpha(shade(dark, -0.3), 150))
    # gloss: a soft crescent across the top
    gloss = minus(c.ellipse(cx, cy - r * 0.38, r * 0.72, r * 0.48),
                  c.ellipse(cx, cy - r * 0.02, r * 0.95, r * 0.52))
    gloss = intersect(gloss, c.circle(cx, cy, r * 0.92))
    gloss = gloss.filter(ImageFilter.GaussianBlur(r * 0.03 * c.s))
    c.fill(gloss, c.vgrad([(0, (255, 255, 255, 215)), (1, (255, 255, 255, 0))],
                          cy - r * 0.9, cy - r * 0.25))
    # thin lit edge along the top of the rim
    edge = minus(disc, c.circle(cx, cy + r * 0.035, r * 0.985))
    c.fill(edge, (255, 255, 255, 120))
    dome = intersect(c.ellipse(cx, cy - r * 0.3, r * 0.5, r * 0.3), c.circle(cx, cy, r * 0.58))
    c.fill(dome.filter(ImageFilter.GaussianBlur(r * 0.04 * c.s)),
           c.vgrad([(0, (255, 255, 255, 150)), (1, (255, 255, 255, 0))], cy - r * 0.6, cy - r * 0.05))
    spark = c.ellipse(cx - r * 0.42, cy - r * 0.46, r * 0.13, r * 0.08)
    c.glow(spark, r * 0.04, (255, 255, 255, 230))
    # bottom reflected light
    refl = minus(c.circle(cx, cy, r * 0.95), c.circle(cx, cy - r * 0.08, r * 0.95))
    c.fill(refl.filter(ImageFilter.GaussianBlur(r * 0.03 * c.s)), with_alpha(light, 90))


def token(kind):
    c = Canvas(128, 128)
    if kind == 'Red':
        draw_token(c, 64, 62, 56, P.RED, P.RED_LIGHT, P.RED_DARK)
    else:
        draw_token(c, 64, 62, 56, P.YELLOW, P.YELLOW_LIGHT, P.YELLOW_DARK)
    return c.result()


# ---------------------------------------------------------------- board
HOLE_R = 48  # radius of the round hole of a board cell (of 128)


def cell_blank():
    c = Canvas(128, 128)
    full = c.rect(0, 0, 128, 128)
    c.fill(full, P.PLATE)
    hole = c.circle(64, 64, HOLE_R)
    # raised bevel around the hole: light from the top-left
    bevel = c.circle(64, 64, HOLE_R + 9)
    c.glow(bevel, 3, with_alpha(P.PLATE_LIGHT, 120))
    bevel_ring = c.circle(64, 64, HOLE_R + 5)
    c.fill(bevel_ring, c.vgrad([(0, P.PLATE_LIGHT), (0.5, P.PLATE), (1, P.PLATE_DARK)],
                               64 - HOLE_R - 5, 64 + HOLE_R + 5))
    # the hole itself: a dark recess with depth
    c.fill(hole, c.vgrad([(0, '#06102E'), (1, '#13307A')], 64 - HOLE_R, 64 + HOLE_R))
    c.inner_shadow(hole, 0, 6, 5, (0, 0, 0, 200))
    lip = minus(hole, c.circle(64, 62, HOLE_R - 1.5))
    c.fill(lip, (120, 170, 255, 90))
    # subtle tiling-safe sheen: only inside the cell, never on its edges
    sheen = c.circle(64, 64, 62)
    sheen = minus(sheen, c.circle(64, 64, HOLE_R + 6))
    c.fill(sheen.filter(ImageFilter.GaussianBlur(4 * c.s)),
           c.vgrad([(0, (255, 255, 255, 22)), (1, (0, 0, 0, 22))]))
    out = c.result()
    # make the outermost pixels exactly the plate colour so cells tile
    px = out.load()
    plate = hexc(P.PLATE)
    for i in range(128):
        for j in (0, 1, 126, 127):
            px[i, j] = plate
            px[j, i] = plate
    return out


def cell_highlight():
    c = Canvas(128, 128)
    ring = c.ring(64, 64, HOLE_R + 8, HOLE_R - 3)
    c.glow(ring, 6, with_alpha(P.GOLD_LIGHT, 255), 1.6)
    c.fill(ring, c.vgrad([(0, P.GOLD_LIGHT), (0.5, P.GOLD), (1, P.GOLD_DARK)], 8, 120))
    inner = c.ring(64, 64, HOLE_R + 2, HOLE_R - 1)
    c.fill(inner, (255, 255, 255, 200))
    for a in (-60, 30, 150, 240):
        x = 64 + (HOLE_R + 3) * math.cos(math.radians(a))
        y = 64 + (HOLE_R + 3) * math.sin(math.radians(a))
        s = c.star(x, y, 9, 2.5, 4, -90)
        c.glow(s, 2, (255, 255, 255, 255))
        c.fill(s, (255, 255, 255, 255))
    return c.result()


def board_frame():
    """128 x 128, 9-slice with 40 px borders; its middle is the plate colour."""
    c = Canvas(128, 128)
    outer = c.rrect(6, 5, 122, 118, 28)
    c.shadow(outer, 0, 3, 2, (0, 0, 20, 140))
    c.fill(outer, c.vgrad([(0, P.PLATE_LIGHT), (0.12, '#3D86F7'), (0.9, P.PLATE_DARK),
                           (1, '#0F3585')], 5, 118))
    rim = minus(outer, c.rrect(9, 8, 119, 115, 25))
    c.fill(rim, c.vgrad([(0, (255, 255, 255, 160)), (0.5, (255, 255, 255, 20)),
                         (1, (0, 0, 0, 60))], 5, 118))
    inner = c.rrect(18, 17, 110, 106, 16)
    c.fill(inner, P.PLATE)
    c.inner_shadow(inner, 0, 3, 3, (0, 10, 60, 150))
    return c.result()


# ---------------------------------------------------------------- stars & coins
def star(on):
    c = Canvas(96, 96)
    m = c.star(48, 51, 44, 20, 5, -90, round_r=2.5)
    if on:
        c.shadow(m, 0, 3, 3, (120, 60, 0, 120))
        c.fill(m, c.vgrad([(0, P.GOLD_LIGHT), (0.35, P.GOLD), (1, P.GOLD_DARK)], 8, 92))
        inner = c.star(48, 52, 31, 14, 5, -90, round_r=2)
        c.fill(inner, c.vgrad([(0, '#FFE46B'), (1, '#FFB21E')], 18, 82))
        c.inner_shadow(m, 0, -2.5, 2, with_alpha(P.GOLD_DEEP, 140))
        gloss = intersect(m, c.ellipse(40, 26, 26, 16))
        c.fill(gloss.filter(ImageFilter.GaussianBlur(3 * c.s)), (255, 255, 255, 150))
        spark = c.star(30, 34, 8, 2, 4, -90)
        c.fill(spark, (255, 255, 255, 230))
    else:
        c.shadow(m, 0, 2, 2, (0, 0, 0, 70))
        c.fill(m, c.vgrad([(0, '#8A86A8'), (1, '#55507A')], 8, 92))
        inner = c.star(48, 52, 31, 14, 5, -90, round_r=2)
        c.fill(inner, c.vgrad([(0, '#6A658C'), (1, '#7C78A0')], 18, 82))
        c.inner_shadow(inner, 0, 2.5, 2, (0, 0, 0, 90))
        gloss = intersect(m, c.ellipse(40, 26, 26, 16))
        c.fill(gloss.filter(ImageFilter.GaussianBlur(3 * c.s)), (255, 255, 255, 50))
    return c.result()


def draw_coin(c, cx, cy, r, on=True, shadow=True):
    disc = c.circle(cx, cy, r)
    if on:
        top, mid, bot, deep = P.GOLD_LIGHT, P.GOLD, P.GOLD_DARK, P.GOLD_DEEP
    else:
        top, mid, bot, deep = '#D6D8E2', '#A3A7B8', '#6F7488', '#454A5C'
    if shadow:
        c.shadow(disc, 0, r * 0.08, r * 0.08, (0, 0, 0, 110))
    c.fill(disc, c.vgrad([(0, top), (0.5, mid), (1, deep)], cy - r, cy + r))
    face = c.circle(cx, cy, r * 0.84)
    c.fill(face, c.vgrad([(0, bot), (1, shade(top, -0.05))], cy - r, cy + r))
    inner = c.circle(cx, cy, r * 0.76)
    c.fill(inner, c.rgrad([(0, shade(mid, 0.35)), (0.8, mid), (1, bot)], cx - r * 0.2,
                          cy - r * 0.25, r * 1.1))
    # embossed star
    s = c.star(cx, cy + r * 0.02, r * 0.5, r * 0.22, 5, -90, round_r=r * 0.02)
    c.shadow(s, 0, r * 0.03, r * 0.04, with_alpha(deep, 170))
    c.fill(s, c.vgrad([(0, shade(top, 0.35)), (1, shade(mid, 0.05))], cy - r * 0.5, cy + r * 0.5))
    c.inner_shadow(s, 0, -r * 0.03, r * 0.02, with_alpha(bot, 160))
    # dotted rim
    dots = c.blank()
    for i in range(24):
        a = math.radians(i * 15)
        d = c.circle(cx + r * 0.92 * math.cos(a), cy + r * 0.92 * math.sin(a), r * 0.035)
        dots = union(dots, d)
    c.fill(dots, with_alpha(shade(top, 0.5), 170))
    gloss = intersect(disc, minus(c.ellipse(cx - r * 0.1, cy - r * 0.45, r * 0.8, r * 0.5),
                                  c.ellipse(cx, cy + r * 0.05, r * 1.1, r * 0.55)))
    c.fill(gloss.filter(ImageFilter.GaussianBlur(r * 0.05 * c.s)),
           (255, 255, 255, 140 if on else 90))
    if on:
        sp = c.star(cx - r * 0.45, cy - r * 0.45, r * 0.22, r * 0.05, 4, -90)
        c.fill(sp, (255, 255, 255, 235))


def coin(on, size=96):
    c = Canvas(size, size)
    draw_coin(c, size / 2, size / 2 - size * 0.02, size * 0.44, on)
    return c.result()


# ---------------------------------------------------------------- switch
def switch(on):
    c = Canvas(160, 80)
    track = c.rrect(6, 10, 154, 70, 30)
    c.shadow(track, 0, 2, 2, (0, 0, 0, 90))
    if on:
        c.fill(track, c.vgrad([(0, '#2E9E36'), (1, '#6EE05A')], 10, 70))
    else:
        c.fill(track, c.vgrad([(0, '#6F7688'), (1, '#B7BDCB')], 10, 70))
    c.inner_shadow(track, 0, 3, 3, (0, 0, 0, 130))
    edge = minus(track, c.rrect(7.5, 11.5, 152.5, 68.5, 28.5))
    c.fill(edge, (255, 255, 255, 60))
    kx = 120 if on else 40
    knob = c.circle(kx, 40, 27)
    c.shadow(knob, 0, 3, 3, (0, 0, 0, 130))
    c.fill(knob, c.vgrad([(0, '#FFFFFF'), (0.7, '#EEF1F7'), (1, '#C9CFDB')], 13, 67))
    c.inner_shadow(knob, 0, -2, 2, (120, 130, 150, 90))
    gloss = intersect(knob, c.ellipse(kx, 27, 19, 11))
    c.fill(gloss.filter(ImageFilter.GaussianBlur(2 * c.s)), (255, 255, 255, 200))
    # little on/off symbols carved in the track (no text)
    if on:
        tick = c.stroke([(34, 41), (42, 49), (56, 32)], 6)
        c.fill(tick, (255, 255, 255, 230))
    else:
        ring = c.ring(118, 40, 11, 6)
        c.fill(ring, (255, 255, 255, 200))
    return c.result()


# ---------------------------------------------------------------- loading
def loading():
    c = Canvas(128, 128)
    track = c.ring(64, 64, 55, 41)
    c.fill(track, (255, 255, 255, 40))
    # comet: a conic fade from a clear tail to a bright head, with a round head cap
    head_angle = 260
    arc = intersect(c.ring(64, 64, 54, 42),
                    c.poly([(64, 64)] + [(64 + 120 * math.cos(math.radians(-90 + k)),
                                          64 + 120 * math.sin(math.radians(-90 + k)))
                                         for k in range(0, head_angle + 1, 5)]))
    paint = c.angular([(0, (91, 200, 255, 0)), (0.35, (91, 200, 255, 120)),
                       (head_angle / 360.0, (255, 255, 255, 255)), (1, (255, 255, 255, 255))],
                      64, 64, -90)
    a = math.radians(-90 + head_angle)
    head = c.circle(64 + 48 * math.cos(a), 64 + 48 * math.sin(a), 6)
    c.glow(union(head, intersect(arc, c.ring(64, 64, 56, 40))), 4, (120, 220, 255, 120))
    c.fill(arc, paint)
    c.glow(head, 5, (255, 255, 255, 255), 1.4)
    c.fill(head, (255, 255, 255, 255))
    return c.result()


# ---------------------------------------------------------------- 9-slices
def panel(dark=False):
    c = Canvas(96, 96)
    card = c.rrect(4, 3, 92, 88, 24)
    c.shadow(card, 0, 2.5, 1.6, (20, 10, 60, 110))
    if dark:
        c.fill(card, c.vgrad([(0, '#3A3392'), (0.35, P.PANEL_DARK), (0.65, P.PANEL_DARK),
                              (1, '#1F1A57')], 3, 88))
        edge = minus(card, c.rrect(7, 6, 89, 85, 21))
        c.fill(edge, c.vgrad([(0, P.PANEL_DARK_EDGE), (1, '#3A3392')], 3, 88))
        top = minus(c.rrect(7, 6, 89, 85, 21), c.rrect(7, 8, 89, 85, 21))
        c.fill(top, (255, 255, 255, 50))
    else:
        c.fill(card, c.vgrad([(0, '#FFFFFF'), (0.35, P.PANEL), (0.65, P.PANEL),
                              (1, '#F7EAD2')], 3, 88))
        edge = minus(card, c.rrect(7, 6, 89, 85, 21))
        c.fill(edge, c.vgrad([(0, '#FFFFFF'), (0.6, P.PANEL_EDGE), (1, '#D9BF92')], 3, 88))
        c.inner_shadow(c.rrect(7, 6, 89, 85, 21), 0, 1.5, 1.5, (150, 110, 60, 60))
    return c.result()


def button(colour):
    top, bottom, lip = P.BUTTONS[colour]
    c = Canvas(96, 96)
    body = c.rrect(4, 3, 92, 89, 24)
    c.shadow(body, 0, 2, 1.5, (0, 0, 0, 100))
    c.fill(body, lip)
    face = c.rrect(4, 3, 92, 83, 24)
    c.fill(face, c.vgrad([(0, shade(top, 0.15)), (0.34, top), (0.66, bottom),
                          (1, shade(bottom, -0.08))], 3, 83))
    edge = minus(face, c.rrect(6, 5, 90, 81, 22))
    c.fill(edge, c.vgrad([(0, (255, 255, 255, 150)), (0.5, (255, 255, 255, 30)),
                          (1, (0, 0, 0, 30))], 3, 83))
    # gloss band kept inside the top border so it does not stretch
    gloss = c.rrect(12, 7, 84, 29, 11)
    c.fill(gloss, c.vgrad([(0, (255, 255, 255, 150)), (1, (255, 255, 255, 20))], 7, 29))
    return c.result()


def input_field():
    c = Canvas(96, 96)
    box = c.rrect(2, 2, 94, 94, 18)
    c.fill(box, c.vgrad([(0, '#C9BBA0'), (1, '#E8DCC4')], 2, 94))
    inner = c.rrect(4, 4, 92, 92, 16)
    c.fill(inner, c.vgrad([(0, '#F3EEE6'), (0.3, '#FFFFFF'), (1, '#FFFFFF')], 4, 92))
    c.inner_shadow(inner, 0, 3, 3, (90, 70, 40, 80))
    return c.result()


def seat_plate():
    """128 x 80 name plate, 9-slice with 36 px left/right and 32 px top/bottom borders."""
    c = Canvas(128, 80)
    pill = c.rrect(4, 4, 124, 72, 30)
    c.shadow(pill, 0, 2, 1.5, (0, 0, 30, 130))
    c.fill(pill, c.vgrad([(0, '#FFE27A'), (0.5, P.GOLD), (1, P.GOLD_DARK)], 4, 72))
    inner = c.rrect(8, 8, 120, 68, 26)
    c.fill(inner, c.vgrad([(0, '#3E37A0'), (0.5, P.PANEL_DARK), (1, '#1D1852')], 8, 68))
    c.inner_shadow(inner, 0, 3, 3, (0, 0, 0, 130))
    gloss = c.rrect(16, 11, 112, 28, 8)
    c.fill(gloss, c.vgrad([(0, (255, 255, 255, 60)), (1, (255, 255, 255, 0))], 11, 28))
    return c.result()


def turn_marker():
    c = Canvas(288, 288)
    ring = c.ring(144, 144, 138, 128)
    c.glow(c.ring(144, 144, 140, 126), 6, with_alpha('#FFE066', 255), 1.4)
    c.fill(ring, c.vgrad([(0, '#FFF7C2'), (0.5, P.GOLD), (1, '#FF9F1A')], 6, 282))
    c.fill(c.ring(144, 144, 134.5, 131.5), (255, 255, 255, 170))
    for i in range(8):
        a = math.radians(i * 45 - 90)
        x, y = 144 + 133 * math.cos(a), 144 + 133 * math.sin(a)
        sp = c.star(x, y, 11 if i % 2 == 0 else 7, 2.5, 4, -90)
        c.glow(sp, 3, (255, 255, 255, 255))
        c.fill(sp, (255, 255, 255, 255))
    return c.result()


def user_default():
    c = Canvas(256, 256)
    disc = c.circle(128, 128, 126)
    c.fill(disc, c.vgrad([(0, '#D9DDE6'), (1, '#AEB5C4')], 0, 256))
    head = c.circle(128, 104, 46)
    body = c.ellipse(128, 236, 86, 70)
    fig = intersect(union(head, body), c.circle(128, 128, 121))
    c.fill(fig, c.vgrad([(0, '#FFFFFF'), (1, '#E6E9F0')], 50, 256), opacity=0.95)
    c.inner_shadow(disc, 0, 4, 5, (60, 70, 90, 90))
    rim = c.ring(128, 128, 127, 121)
    c.fill(rim, c.vgrad([(0, '#FFFFFF'), (1, '#C9CED9')], 0, 256))
    return c.result()


def cell_selected():
    """Soft white ring marking the cell of the last move."""
    c = Canvas(128, 128)
    ring = c.ring(64, 64, HOLE_R + 4, HOLE_R - 2)
    c.glow(ring, 5, (200, 235, 255, 255), 1.3)
    c.fill(ring, (255, 255, 255, 220))
    return c.result()


def slider_track():
    """96 x 48 turn-timer track, 9-slice with 24 px left/right and 20 px top/bottom borders."""
    c = Canvas(96, 48)
    t = c.rrect(2, 6, 94, 42, 18)
    c.fill(t, c.vgrad([(0, '#0E1640'), (1, '#2A3680')], 6, 42))
    c.inner_shadow(t, 0, 3, 3, (0, 0, 0, 160))
    c.fill(minus(t, c.rrect(2, 6, 94, 40.5, 18)), (255, 255, 255, 70))
    return c.result()


def slider_fill():
    """96 x 48 turn-timer fill, same borders as the track; drawn inside it."""
    c = Canvas(96, 48)
    f = c.rrect(6, 10, 90, 38, 14)
    c.fill(f, c.vgrad([(0, '#B8FF7A'), (0.5, '#54D23E'), (1, '#2E9E36')], 10, 38))
    g = c.rrect(12, 12, 84, 22, 5)
    c.fill(g, c.vgrad([(0, (255, 255, 255, 170)), (1, (255, 255, 255, 20))], 12, 22))
    return c.result()


def slider_knob():
    c = Canvas(56, 56)
    k = c.circle(28, 27, 22)
    c.shadow(k, 0, 2, 2, (0, 0, 0, 120))
    c.fill(k, c.vgrad([(0, '#FFF6C4'), (0.5, P.GOLD), (1, P.GOLD_DARK)], 5, 49))
    c.fill(c.circle(28, 27, 15), c.vgrad([(0, P.GOLD_DARK), (1, '#FFE27A')], 12, 42))
    c.fill(intersect(k, c.ellipse(28, 16, 14, 8)).filter(ImageFilter.GaussianBlur(1.5 * c.s)),
           (255, 255, 255, 160))
    return c.result()


def badge():
    """64 x 48 red count pill for a control's corner."""
    c = Canvas(64, 48)
    body = c.rrect(4, 3, 60, 45, 21)
    c.shadow(body, 0, 1.5, 1.5, (0, 0, 0, 120))
    c.fill(body, (255, 255, 255, 255))
    face = c.rrect(7, 6, 57, 42, 18)
    c.fill(face, c.vgrad([(0, P.RED_LIGHT), (0.45, P.RED), (1, P.RED_DARK)], 6, 42))
    gloss = intersect(face, c.ellipse(32, 12, 20, 6))
    c.fill(gloss.filter(ImageFilter.GaussianBlur(1.2 * c.s)), (255, 255, 255, 120))
    return c.result()


def bubble(mine):
    """96 x 72 chat bubble, 9-slice with 28 px borders; the tail sits in a bottom corner."""
    c = Canvas(96, 72)
    body = c.rrect(6, 3, 90, 62, 20)
    tail = c.poly([(76, 48), (91, 66), (62, 60)] if mine else [(20, 48), (5, 66), (34, 60)])
    m = union(body, tail)
    c.shadow(m, 0, 2, 1.2, (0, 0, 40, 90))
    if mine:
        c.fill(m, c.vgrad([(0, '#8EF08A'), (1, '#4CC94E')], 3, 70))
    else:
        c.fill(m, c.vgrad([(0, '#FFFFFF'), (1, '#E9ECF5')], 3, 70))
    c.fill(minus(body, c.rrect(6, 5, 90, 62, 20)), (255, 255, 255, 140))
    return c.result()
