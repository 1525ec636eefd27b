"""Small drawing kit on top of Pillow: supersampled canvases, shape masks,
gradient paints, shadows and glosses.

Every coordinate handed to a Canvas is in output pixels; the canvas draws
at `scale` times that size and `result()` downsamples with LANCZOS, which
gives smooth edges without any anti-aliasing support in ImageDraw.
"""
import math
from functools import lru_cache

from PIL import Image, ImageChops, ImageDraw, ImageFilter


def hexc(value, alpha=255):
    """'#rrggbb' -> (r, g, b, a)."""
    value = value.lstrip('#')
    return (int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16), alpha)


def rgba(c):
    if isinstance(c, str):
        return hexc(c)
    if len(c) == 3:
        return (c[0], c[1], c[2], 255)
    return tuple(c)


def mix(a, b, t):
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def shade(c, f):
    """f > 0 lightens toward white, f < 0 darkens toward black."""
    c = rgba(c)
    if f >= 0:
        return mix(c, (255, 255, 255, c[3]), f)
    return mix(c, (0, 0, 0, c[3]), -f)


def with_alpha(c, a):
    c = rgba(c)
    return (c[0], c[1], c[2], a)


def lut(stops):
    """stops: [(t, colour)] with t in 0..1 -> four 256-entry channel tables."""
    stops = sorted((t, rgba(c)) for t, c in stops)
    tables = [[], [], [], []]
    for i in range(256):
        t = i / 255.0
        if t <= stops[0][0]:
            c = stops[0][1]
        elif t >= stops[-1][0]:
            c = stops[-1][1]
        else:
            for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
                if t0 <= t <= t1:
                    c = mix(c0, c1, 0 if t1 == t0 else (t - t0) / (t1 - t0))
                    break
        for ch in range(4):
            tables[ch].append(c[ch])
    return tables


def colorize(gray, stops):
    tables = lut(stops)
    return Image.merge('RGBA', [gray.point(tables[i]) for i in range(4)])


@lru_cache(maxsize=None)
def _radial_base():
    n = 512
    data = []
    for y in range(n):
        dy = (y + 0.5 - n / 2) / (n / 2)
        for x in range(n):
            dx = (x + 0.5 - n / 2) / (n / 2)
            data.append(min(255, int(math.hypot(dx, dy) * 255)))
    img = Image.new('L', (n, n))
    img.putdata(data)
    return img


