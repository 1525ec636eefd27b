"""49 round cartoon portraits, each from a distinct set of features."""
import random

from PIL import ImageChops, ImageFilter

import palette as P
from gfx import Canvas, intersect, minus, mix, shade, union, with_alpha

HAIR_STYLES = ['short', 'spiky', 'bob', 'long', 'bun', 'curly', 'bald', 'pigtails',
               'mohawk', 'swoop', 'buzz']
EYES = ['dots', 'big', 'happy', 'wink', 'sleepy', 'sparkle']
MOUTHS = ['smile', 'open', 'grin', 'o', 'smirk', 'tongue']
ACCESSORIES = ['none', 'glasses', 'sunglasses', 'cap', 'beanie', 'headphones', 'earrings',
               'beard', 'mustache', 'bow', 'freckles', 'none']

CX, CY = 128, 112   # head centre
RX, RY = 56, 62     # head radii


def features(count=49, seed=20240611):
    rng = random.Random(seed)
    seen, out = set(), []
    i = 0
    while len(out) < count:
        f = {
            'bg': P.AVATAR_BGS[i % len(P.AVATAR_BGS)],
            'skin': P.SKINS[(i * 3 + i // 7) % len(P.SKINS)],
            'hair_style': HAIR_STYLES[(i * 5 + 1) % len(HAIR_STYLES)],
            'hair': P.HAIRS[rng.randrange(len(P.HAIRS))],
            'eyes': EYES[rng.randrange(len(EYES))],
            'mouth': MOUTHS[rng.randrange(len(MOUTHS))],
            'acc': ACCESSORIES[(i * 7 + 3) % len(ACCESSORIES)],
            'shirt': P.SHIRTS[rng.randrange(len(P.SHIRTS))],
            'acc_col': P.SHIRTS[rng.randrange(len(P.SHIRTS))],
            'blush': rng.random() < 0.6,
        }
        if f['hair_style'] in ('long', 'bob', 'pigtails') and f['acc'] in ('beard', 'mustache'):
            f['acc'] = 'earrings'
        if f['hair_style'] == 'bald' and f['acc'] in ('bow',):
            f['acc'] = 'headphones'
        if f['shirt'] == f['bg']:
            f['shirt'] = P.SHIRTS[(P.SHIRTS.index(f['shirt']) + 3) % len(P.SHIRTS)]
        key = (f['skin'], f['hair_style'], f['hair'], f['eyes'], f['mouth'], f['acc'])
        i += 1
        if key in seen:
            continue
        seen.add(key)
        out.append(f)
    return out


def _hair_back(c, f):
    st, col = f['hair_style'], f['hair']
    m = None
    if st == 'long':
        m = union(c.ellipse(CX, CY + 4, RX + 14, RY + 10),
                  c.poly([(CX - RX - 14, CY), (CX + RX + 14, CY), (CX + RX + 22, CY + 96),
                          (CX - RX - 22, CY + 96)]))
        for k in range(5):
            x = CX - RX - 8 + k * (2 * RX + 16) / 4
            m = union(m, c.circle(x, CY + 94, 16))
    elif st == 'bob':
        m = union(c.ellipse(CX, CY, RX + 12, RY + 6), c.rrect(CX - RX - 12, CY, CX + RX + 12,
                                                              CY + 62, 22))
    elif st == 'curly':
        m = c.ellipse(CX, CY - 6, RX + 22, RY + 14)
        for i in range(14):
            import math
            a = math.radians(180 + i * 180 / 13)
            m = union(m, c.circle(CX + (RX + 14) * math.cos(a), CY - 4 + (RY + 6) * math.sin(a), 18))
        m = union(m, c.circle(CX - RX - 8, CY + 20, 17), c.circle(CX + RX + 8, CY + 20, 17))
    elif st == 'pigtails':
        m = union(c.ellipse(CX - RX - 14, CY + 18, 20, 30), c.ellipse(CX + RX + 14, CY + 18, 20, 30))
        m = union(m, c.ellipse(CX, CY - 4, RX + 6, RY + 2))
    elif st == 'bun':
        m = c.circle(CX, CY - RY - 6, 26)
    if m is not None:
        c.fill(m, c.vgrad([(0, shade(col, 0.15)), (1, shade(col, -0.25))], CY - 100, CY + 120))
        c.inner_shadow(m, 0, 3, 4, (0, 0, 0, 60))


def _hair_front(c, f, head):
    import math
    st, col = f['hair_style'], f['hair']
    top = c.rect(0, 0, 256, CY - 18)
    m = None
    hat = f['acc'] in ('cap', 'beanie')
    shell = c.ellipse(CX, CY - 6, RX + 5, RY + 3)
    temples = intersect(shell, minus(c.rect(0, 0, 256, CY + 6), c.ellipse(CX, CY + 6, RX - 5, RY - 2)))
    if hat:
        if st == 'bald':
            return
        m = temples
        if st == 'buzz':
            c.fill(m, with_alpha(col, 200))
            return
    elif st in ('short', 'bob', 'long', 'bun', 'pigtails'):
        cap = intersect(shell, c.rect(0, 0, 256, CY - 36))
        edge = [(CX - RX - 6, CY - 14), (CX - 40, CY - 28), (CX - 22, CY - 34), (CX - 2, CY - 30),
                (CX + 18, CY - 22), (CX + 36, CY - 20), (CX + RX - 4, CY - 14), (CX + RX + 6, CY - 10),
                (CX + RX + 6, CY - 80), (CX - RX - 6, CY - 80)]
        from gfx import soften_corners
        fringe = soften_corners(c.poly(edge), 4 * c.s)
        m = union(cap, temples, intersect(fringe, shell))
        if st in ('bob', 'long'):
            m = union(m, c.rrect(CX - RX - 6, CY - 30, CX - RX + 9, CY + 34, 8),
                      c.rrect(CX + RX - 9, CY - 30, CX + RX + 6, CY + 34, 8))
    elif st == 'spiky':
        import math
        base = union(intersect(shell, c.rect(0, 0, 256, CY - 28)), temples)
        pts = []
        for k in range(11):
            ang = math.radians(195 + k * 15)
            nxt = math.radians(195 + (k + 0.5) * 15)
            r_out = 1.32 if k % 2 else 1.22
            pts.append((CX + (RX + 2) * math.cos(ang), CY - 6 + (RY + 2) * math.sin(ang)))
            pts.append((CX + (RX + 2) * r_out * math.cos(nxt), CY - 6 + (RY + 2) * r_out * math.sin(nxt)))
        pts.append((CX + (RX + 2) * math.cos(math.radians(360)), CY - 6))
        from gfx import soften_corners
        spikes = soften_corners(c.poly(pts + [(CX, CY - 20)]), 1.5 * c.s)
        fringe = c.poly([(CX - RX, CY - 22), (CX - 30, CY - 44), (CX - 18, CY - 26), (CX - 4, CY - 46),
                         (CX + 8, CY - 26), (CX + 24, CY - 46), (CX + 34, CY - 26), (CX + RX, CY - 24),
                         (CX + RX, CY - 60), (CX - RX, CY - 60)])
        m = union(base, spikes, intersect(fringe, shell))
    elif st == 'curly':
        m = c.blank()
        for i in range(9):
            x = CX - RX + 6 + i * (2 * RX - 12) / 8
            m = union(m, c.circle(x, CY - RY + 18 + (i % 2) * 6, 15))
        m = union(m, intersect(c.ellipse(CX, CY - 8, RX + 6, RY + 4), c.rect(0, 0, 256, CY - 40)))
    elif st == 'mohawk':
        from gfx import soften_corners
        t = CY - RY
        pts = [(CX - 16, t + 30), (CX - 30, t - 6), (CX - 12, t + 2), (CX - 14, t - 30), (CX + 0, t - 4),
               (CX + 6, t - 40), (CX + 14, t - 2), (CX + 30, t - 24), (CX + 18, t + 30)]
        m = soften_corners(c.poly(pts), 1.5 * c.s)
        side = intersect(shell, c.rect(0, 0, 256, CY - 24))
        c.fill(side, with_alpha(shade(col, -0.1), 80))
    elif st == 'swoop':
        cap = intersect(shell, c.rect(0, 0, 256, CY - 36))
        sweep = intersect(c.ellipse(CX - 14, CY - 46, 58, 20), shell)
        tuft = c.ellipse(CX - 6, CY - RY + 2, 46, 18)
        m = union(cap, temples, sweep, tuft)
    elif st == 'buzz':
        cap = intersect(c.ellipse(CX, CY - 4, RX + 2, RY), c.rect(0, 0, 256, CY - 28))
        c.fill(cap, with_alpha(col, 200))
        return
    elif st == 'bald':
        shine = c.ellipse(CX - 20, CY - RY + 16, 14, 7)
        c.fill(shine.filter(ImageFilter.GaussianBlur(3 * c.s)), (255, 255, 255, 110))
        return
    if m is None:
        return
    c.shadow(intersect(m, head) if st != 'spiky' else m, 0, 3, 3, (0, 0, 0, 50))
    c.fill(m, c.vgrad([(0, shade(col, 0.2)), (1, shade(col, -0.15))], CY - RY - 30, CY + 20))
    shine = intersect(m, c.ellipse(CX - 18, CY - RY + 10, 22, 8))
    c.fill(shine.filter(ImageFilter.GaussianBlur(2 * c.s)), (255, 255, 255, 80))


def _eyes(c, f):
    import math
    ey = CY + 6
    ex = 22
    dark = (40, 28, 30, 255)
    kind = f['eyes']
    for side in (-1, 1):
        x = CX + side * ex
        if kind == 'happy' or (kind == 'wink' and side == 1):
            c.fill(c.arc(x, ey + 4, 9, 200, 340, 4.5), dark)
            continue
        if kind == 'big':
            c.fill(c.ellipse(x, ey, 11, 13), (255, 255, 255, 255))
            c.fill(c.circle(x + 1, ey + 2, 7.5), (60, 40, 30, 255))
            c.fill(c.circle(x + 1, ey + 2, 4), (10, 10, 10, 255))
            c.fill(c.circle(x - 2, ey - 1, 2.5), (255, 255, 255, 255))
        elif kind == 'sleepy':
            c.fill(c.ellipse(x, ey + 2, 8, 7), dark)
            lid = intersect(c.ellipse(x, ey + 2, 9, 8), c.rect(x - 10, ey - 8, x + 10, ey + 1))
            c.fill(lid, shade(f['skin'], -0.08))
            c.fill(c.stroke([(x - 9, ey + 1), (x + 9, ey + 1)], 2.5), dark)
        elif kind == 'sparkle':
            c.fill(c.ellipse(x, ey, 8, 10), dark)
            c.fill(c.circle(x - 2.5, ey - 3.5, 3.2), (255, 255, 255, 255))
            c.fill(c.circle(x + 3, ey + 4, 1.6), (255, 255, 255, 255))
        else:
            c.fill(c.ellipse(x, ey, 6.5, 8), dark)
            c.fill(c.circle(x - 2, ey - 3, 2.2), (255, 255, 255, 255))
    # brows
    bc = shade(f['hair'], -0.2) if f['hair_style'] not in ('bald',) else shade(f['skin'], -0.45)
    for side in (-1, 1):
        x = CX + side * ex
        tilt = 2 if f['mouth'] in ('smirk',) and side == 1 else 0
        c.fill(c.stroke([(x - 8, ey - 16 + tilt), (x, ey - 19 - tilt), (x + 8, ey - 16)], 4), bc)


def _mouth(c, f):
    my = CY + 36
    dark = (110, 30, 40, 255)
    k = f['mouth']
    if k == 'smile':
        c.fill(c.arc(CX, my - 10, 14, 30, 150, 4.5), dark)
    elif k in ('open', 'tongue'):
        m = intersect(c.ellipse(CX, my - 3, 16, 14), c.rect(0, my - 3, 256, 256))
        c.fill(m, (120, 30, 45, 255))
        c.fill(intersect(m, c.ellipse(CX, my + 10, 10, 7)), (255, 120, 130, 255))
        c.fill(intersect(m, c.rect(0, my - 3, 256, my + 1)), (255, 255, 255, 255))
        if k == 'tongue':
            c.fill(c.ellipse(CX + 4, my + 10, 7, 6), (255, 110, 125, 255))
    elif k == 'grin':
        m = intersect(c.ellipse(CX, my - 6, 19, 16), c.rect(0, my - 6, 256, 256))
        c.fill(m, (110, 25, 40, 255))
        c.fill(intersect(m, c.rect(0, my - 6, 256, my + 1)), (255, 255, 255, 255))
        c.fill(intersect(m, c.ellipse(CX, my + 9, 11, 6)), (255, 120, 130, 255))
    elif k == 'o':
        c.fill(c.ellipse(CX, my, 6, 7), (120, 30, 45, 255))
    elif k == 'smirk':
        c.fill(c.arc(CX + 8, my - 14, 16, 50, 125, 4.5), dark)


def _accessory_under_hair(c, f):
    a = f['acc']
    col = f['acc_col']
    if a == 'earrings':
        for side in (-1, 1):
            c.fill(c.circle(CX + side * (RX + 2), CY + 24, 5), P.GOLD)
            c.fill(c.circle(CX + side * (RX + 2) - 1.5, CY + 22.5, 1.7), (255, 255, 255, 220))
    elif a == 'freckles':
        for side in (-1, 1):
            for dx, dy in ((0, 0), (7, 3), (-6, 4), (2, 8)):
                c.fill(c.circle(CX + side * (24 + dx), CY + 26 + dy, 1.8),
                       with_alpha(shade(f['skin'], -0.4), 200))
    elif a == 'beard':
        jaw = intersect(c.ellipse(CX, CY + 6, RX + 2, RY + 8), c.rect(0, CY + 4, 256, 256))
        cheeks = c.ellipse(CX, CY + 14, RX - 12, RY - 30)
        beard = minus(minus(jaw, cheeks), c.ellipse(CX, CY + 36, 17, 10))
        c.fill(beard, c.vgrad([(0, shade(f['hair'], 0.12)), (1, shade(f['hair'], -0.15))],
                              CY + 18, CY + RY + 16))
    elif a == 'mustache':
        m = union(c.ellipse(CX - 10, CY + 28, 13, 6), c.ellipse(CX + 10, CY + 28, 13, 6))
        c.fill(m, shade(f['hair'], -0.1))


def _accessory_over(c, f):
    import math
    a = f['acc']
    col = f['acc_col']
    if a == 'glasses':
        for side in (-1, 1):
            c.fill(c.ring(CX + side * 22, CY + 6, 15, 11.5), (40, 40, 60, 255))
            c.fill(c.circle(CX + side * 22, CY + 6, 11.5), (255, 255, 255, 50))
        c.fill(c.stroke([(CX - 8, CY + 4), (CX + 8, CY + 4)], 3.5), (40, 40, 60, 255))
    elif a == 'sunglasses':
        lens = union(c.rrect(CX - 40, CY - 4, CX - 6, CY + 16, 8),
                     c.rrect(CX + 6, CY - 4, CX + 40, CY + 16, 8))
        c.fill(lens, c.vgrad([(0, '#35355A'), (1, '#0E0E1E')], CY - 4, CY + 16))
        c.fill(intersect(lens, c.poly([(CX - 36, CY + 16), (CX - 24, CY - 4), (CX - 18, CY - 4),
                                       (CX - 30, CY + 16)])), (255, 255, 255, 70))
        c.fill(intersect(lens, c.poly([(CX + 10, CY + 16), (CX + 22, CY - 4), (CX + 28, CY - 4),
                                       (CX + 16, CY + 16)])), (255, 255, 255, 70))
        c.fill(c.stroke([(CX - 8, CY + 2), (CX + 8, CY + 2)], 4), (20, 20, 30, 255))
    elif a == 'cap':
        crown = intersect(c.ellipse(CX, CY - 14, RX + 8, RY + 2), c.rect(0, 0, 256, CY - 22))
        brim = c.ellipse(CX + 30, CY - 24, 46, 10)
        c.shadow(union(crown, brim), 0, 3, 3, (0, 0, 0, 70))
        c.fill(crown, c.vgrad([(0, shade(col, 0.2)), (1, shade(col, -0.15))], CY - RY - 20, CY - 20))
        c.fill(brim, shade(col, -0.25))
        c.fill(c.circle(CX, CY - RY - 10, 5), shade(col, -0.3))
        c.fill(c.stroke([(CX, CY - RY - 8), (CX, CY - 24)], 2), with_alpha(shade(col, -0.3), 150))
    elif a == 'beanie':
        dome = intersect(c.ellipse(CX, CY - 12, RX + 6, RY + 4), c.rect(0, 0, 256, CY - 30))
        band = c.rrect(CX - RX - 8, CY - 44, CX + RX + 8, CY - 24, 9)
        pom = c.circle(CX, CY - RY - 18, 13)
        c.shadow(union(dome, band, pom), 0, 3, 3, (0, 0, 0, 70))
        c.fill(dome, c.vgrad([(0, shade(col, 0.2)), (1, col)], CY - RY - 20, CY - 30))
        for i in range(-4, 5):
            c.fill(intersect(c.stroke([(CX + i * 12, CY - 40), (CX + i * 9, CY - RY - 6)], 3), dome),
                   with_alpha(shade(col, -0.2), 120))
        c.fill(band, shade(col, -0.15))
        c.fill(pom, c.rgrad([(0, '#FFFFFF'), (1, '#DDE2EE')], CX - 4, CY - RY - 22, 16))
    elif a == 'headphones':
        band = c.arc(CX, CY - 2, RX + 10, 195, 345, 9)
        c.shadow(band, 0, 2, 2, (0, 0, 0, 70))
        c.fill(band, c.vgrad([(0, '#5A5F7A'), (1, '#2E3247')], CY - RY - 20, CY))
        for side in (-1, 1):
            cup = c.rrect(CX + side * (RX + 4) - 12, CY - 8, CX + side * (RX + 4) + 12, CY + 30, 11)
            c.shadow(cup, 0, 2, 2, (0, 0, 0, 80))
            c.fill(cup, c.vgrad([(0, shade(col, 0.2)), (1, shade(col, -0.3))], CY - 8, CY + 30))
            c.fill(c.rrect(CX + side * (RX + 4) - 6, CY - 2, CX + side * (RX + 4) + 6, CY + 24, 6),
                   with_alpha(shade(col, 0.4), 120))
    elif a == 'bow':
        bx, by = CX + 36, CY - RY + 12
        bow = union(c.poly([(bx, by), (bx - 22, by - 14), (bx - 22, by + 14)]),
                    c.poly([(bx, by), (bx + 22, by - 14), (bx + 22, by + 14)]))
        from gfx import soften_corners
        bow = soften_corners(bow, 3 * c.s)
        c.shadow(bow, 0, 2, 2, (0, 0, 0, 70))
        c.fill(bow, c.vgrad([(0, shade(col, 0.25)), (1, shade(col, -0.2))], by - 14, by + 14))
        c.fill(c.circle(bx, by, 6), shade(col, -0.25))


def avatar(f):
    c = Canvas(256, 256)
    disc = c.circle(128, 128, 126)
    bg = f['bg']
    c.fill(disc, c.rgrad([(0, shade(bg, 0.35)), (0.7, bg), (1, shade(bg, -0.25))], 128, 90, 170))
    # faint rays behind the character
    import math
    rays = c.blank()
    for i in range(12):
        a0 = math.radians(i * 30)
        a1 = math.radians(i * 30 + 12)
        rays = union(rays, c.poly([(128, 110), (128 + 200 * math.cos(a0), 110 + 200 * math.sin(a0)),
                                   (128 + 200 * math.cos(a1), 110 + 200 * math.sin(a1))]))
    c.fill(intersect(rays, disc), (255, 255, 255, 28))

    inner = c.circle(128, 128, 120)
    scene = Canvas(256, 256)
    scene.img = c.img.copy()
    s = scene
    skin = f['skin']
    # body
    body = union(c.ellipse(128, 268, 96, 68), c.rrect(110, 156, 146, 212, 12))
    shirt = c.ellipse(128, 270, 96, 68)
    s.shadow(body, 0, -2, 4, (0, 0, 0, 40))
    s.fill(c.rrect(110, 156, 146, 214, 14), shade(skin, -0.12))
    s.fill(shirt, s.vgrad([(0, shade(f['shirt'], 0.15)), (1, shade(f['shirt'], -0.2))], 200, 256))
    collar = intersect(c.ellipse(128, 204, 24, 14), shirt)
    s.fill(collar, shade(skin, -0.12))
    _hair_back(s, f)
    head = c.ellipse(CX, CY, RX, RY)
    ears = union(c.ellipse(CX - RX + 2, CY + 10, 10, 13), c.ellipse(CX + RX - 2, CY + 10, 10, 13))
    s.fill(ears, shade(skin, -0.06))
    s.fill(union(c.ellipse(CX - RX + 3, CY + 10, 5, 7), c.ellipse(CX + RX - 3, CY + 10, 5, 7)),
           shade(skin, -0.18))
    s.fill(head, s.rgrad([(0, shade(skin, 0.18)), (0.75, skin), (1, shade(skin, -0.1))],
                         CX - 12, CY - 18, RX * 1.5, RY * 1.5))
    s.inner_shadow(head, 0, -3, 5, with_alpha(shade(skin, -0.3), 90))
    _accessory_under_hair(s, f)
    if f['blush']:
        for side in (-1, 1):
            b = c.ellipse(CX + side * 30, CY + 26, 10, 6)
            s.fill(b.filter(ImageFilter.GaussianBlur(3 * c.s)), (255, 110, 120, 110))
    _eyes(s, f)
    # nose
    s.fill(c.arc(CX, CY + 18, 5, 20, 160, 3), with_alpha(shade(skin, -0.3), 200))
    _mouth(s, f)
    _hair_front(s, f, head)
    _accessory_over(s, f)
    # keep the character inside the round frame
    portrait = s.img
    mask = c.circle(128, 128, 121)
    c.img = c.img.copy()
    layer = portrait.copy()
    layer.putalpha(ImageChops.multiply(portrait.getchannel('A'), mask))
    base = c.img
    base.alpha_composite(layer)
    # white rim with a soft inner edge
    rim = c.ring(128, 128, 127, 120)
    c.inner_shadow(c.circle(128, 128, 121), 0, 3, 4, (0, 0, 0, 60))
    c.fill(rim, c.vgrad([(0, '#FFFFFF'), (1, '#DCE3F0')], 0, 256))
    return c.result()
