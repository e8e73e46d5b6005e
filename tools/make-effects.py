#!/usr/bin/env python3
"""Makes the built-in effects that ship beside the program: three of each kind
(emotions, frames, general effects, distortions) under Program/Effects/EffectScript
and three avatar models under Program/Effects/Avatar_Models, in the decoder's and
the face-tracking host's Effect.ini / Model.ini form (see Outside/Vantrel/README.md
and Outside/Nightpaw/README.md). Run from anywhere: python3 tools/make-effects.py
(the output is committed).

Every picture covers enough of the camera picture that applying it changes the
preview visibly: frames draw a solid border, general effects and distortions lay
a half-transparent layer over the whole picture, emotions and avatars sit over the
face box in the middle."""
import math
import os
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skinpaint import Canvas, rgb, mix  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'Program', 'Effects')
SCRIPTS = os.path.join(OUT, 'EffectScript')
MODELS = os.path.join(OUT, 'Avatar_Models')

# Full-picture layers are drawn at 160 x 120 and stretched over the camera picture.
FW, FH = 160, 120


def write_ini(path, sections):
    with open(path, 'w', newline='\r\n') as f:
        for name, keys in sections:
            f.write('[%s]\n' % name)
            for k, v in keys:
                f.write('%s=%s\n' % (k, v))
            f.write('\n')


def put(c, x, y, color, alpha255):
    a = alpha255 / 255.0
    c.px[y * c.w + x] = [color[0] / 255.0 * a, color[1] / 255.0 * a, color[2] / 255.0 * a, a]


def thumb_of(picture, background=rgb('#3B4252')):
    """An 80 x 60 thumbnail: the picture fitted over a plain background."""
    t = Canvas(80, 60, background)
    scale = min(76.0 / picture.w, 56.0 / picture.h)
    w, h = max(1, int(picture.w * scale)), max(1, int(picture.h * scale))
    ox, oy = (80 - w) // 2, (60 - h) // 2
    for y in range(h):
        for x in range(w):
            sx, sy = int(x / scale), int(y / scale)
            r, g, b, a = picture.px[sy * picture.w + sx]
            if a > 0:
                t.blend(ox + x, oy + y, (r / a * 255, g / a * 255, b / a * 255), a)
    return t


# ---------------------------------------------------------------- pictures

def hearts():
    c = Canvas(200, 120)
    for cx, cy, r, col in ((50, 60, 26, '#E8345A'), (150, 60, 26, '#E8345A'), (100, 28, 16, '#FF7A9A')):
        col = rgb(col)
        c.circle(cx - r * 0.5, cy - r * 0.3, r * 0.6, col)
        c.circle(cx + r * 0.5, cy - r * 0.3, r * 0.6, col)
        c.polygon([(cx - r * 1.08, cy - r * 0.1), (cx + r * 1.08, cy - r * 0.1), (cx, cy + r * 1.1)], col)
    return c


def sunglasses():
    c = Canvas(200, 80)
    dark = rgb('#111318')
    c.round_rect(10, 14, 78, 52, 18, dark)
    c.round_rect(112, 14, 78, 52, 18, dark)
    c.rect(84, 26, 32, 8, dark)
    c.round_rect(22, 22, 28, 10, 5, rgb('#6F7A8C'), alpha=0.8)
    c.round_rect(124, 22, 28, 10, 5, rgb('#6F7A8C'), alpha=0.8)
    return c


def party_hat():
    c = Canvas(120, 160)
    c.polygon([(60, 8), (112, 150), (8, 150)], rgb('#F2B134'))
    for i, col in enumerate(('#3A86E8', '#E8345A', '#34C26A')):
        y = 60 + i * 30
        c.line(30 - i * 6, y + 20, 96 + i * 6, y, 9, rgb(col))
    c.circle(60, 10, 10, rgb('#FFFFFF'))
    return c


def border(color, inner=None, width=18, pattern=None):
    c = Canvas(FW, FH)
    col = rgb(color)
    for y in range(FH):
        for x in range(FW):
            d = min(x, y, FW - 1 - x, FH - 1 - y)
            if d < width:
                shade = col
                if pattern:
                    shade = pattern(x, y, col)
                if inner and d >= width - 4:
                    shade = rgb(inner)
                put(c, x, y, shade, 255)
    return c


def film(x, y, col):
    # sprocket holes along the top and bottom bands
    if (y < 18 or y >= FH - 18) and 5 <= (y % (FH - 18) if y >= FH - 18 else y) <= 12 and x % 16 < 8:
        return rgb('#F4F4F4')
    return col


def snow(x, y, col):
    v = (x * 37 + y * 91) % 23
    return rgb('#FFFFFF') if v == 0 else col


def layer(fn):
    c = Canvas(FW, FH)
    for y in range(FH):
        for x in range(FW):
            v = fn(x, y)
            put(c, x, y, v[:3], v[3])
    return c


def tint(color, alpha):
    col = rgb(color)
    return layer(lambda x, y: col + (alpha,))


def warm_glow():
    def f(x, y):
        d = math.hypot((x - FW / 2) / (FW / 2), (y - FH / 2) / (FH / 2))
        return mix(rgb('#FFC36A'), rgb('#E0602A'), min(1.0, d)) + (int(110 + 60 * min(1.0, d)),)
    return layer(f)


def ripple():
    def f(x, y):
        d = math.hypot(x - FW / 2, y - FH / 2)
        v = 0.5 + 0.5 * math.sin(d / 4.0)
        return mix(rgb('#1A4E9C'), rgb('#9ED0FF'), v) + (150,)
    return layer(f)