class Canvas:
    def __init__(self, w, h, scale=4):
        self.w, self.h, self.s = w, h, scale
        self.W, self.H = int(round(w * scale)), int(round(h * scale))
        self.img = Image.new('RGBA', (self.W, self.H), (0, 0, 0, 0))

    # ---- helpers -------------------------------------------------------
    def p(self, v):
        return v * self.s

    def box(self, x0, y0, x1, y1):
        s = self.s
        return [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1]

    def blank(self, value=0):
        return Image.new('L', (self.W, self.H), value)

    def result(self):
        if self.s == 1:
            return self.img.copy()
        return self.img.resize((self.w, self.h), Image.LANCZOS)

    # ---- masks ---------------------------------------------------------
    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        m = self.blank()
        ImageDraw.Draw(m).ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
        return m

    def circle(self, cx, cy, r):
        return self.ellipse(cx, cy, r, r)

    def ring(self, cx, cy, ro, ri):
        return ImageChops.subtract(self.circle(cx, cy, ro), self.circle(cx, cy, ri))

    def rrect(self, x0, y0, x1, y1, r):
        m = self.blank()
        ImageDraw.Draw(m).rounded_rectangle(self.box(x0, y0, x1, y1), radius=r * self.s, fill=255)
        return m

    def rect(self, x0, y0, x1, y1):
        m = self.blank()
        ImageDraw.Draw(m).rectangle(self.box(x0, y0, x1, y1), fill=255)
        return m

    def poly(self, pts):
        m = self.blank()
        ImageDraw.Draw(m).polygon([(x * self.s, y * self.s) for x, y in pts], fill=255)
        return m

    def stroke(self, pts, width, closed=False):
        """Polyline with round caps and joins."""
        m = self.blank()
        d = ImageDraw.Draw(m)
        sp = [(x * self.s, y * self.s) for x, y in pts]
        if closed:
            sp = sp + [sp[0]]
        w = width * self.s
        d.line(sp, fill=255, width=int(round(w)), joint='curve')
        r = w / 2.0
        for x, y in sp:
            d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def arc(self, cx, cy, r, a0, a1, width, caps=True, steps=None):
        """Arc stroke; angles in degrees, 0 = right, clockwise (screen)."""
        steps = steps or max(8, int(abs(a1 - a0) / 3))
        pts = []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        if caps:
            return self.stroke(pts, width)
        m = self.blank()
        ImageDraw.Draw(m).line([(x * self.s, y * self.s) for x, y in pts], fill=255,
                               width=int(round(width * self.s)), joint='curve')
        return m

    def star(self, cx, cy, ro, ri, n=5, rot=-90, round_r=0):
        pts = []
        for i in range(n * 2):
            r = ro if i % 2 == 0 else ri
            a = math.radians(rot + i * 180.0 / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        m = self.poly(pts)
        if round_r:
            m = soften_corners(m, round_r * self.s)
        return m

    # ---- paints --------------------------------------------------------
    def vgrad(self, stops, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        strip = Image.new('L', (1, 256))
        strip.putdata(list(range(256)))
        top, bot = int(y0 * self.s), int(y1 * self.s)
        g = Image.new('L', (self.W, self.H), 0)
        span = max(1, bot - top)
        g.paste(strip.resize((self.W, span), Image.BILINEAR), (0, top))
        if bot < self.H:
            g.paste(255, (0, bot, self.W, self.H))
        return colorize(g, stops)

    def hgrad(self, stops, x0=0, x1=None):
        x1 = self.w if x1 is None else x1
        strip = Image.new('L', (256, 1))
        strip.putdata(list(range(256)))
        left, right = int(x0 * self.s), int(x1 * self.s)
        g = Image.new('L', (self.W, self.H), 0)
        span = max(1, right - left)
        g.paste(strip.resize((span, self.H), Image.BILINEAR), (left, 0))
        if right < self.W:
            g.paste(255, (right, 0, self.W, self.H))
        return colorize(g, stops)

    def rgrad(self, stops, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        g = Image.new('L', (self.W, self.H), 255)
        w, h = max(1, int(2 * rx * self.s)), max(1, int(2 * ry * self.s))
        g.paste(_radial_base().resize((w, h), Image.BICUBIC),
                (int((cx - rx) * self.s), int((cy - ry) * self.s)))
        return colorize(g, stops)

    def angular(self, stops, cx, cy, start=-90):
        """Conic gradient: t runs 0..1 clockwise from the angle start."""
        n = 512
        data = []
        sx, sy = n / self.W, n / self.H
        ccx, ccy = cx * self.s * sx, cy * self.s * sy
        for y in range(n):
            for x in range(n):
                a = math.degrees(math.atan2((y + 0.5 - ccy) / sy, (x + 0.5 - ccx) / sx)) - start
                data.append(int((a % 360.0) / 360.0 * 255))
        g = Image.new('L', (n, n))
        g.putdata(data)
        return colorize(g.resize((self.W, self.H), Image.BILINEAR), stops)

    def solid(self, c):
        return Image.new('RGBA', (self.W, self.H), rgba(c))

    # ---- compositing ---------------------------------------------------
    def fill(self, mask, paint, clip=None, opacity=1.0):
        if not isinstance(paint, Image.Image):
            paint = self.solid(paint)
        else:
            paint = paint.copy()
        if clip is not None:
            mask = ImageChops.multiply(mask, clip)
        if opacity < 1.0:
            mask = mask.point(lambda v: int(v * opacity))
        paint.putalpha(ImageChops.multiply(paint.getchannel('A'), mask))
        self.img.alpha_composite(paint)

    def shadow(self, mask, dx=0, dy=3, blur=4, color=(0, 0, 0, 110)):
        m = ImageChops.offset(mask, int(dx * self.s), int(dy * self.s))
        if blur > 0:
            m = m.filter(ImageFilter.GaussianBlur(blur * self.s))
        self.fill(m, color)

    def glow(self, mask, blur, color, strength=1.0):
        m = mask.filter(ImageFilter.GaussianBlur(blur * self.s))
        if strength != 1.0:
            m = m.point(lambda v: min(255, int(v * strength)))
        self.fill(m, color)

    def inner_shadow(self, mask, dx=0, dy=3, blur=4, color=(0, 0, 0, 120)):
        inv = ImageChops.invert(mask)
        inv = ImageChops.offset(inv, int(dx * self.s), int(dy * self.s))
        if dy > 0:
            inv.paste(255, (0, 0, self.W, int(dy * self.s)))
        elif dy < 0:
            inv.paste(255, (0, self.H + int(dy * self.s), self.W, self.H))
        if dx > 0:
            inv.paste(255, (0, 0, int(dx * self.s), self.H))
        elif dx < 0:
            inv.paste(255, (self.W + int(dx * self.s), 0, self.W, self.H))
        if blur > 0:
            inv = inv.filter(ImageFilter.GaussianBlur(blur * self.s))
        self.fill(ImageChops.multiply(inv, mask), color)

    def paste_image(self, img, x, y, w=None, h=None):
        """Composite a finished (output-resolution or larger) RGBA picture."""
        w = img.width if w is None else w
        h = img.height if h is None else h
        big = img.resize((int(w * self.s), int(h * self.s)), Image.LANCZOS)
        layer = Image.new('RGBA', (self.W, self.H), (0, 0, 0, 0))
        layer.paste(big, (int(x * self.s), int(y * self.s)))
        self.img.alpha_composite(layer)


def shape_mask(draw, w, h, width_px):
    """The mask draw(canvas) makes in a w x h box, drawn straight at width_px pixels wide.

    A shape shown larger than it was drawn must be drawn at that size: an enlarged mask turns each
    of its pixels into a visible step along every edge.
    """
    return draw(Canvas(w, h, scale=width_px / w))


def soften_corners(mask, radius):
    """Round the corners of a hard mask by blurring and re-thresholding."""
    m = mask.filter(ImageFilter.GaussianBlur(radius))
    return m.point(lambda v: 255 if v > 127 else 0)


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def minus(a, b):
    return ImageChops.subtract(a, b)


def intersect(a, b):
    return ImageChops.multiply(a, b)


def shrink(mask, px):
    """Erode a mask by px (in canvas pixels) using a blur threshold."""
    m = mask.filter(ImageFilter.GaussianBlur(px))
    return m.point(lambda v: 255 if v > 250 else int(v * 0))


def save_png(img, path, quantize=False):
    import os
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if quantize:
        # libimagequant keeps gradients clean at a fraction of the size
        try:
            img = img.quantize(256, method=Image.LIBIMAGEQUANT, dither=Image.FLOYDSTEINBERG)
        except (ValueError, OSError):
            img = img.quantize(256, method=Image.FASTOCTREE, dither=Image.FLOYDSTEINBERG)
    img.save(path, optimize=True)
