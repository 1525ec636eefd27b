"""White glyph icons, 96 x 96, with a soft drop shadow on transparent."""
import math

from PIL import ImageChops

from gfx import Canvas, intersect, minus, union

W = 8  # default stroke width


def _menu(c):
    return union(*[c.stroke([(22, y), (74, y)], 10) for y in (28, 48, 68)])


def _gear(c, cx=48, cy=48, ro=36, ri=27, hole=12, teeth=8):
    m = c.circle(cx, cy, ri)
    for i in range(teeth):
        a = i * 360 / teeth
        pts = []
        for da, r in ((-11, ri - 2), (-7, ro), (7, ro), (11, ri - 2)):
            t = math.radians(a + da)
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        m = union(m, c.poly(pts))
    return minus(m, c.circle(cx, cy, hole))


def _close(c):
    return union(c.stroke([(26, 26), (70, 70)], 13), c.stroke([(70, 26), (26, 70)], 13))


def _back(c):
    return union(c.stroke([(44, 22), (20, 48), (44, 74)], 12), c.stroke([(22, 48), (76, 48)], 12))


def _share(c):
    a, b, d = (66, 24), (28, 48), (66, 72)
    m = union(c.stroke([a, b], 7), c.stroke([b, d], 7))
    for x, y in (a, d):
        m = union(m, c.circle(x, y, 13))
    return union(m, c.circle(b[0], b[1], 13))


def _video(c):
    body = c.rrect(12, 26, 62, 70, 10)
    lens = c.poly([(66, 42), (86, 28), (86, 68), (66, 54)])
    lens = union(lens, c.rrect(60, 40, 70, 56, 3))
    play = c.poly([(30, 36), (30, 60), (48, 48)])
    return minus(union(body, lens), play)


def _history(c):
    ring = c.arc(48, 50, 31, -160, 160, W + 1)
    head = c.poly([(8, 38), (24, 52), (32, 32)])
    hands = c.stroke([(48, 32), (48, 51), (62, 60)], W)
    return union(ring, head, hands)


def _wallet(c):
    back = c.rrect(12, 24, 80, 78, 12)
    flap = c.rrect(18, 14, 70, 34, 8)
    pocket = c.rrect(54, 40, 88, 62, 9)
    dot = c.circle(66, 51, 5)
    body = minus(union(back, flap), minus(c.rrect(50, 36, 92, 66, 11), pocket))
    return minus(union(body, pocket), dot)


def _add(c):
    return union(c.stroke([(48, 18), (48, 78)], 14), c.stroke([(18, 48), (78, 48)], 14))


def _chat(c):
    bubble = union(c.rrect(12, 16, 84, 66, 20), c.poly([(26, 60), (22, 82), (46, 62)]))
    dots = union(*[c.circle(x, 41, 6) for x in (31, 48, 65)])
    return minus(bubble, dots)


def _send(c):
    plane = c.poly([(12, 44), (86, 14), (60, 84), (46, 56)])
    cut = c.stroke([(46, 56), (86, 14)], 4)
    return minus(plane, cut)


def _lock(c):
    body = c.rrect(20, 42, 76, 84, 10)
    shackle = c.arc(48, 40, 19, 180, 360, 10, caps=False)
    legs = union(c.rect(24, 38, 34, 46), c.rect(62, 38, 72, 46))
    hole = union(c.circle(48, 58, 7), c.rrect(45, 58, 51, 72, 3))
    return minus(union(body, shackle, legs), hole)


def _user(c):
    head = c.circle(48, 32, 18)
    body = intersect(c.ellipse(48, 86, 34, 32), c.rect(0, 0, 96, 84))
    body = minus(body, c.circle(48, 32, 23))
    return union(head, body)


def _logout(c):
    door = minus(c.rrect(14, 14, 56, 82, 8), c.rrect(22, 22, 48, 74, 3))
    door = minus(door, c.rect(44, 36, 60, 60))
    arrow = union(c.stroke([(36, 48), (74, 48)], 9), c.poly([(66, 32), (88, 48), (66, 64)]))
    return union(door, arrow)


def _password(c):
    ring = c.ring(30, 48, 18, 8)
    shaft = c.rrect(44, 43, 86, 53, 4)
    t1 = c.rrect(70, 50, 78, 66, 3)
    t2 = c.rrect(58, 50, 66, 62, 3)
    return union(ring, shaft, t1, t2)


def _computer(c):
    screen = minus(c.rrect(10, 14, 86, 66, 9), c.rrect(18, 22, 78, 58, 4))
    face = union(c.circle(38, 40, 5), c.circle(58, 40, 5))
    stand = union(c.poly([(40, 66), (56, 66), (60, 78), (36, 78)]), c.rrect(26, 76, 70, 84, 4))
    return union(screen, face, stand)


def _two_players(c):
    back_head = c.circle(64, 30, 14)
    back_body = intersect(c.ellipse(64, 78, 26, 26), c.rect(0, 0, 96, 74))
    back = union(back_head, back_body)
    front_head = c.circle(36, 38, 16)
    front_body = intersect(c.ellipse(36, 90, 30, 30), c.rect(0, 0, 96, 84))
    front = union(front_head, front_body)
    gap = union(c.circle(36, 38, 21), intersect(c.ellipse(36, 90, 35, 35), c.rect(0, 0, 96, 96)))
    return union(minus(back, gap), front)