def bulge():
    def f(x, y):
        d = math.hypot((x - FW / 2) / (FW / 2), (y - FH / 2) / (FH / 2))
        ring = abs(math.sin(d * 9.0))
        return mix(rgb('#6A1B9A'), rgb('#F3E5F5'), ring) + (140,)
    return layer(f)


def mosaic():
    def f(x, y):
        cx, cy = x // 16, y // 16
        v = ((cx * 7 + cy * 13) % 5) / 4.0
        return mix(rgb('#1E7D4F'), rgb('#D7F5E3'), v) + (160,)
    return layer(f)


def avatar_face(skin, ear, eye, snout=None, square=False):
    c = Canvas(160, 160)
    if square:
        c.round_rect(20, 20, 120, 120, 14, rgb(skin))
        c.rect(70, 4, 20, 18, rgb(ear))
        c.circle(80, 4, 6, rgb('#E8345A'))
        c.round_rect(40, 56, 28, 20, 4, rgb(eye))
        c.round_rect(92, 56, 28, 20, 4, rgb(eye))
        c.rect(50, 104, 60, 10, rgb('#2B303B'))
        return c
    c.polygon([(26, 60), (44, 6), (70, 40)], rgb(ear))
    c.polygon([(134, 60), (116, 6), (90, 40)], rgb(ear))
    c.circle(80, 88, 62, rgb(skin))
    if snout:
        c.circle(80, 112, 26, rgb(snout))
    c.circle(56, 78, 9, rgb(eye))
    c.circle(104, 78, 9, rgb(eye))
    c.circle(80, 104, 7, rgb('#2B303B'))
    return c


# ---------------------------------------------------------------- effects

EFFECTS = [
    # folder, name, class id, picture maker, anchor, scale, offset, duration ms, repeat
    ('Emotion\\Hearts', 'Hearts', 'CLASSID_EMOTION', hearts, 'face', '1.6', '-0.6', 5000, 0),
    ('Emotion\\Sunglasses', 'Sunglasses', 'CLASSID_EMOTION', sunglasses, 'face', '1.2', '-0.1', 8000, 0),
    ('Emotion\\PartyHat', 'Party Hat', 'CLASSID_EMOTION', party_hat, 'face', '0.9', '-0.9', 4000, 1),
    ('Frame\\GoldFrame', 'Gold Frame', 'CLASSID_FRAME', lambda: border('#D4A017', '#8C6A0A'), 'frame', '', '', 0, 0),
    ('Frame\\FilmStrip', 'Film Strip', 'CLASSID_FRAME', lambda: border('#16181D', None, 18, film), 'frame', '', '',
     0, 0),
    ('Frame\\SnowBorder', 'Snow Border', 'CLASSID_FRAME', lambda: border('#8FC3F0', '#FFFFFF', 20, snow), 'frame',
     '', '', 0, 0),
    ('Effect\\SepiaWash', 'Sepia Wash', 'CLASSID_GENERAL', lambda: tint('#9C6B30', 150), 'frame', '', '', 0, 0),
    ('Effect\\NightBlue', 'Night Blue', 'CLASSID_GENERAL', lambda: tint('#0A2A6E', 170), 'frame', '', '', 0, 0),
    ('Effect\\WarmGlow', 'Warm Glow', 'CLASSID_GENERAL', warm_glow, 'frame', '', '', 0, 0),
    ('Distortion\\Ripple', 'Ripple', 'CLASSID_DISTORTION', ripple, 'frame', '', '', 0, 0),
    ('Distortion\\Bulge', 'Bulge', 'CLASSID_DISTORTION', bulge, 'frame', '', '', 0, 0),
    ('Distortion\\Mosaic', 'Mosaic', 'CLASSID_DISTORTION', mosaic, 'frame', '', '', 0, 0),
]

AVATARS = [
    ('Fox', 'Fox', lambda: avatar_face('#E07A2E', '#B85A1A', '#1A1A1A', '#FFF3E6')),
    ('Cat', 'Cat', lambda: avatar_face('#9AA3AE', '#6E7782', '#2FA84F', '#E6E9ED')),
    ('Robot', 'Robot', lambda: avatar_face('#B8C4D0', '#5B6B7B', '#3A86E8', None, True)),
]


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    for folder, name, cls, make, anchor, scale, offset, duration, repeat in EFFECTS:
        d = os.path.join(SCRIPTS, *folder.split('\\'))
        os.makedirs(d)
        pic = make()
        pic.save(os.path.join(d, 'picture.png'))
        keys = [('Picture', 'picture.png'), ('Anchor', anchor)]
        if scale:
            keys.append(('Scale', scale))
        if offset:
            keys.append(('OffsetY', offset))
        catalogue = [('Name', name), ('ClassId', cls)]
        if cls == 'CLASSID_EMOTION':
            thumb_of(pic).save(os.path.join(d, 'thumb.png'))
            catalogue.append(('Thumbnail', 'thumb.png'))
        catalogue += [('Duration', str(duration)), ('Repeat', str(repeat))]
        write_ini(os.path.join(d, 'Effect.ini'), [('Effect', keys), ('Catalogue', catalogue)])
    for folder, name, make in AVATARS:
        d = os.path.join(MODELS, folder)
        os.makedirs(d)
        pic = make()
        pic.save(os.path.join(d, 'face.png'))
        thumb_of(pic).save(os.path.join(d, 'thumb.png'))
        write_ini(os.path.join(d, 'Model.ini'),
                  [('Avatar', [('Name', name), ('Thumbnail', 'thumb.png'), ('Picture', 'face.png')])])


if __name__ == '__main__':
    main()
