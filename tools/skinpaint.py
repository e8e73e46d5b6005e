"""Small raster kit for the skin generator: an RGBA canvas with anti-aliased
shapes from signed distances, gradients and a PNG writer (no outside packages)."""
import math
import struct
import zlib


def rgb(h):
    h = h.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied floats 0..1
        if fill:
            self.rect(0, 0, w, h, fill)

    def blend(self, x, y, color, a):
        if a <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        a = min(a, 1.0)
        p = self.px[y * self.w + x]
        inv = 1 - a
        p[0] = color[0] / 255 * a + p[0] * inv
        p[1] = color[1] / 255 * a + p[1] * inv
        p[2] = color[2] / 255 * a + p[2] * inv
        p[3] = a + p[3] * inv

    def shape(self, sdf, box, color, alpha=1.0, grad=None):
        """Fills where sdf(x, y) < 0 with 1-pixel anti-aliasing. color: (r,g,b) or
        grad = (top, bottom, y0, y1) vertical gradient."""
        x0, y0, x1, y1 = [int(math.floor(v)) for v in box]
        for y in range(max(0, y0 - 1), min(self.h, y1 + 2)):
            c = color
            if grad:
                t = 0 if grad[3] == grad[2] else min(1, max(0, (y + 0.5 - grad[2]) / (grad[3] - grad[2])))
                c = mix(grad[0], grad[1], t)
            for x in range(max(0, x0 - 1), min(self.w, x1 + 2)):
                d = sdf(x + 0.5, y + 0.5)
                cov = min(1.0, max(0.0, 0.5 - d))
                if cov > 0:
                    self.blend(x, y, c, cov * alpha)

    def rect(self, x, y, w, h, color, alpha=1.0):
        for yy in range(max(0, y), min(self.h, y + h)):
            for xx in range(max(0, x), min(self.w, x + w)):
                self.blend(xx, yy, color, alpha)

    def round_rect(self, x, y, w, h, r, color=None, alpha=1.0, grad=None):
        cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2, h / 2

        def sdf(px, py):
            qx, qy = abs(px - cx) - (hx - r), abs(py - cy) - (hy - r)
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
        self.shape(sdf, (x, y, x + w, y + h), color, alpha, grad)

    def ring_rect(self, x, y, w, h, r, width, color, alpha=1.0):
        cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2, h / 2

        def sdf(px, py):
            qx, qy = abs(px - cx) - (hx - r), abs(py - cy) - (hy - r)
            d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
            return abs(d + width / 2) - width / 2
        self.shape(sdf, (x, y, x + w, y + h), color, alpha)

    def circle(self, cx, cy, r, color, alpha=1.0):
        self.shape(lambda px, py: math.hypot(px - cx, py - cy) - r, (cx - r, cy - r, cx + r, cy + r), color, alpha)

    def ring(self, cx, cy, r, width, color, alpha=1.0):
        self.shape(lambda px, py: abs(math.hypot(px - cx, py - cy) - r) - width / 2,
                   (cx - r - width, cy - r - width, cx + r + width, cy + r + width), color, alpha)

    def line(self, x0, y0, x1, y1, width, color, alpha=1.0):
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy or 1

        def sdf(px, py):
            t = max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / ll))
            return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - width / 2
        pad = width
        self.shape(sdf, (min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad), color, alpha)

    def polygon(self, pts, color, alpha=1.0):
        n = len(pts)

        def sdf(px, py):
            d = float('inf')
            inside = False
            for i in range(n):
                ax, ay = pts[i]
                bx, by = pts[(i + 1) % n]
                ex, ey = bx - ax, by - ay
                ll = ex * ex + ey * ey or 1
                t = max(0, min(1, ((px - ax) * ex + (py - ay) * ey) / ll))
                d = min(d, math.hypot(px - ax - t * ex, py - ay - t * ey))
                if (ay > py) != (by > py) and px < ax + (py - ay) * ex / (ey or 1e-9):
                    inside = not inside
            return -d if inside else d
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.shape(sdf, (min(xs), min(ys), max(xs), max(ys)), color, alpha)

    def gradient(self, x, y, w, h, top, bottom):
        for yy in range(max(0, y), min(self.h, y + h)):
            t = (yy - y) / max(1, h - 1)
            c = mix(top, bottom, t)
            for xx in range(max(0, x), min(self.w, x + w)):
                self.blend(xx, yy, c, 1.0)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                if p[3] > 0:
                    self.blend(ox + x, oy + y, (p[0] / p[3] * 255, p[1] / p[3] * 255, p[2] / p[3] * 255), p[3])

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                raw += bytes((int(min(1, r) * 255 + 0.5), int(min(1, g) * 255 + 0.5), int(min(1, b) * 255 + 0.5),
                              int(min(1, a) * 255 + 0.5)))

        def chunk(kind, data):
            c = struct.pack('>I', len(data)) + kind + data
            return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)


class Raw:
    """A straight-alpha RGBA image filled row by row (fast for large pictures)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.data = bytearray(w * h * 4)

    def save(self, path):
        raw = bytearray()
        stride = self.w * 4
        for y in range(self.h):
            raw.append(0)
            raw += self.data[y * stride:(y + 1) * stride]

        def chunk(kind, data):
            c = struct.pack('>I', len(data)) + kind + data
            return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)


def window_picture(w, h, title, top, bottom, band_top, band_bottom, edge, radius, key=(255, 0, 255)):
    """A whole window's background: a vertical gradient, a title band, a
    one-pixel frame and rounded corners cut out in the key colour (the part
    that is not the window)."""
    img = Raw(w, h)
    d = img.data
    for y in range(h):
        if y < title:
            t = y / max(1, title - 1)
            row = tuple(int(band_top[i] + (band_bottom[i] - band_top[i]) * t) for i in range(3))
        elif y == title:
            row = edge
        else:
            t = (y - title) / max(1, h - title - 1)
            row = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        line = bytes((row[0], row[1], row[2], 255)) * w
        d[y * w * 4:(y + 1) * w * 4] = line
        for x in (0, w - 1):
            o = (y * w + x) * 4
            d[o:o + 4] = bytes((edge[0], edge[1], edge[2], 255))
    for x in range(w):
        for y in (0, h - 1):
            o = (y * w + x) * 4
            d[o:o + 4] = bytes((edge[0], edge[1], edge[2], 255))
    # Corners: outside the radius the key colour, on the arc the frame colour.
    for cy, sy in ((radius, 1), (h - 1 - radius, -1)):
        for cx, sx in ((radius, 1), (w - 1 - radius, -1)):
            for dy in range(radius + 1):
                for dx in range(radius + 1):
                    x, y = cx - sx * dx, cy - sy * dy
                    dist = math.hypot(dx, dy)
                    o = (y * w + x) * 4
                    if dist > radius + 0.5:
                        d[o:o + 4] = bytes((key[0], key[1], key[2], 255))
                    elif dist > radius - 0.7:
                        d[o:o + 4] = bytes((edge[0], edge[1], edge[2], 255))
    return img
