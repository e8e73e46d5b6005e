#!/usr/bin/env python3
"""Makes the count-down pictures and the splash's wait animation of the program's skin:
Program/Skin/CountDown/10001.png .. 10072.png (72 frames of 42 ms: "3", "2", "1", each with a
dot running once round a ring, over a transparent picture) and Common/wait.png of each resolution
folder (8 frames side by side of a spinner). Run from anywhere: python3 tools/make-countdown.py
(the output is committed)."""
import math
import os
import sys
sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skinpaint import Canvas, rgb  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIN = os.path.join(ROOT, 'Program', 'Skin')
RESOLUTIONS = [('1024x768', 1.0), ('1280x1024', 1.25)]

WHITE = (255, 255, 255)
ACCENT = rgb('#3A86E8')
SHADOW = rgb('#101317')

W, H = 320, 240
FRAMES = 72
PER_DIGIT = FRAMES // 3

# Seven segments: a (top), b (top right), c (bottom right), d (bottom), e (bottom left),
# f (top left), g (middle), as lines on a 0..1 box.
SEGMENTS = {
    'a': ((0.1, 0.0), (0.9, 0.0)), 'b': ((1.0, 0.08), (1.0, 0.46)), 'c': ((1.0, 0.54), (1.0, 0.92)),
    'd': ((0.1, 1.0), (0.9, 1.0)), 'e': ((0.0, 0.54), (0.0, 0.92)), 'f': ((0.0, 0.08), (0.0, 0.46)),
    'g': ((0.1, 0.5), (0.9, 0.5)),
}
DIGITS = {3: 'abcdg', 2: 'abged', 1: 'bc'}


def digit_layer(digit):
    c = Canvas(W, H)
    cx, cy, r = W / 2, H / 2, 92
    c.circle(cx, cy, r + 6, SHADOW, alpha=0.55)
    c.ring(cx, cy, r, 6, WHITE, alpha=0.35)
    dw, dh = 54, 92
    x0, y0 = cx - dw / 2, cy - dh / 2
    for width, color in ((18, SHADOW), (11, WHITE)):
        for s in DIGITS[digit]:
            (ax, ay), (bx, by) = SEGMENTS[s]
            c.line(x0 + ax * dw, y0 + ay * dh, x0 + bx * dw, y0 + by * dh, width, color)
    return c


def frame(layer, step):
    c = Canvas(W, H)
    c.px = [p[:] for p in layer.px]
    cx, cy, r = W / 2, H / 2, 92
    a = -math.pi / 2 + 2 * math.pi * step / PER_DIGIT
    c.circle(cx + math.cos(a) * r, cy + math.sin(a) * r, 9, ACCENT)
    return c


def wait_strip(s):
    n = int(round(32 * s))
    c = Canvas(n * 8, n)
    for i in range(8):
        for k in range(8):
            a = 2 * math.pi * k / 8
            alpha = 0.25 + 0.75 * (((k - i) % 8) == 0) + 0.0
            c.circle(i * n + n / 2 + math.cos(a) * n * 0.34, n / 2 + math.sin(a) * n * 0.34, n * 0.09, WHITE,
                     alpha=min(1.0, alpha))
    return c


def main():
    out = os.path.join(SKIN, 'CountDown')
    os.makedirs(out, exist_ok=True)
    for d, digit in enumerate((3, 2, 1)):
        layer = digit_layer(digit)
        for step in range(PER_DIGIT):
            frame(layer, step).save(os.path.join(out, '%d.png' % (10001 + d * PER_DIGIT + step)))
    for res, s in RESOLUTIONS:
        wait_strip(s).save(os.path.join(SKIN, res, 'Common', 'wait.png'))


if __name__ == '__main__':
    main()