def _online(c):
    ring = c.ring(48, 48, 36, 29)
    inside = c.circle(48, 48, 30)
    equator = c.stroke([(14, 48), (82, 48)], 6)
    lat = union(c.stroke([(14, 30), (82, 30)], 5), c.stroke([(14, 66), (82, 66)], 5))
    meridian = minus(c.ellipse(48, 48, 17, 33), c.ellipse(48, 48, 11, 33))
    axis = c.stroke([(48, 14), (48, 82)], 5)
    return union(ring, intersect(union(equator, lat, meridian, axis), inside))


def _private(c):
    shield = c.poly([(48, 10), (82, 22), (78, 56), (48, 86), (18, 56), (14, 22)])
    from gfx import soften_corners
    shield = soften_corners(shield, 4 * c.s)
    hole = union(c.circle(48, 42, 9), c.poly([(43, 44), (53, 44), (57, 66), (39, 66)]))
    return minus(shield, hole)


def _trophy(c):
    cup = union(intersect(c.ellipse(48, 22, 28, 40), c.rect(0, 14, 96, 96)),
                c.rect(20, 14, 76, 24))
    handles = union(c.ring(22, 34, 14, 7), c.ring(74, 34, 14, 7))
    handles = minus(handles, c.rect(26, 0, 70, 96))
    stem = c.rrect(42, 56, 54, 72, 3)
    base = union(c.rrect(28, 70, 68, 80, 4), c.rrect(22, 78, 74, 86, 4))
    star = c.star(48, 34, 12, 5, 5, -90)
    return minus(union(cup, handles, stem, base), star)


def _play(c):
    from gfx import soften_corners
    return soften_corners(c.poly([(28, 16), (28, 80), (80, 48)]), 4 * c.s)


def _music(c):
    stem1 = c.rect(34, 22, 42, 70)
    stem2 = c.rect(72, 14, 80, 62)
    beam = c.poly([(34, 22), (80, 12), (80, 26), (34, 36)])
    n1 = c.ellipse(28, 70, 14, 11)
    n2 = c.ellipse(66, 62, 14, 11)
    return union(stem1, stem2, beam, n1, n2)


def _speaker(c):
    return union(c.rrect(10, 36, 32, 60, 4), c.poly([(24, 36), (48, 16), (48, 80), (24, 60)]))


def _sound(c):
    w1 = c.arc(50, 48, 16, -45, 45, 7)
    w2 = c.arc(50, 48, 30, -50, 50, 7)
    return union(_speaker(c), w1, w2)


def _vibration(c):
    phone = minus(c.rrect(30, 12, 66, 84, 8), c.rrect(36, 20, 60, 70, 3))
    phone = minus(phone, c.circle(48, 77, 3))
    waves = union(c.stroke([(20, 30), (14, 40), (20, 50), (14, 60)], 5),
                  c.stroke([(76, 30), (82, 40), (76, 50), (82, 60)], 5))
    return union(phone, waves)


def _withdraw(c):
    note = minus(c.rrect(10, 44, 86, 84, 8), c.rrect(16, 50, 80, 78, 4))
    coin = c.circle(48, 64, 9)
    arrow = union(c.stroke([(48, 12), (48, 36)], 9), c.poly([(32, 24), (48, 6), (64, 24)]))
    return union(note, coin, arrow)


def _info(c):
    ring = c.ring(48, 48, 38, 30)
    dot = c.circle(48, 30, 6)
    bar = c.rrect(43, 41, 53, 68, 4)
    return union(ring, dot, bar)


def _check(c):
    return c.stroke([(20, 50), (40, 70), (78, 28)], 13)


def _copy(c):
    back = minus(c.rrect(14, 12, 60, 64, 8), c.rrect(21, 19, 53, 57, 3))
    front = c.rrect(34, 30, 82, 84, 8)
    gap = c.rrect(30, 26, 86, 88, 11)
    return union(minus(back, gap), minus(front, c.rrect(41, 37, 75, 77, 3)))


def _home(c):
    from gfx import soften_corners
    roof = soften_corners(c.poly([(48, 12), (88, 46), (78, 50), (48, 24), (18, 50), (8, 46)]), 2 * c.s)
    body = c.poly([(22, 44), (48, 22), (74, 44), (74, 84), (22, 84)])
    door = c.rrect(40, 58, 56, 84, 3)
    return union(roof, minus(body, door))


def _star(c):
    return c.star(48, 51, 40, 17, 5, -90, round_r=2)


ICONS = {
    'menu': _menu, 'settings': _gear, 'close': _close, 'back': _back, 'share': _share,
    'video': _video, 'history': _history, 'wallet': _wallet, 'add': _add, 'chat': _chat,
    'send': _send, 'lock': _lock, 'user': _user, 'logout': _logout, 'password': _password,
    'computer': _computer, 'two-players': _two_players, 'online': _online,
    'private': _private, 'trophy': _trophy, 'play': _play, 'music': _music,
    'sound': _sound, 'vibration': _vibration, 'withdraw': _withdraw, 'info': _info,
    'check': _check, 'copy': _copy, 'home': _home, 'star': _star,
}


def icon(name):
    c = Canvas(96, 96)
    m = ICONS[name](c)
    c.shadow(m, 0, 3, 2.5, (10, 10, 40, 120))
    c.fill(m, c.vgrad([(0, '#FFFFFF'), (1, '#EAF0FA')], 10, 86))
    return c.result()
