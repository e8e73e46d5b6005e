#!/usr/bin/env python3
"""Makes the 21 stamp pictures of the free-hand drawing dialog:
Program/FreeHand/Cute_Stamp/shape1.png .. shape21.png, 24 x 24 with alpha.
The drawer recolours a stamp in the pen colour and keeps its alpha, so each
shape is white on transparent. Run: python3 tools/make-stamps.py (the output is
committed)."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skinpaint import Canvas  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'Program', 'FreeHand', 'Cute_Stamp')
N = 24
C = N / 2
W = (255, 255, 255)


def star(c, points=5, outer=10.5, inner=4.4, rot=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        a = rot + i * math.pi / points
        r = outer if i % 2 == 0 else inner
        pts.append((C + math.cos(a) * r, C + math.sin(a) * r))
    c.polygon(pts, W)


def heart(c):
    c.circle(C - 4.5, 9, 5.5, W)
    c.circle(C + 4.5, 9, 5.5, W)
    c.polygon([(C - 10, 10.5), (C + 10, 10.5), (C, 21.5)], W)


def flower(c):
    for i in range(6):
        a = i * math.pi / 3
        c.circle(C + math.cos(a) * 6, C + math.sin(a) * 6, 4.6, W)
    c.circle(C, C, 3.5, W)


def smiley(c):
    c.ring(C, C, 9.5, 2, W)
    c.circle(C - 3.5, 9.5, 1.6, W)
    c.circle(C + 3.5, 9.5, 1.6, W)
    for i in range(9):
        a = math.pi * (0.2 + 0.6 * i / 8)
        c.circle(C + math.cos(a) * 5.5, C + 1 + math.sin(a) * 5.5, 1.1, W)


def moon(c):
    c.circle(C, C, 10, W)
    c.circle(C + 5, C - 3, 8.5, (0, 0, 0))
    # Cut the inner disc out again: keep only the crescent.
    for p in c.px:
        if p[0] < 0.5 and p[3] > 0:
            p[0] = p[1] = p[2] = p[3] = 0.0


def sun(c):
    c.circle(C, C, 5.5, W)
    for i in range(8):
        a = i * math.pi / 4
        c.line(C + math.cos(a) * 7.5, C + math.sin(a) * 7.5, C + math.cos(a) * 11, C + math.sin(a) * 11, 2, W)


def cloud(c):
    c.circle(8, 14, 5, W)
    c.circle(13, 10, 6, W)
    c.circle(17.5, 14.5, 4.5, W)
    c.round_rect(4, 13, 17, 6, 3, W)


def bolt(c):
    c.polygon([(14, 1.5), (5, 13.5), (11, 13.5), (9, 22.5), (19, 9.5), (13, 9.5)], W)


def note(c):
    c.circle(8, 18, 3.6, W)
    c.circle(17, 16, 3.6, W)
    c.line(11, 18, 11, 5, 1.8, W)
    c.line(20, 16, 20, 3, 1.8, W)
    c.polygon([(10.1, 4), (20.9, 2), (20.9, 6), (10.1, 8)], W)


def paw(c):
    c.circle(C, 15, 5, W)
    for x, y in ((6, 9), (10, 5), (14, 5), (18, 9)):
        c.circle(x, y, 2.4, W)


def drop(c):
    c.circle(C, 14.5, 6.5, W)
    c.polygon([(C - 6.2, 12.5), (C + 6.2, 12.5), (C, 1.5)], W)


def leaf(c):
    c.shape(lambda px, py: max(math.hypot(px - 6, py - 6) - 14, math.hypot(px - 18, py - 18) - 14) + 0.0,
            (0, 0, N, N), W)
    c.line(5, 19, 19, 5, 1.2, (0, 0, 0))


def diamond(c):
    c.polygon([(C, 1.5), (22.5, C), (C, 22.5), (1.5, C)], W)


def arrow(c):
    c.polygon([(2, 9), (13, 9), (13, 4), (22, C), (13, 20), (13, 15), (2, 15)], W)


def check(c):
    c.line(4, 12.5, 9.5, 18, 3.4, W)
    c.line(9.5, 18, 20, 5.5, 3.4, W)


def cross(c):
    c.line(5, 5, 19, 19, 3.6, W)
    c.line(19, 5, 5, 19, 3.6, W)


def house(c):
    c.polygon([(C, 2.5), (22, 11), (2, 11)], W)
    c.rect(5, 11, 14, 10, W)


def crown(c):
    c.polygon([(3, 19), (3, 7), (8, 12), (C, 4), (16, 12), (21, 7), (21, 19)], W)


SHAPES = [
    star, heart, lambda c: c.circle(C, C, 10, W), lambda c: c.ring(C, C, 8.5, 3, W), flower, smiley, moon, sun,
    cloud, bolt, note, paw, drop, leaf, diamond, arrow, check, cross, house, crown,
    lambda c: star(c, 4, 11, 3.2),
]


def main():
    assert len(SHAPES) == 21
    os.makedirs(OUT, exist_ok=True)
    for i, draw in enumerate(SHAPES):
        c = Canvas(N, N)
        draw(c)
        # Keep only white with its coverage (the black helpers above cut holes).
        for p in c.px:
            if p[3] > 0 and p[0] < p[3] * 0.5:
                p[0] = p[1] = p[2] = p[3] = 0.0
            elif p[3] > 0:
                p[0] = p[1] = p[2] = p[3]
        c.save(os.path.join(OUT, 'shape%d.png' % (i + 1)))
    print('stamps written to', OUT)


if __name__ == '__main__':
    main()
