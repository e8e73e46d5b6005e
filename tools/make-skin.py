#!/usr/bin/env python3
"""Makes the program's skin: DefaultStyle.xml and the shared pictures of each
resolution folder, one skin_ file per window, and the test skins of the UI
toolkit. Run from anywhere: python3 tools/make-skin.py (the output is committed).

Look: dark panels (#1E222A .. #2B303B), white text, a blue accent (#3A86E8);
every control picture is a strip of states: normal, hover, pressed, disabled."""
import math
import sys
sys.dont_write_bytecode = True
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skinpaint import Canvas, rgb, mix  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIN = os.path.join(ROOT, 'Program', 'Skin')
TEST_SKIN = os.path.join(ROOT, 'Program', 'Component', 'tests', 'Skin')

BG_TOP, BG_BOTTOM = rgb('#2B303B'), rgb('#1C2027')
PANEL = rgb('#242932')
LINE = rgb('#3A4150')
ACCENT = rgb('#3A86E8')
ACCENT_DARK = rgb('#2A6BC4')
WHITE = (255, 255, 255)
TEXT = rgb('#ECF0F5')
GREY = rgb('#747881')

RESOLUTIONS = [('1024x768', 1.0), ('1280x1024', 1.25)]


def S(v, s):
    return int(round(v * s))


# ---------------------------------------------------------------- pictures

def button_strip(w, h, s, radius=5, accent=False):
    """Four states side by side."""
    w, h, r = S(w, s), S(h, s), S(radius, s)
    c = Canvas(w * 4, h)
    looks = [
        (rgb('#4A5263'), rgb('#363C49'), rgb('#5A6376')),   # normal
        (rgb('#65728A'), rgb('#4A5466'), rgb('#93A3BF')),   # hover
        (ACCENT, ACCENT_DARK, rgb('#6AA6F2')),              # pressed / checked
        (rgb('#30343C'), rgb('#2A2E35'), rgb('#3A3E46')),   # disabled
    ]
    if accent:
        looks[0] = (rgb('#3F7FD6'), rgb('#2F66B3'), rgb('#5C97E6'))
        looks[1] = (rgb('#5494EA'), rgb('#3C78CC'), rgb('#7DB0F3'))
        looks[2] = (rgb('#2A64B8'), rgb('#1F4F96'), rgb('#4A86DA'))
    for i, (top, bottom, edge) in enumerate(looks):
        x = i * w
        c.round_rect(x + 0.5, 0.5, w - 1, h - 1, r, grad=(edge, mix(edge, bottom, 0.6), 0, h))
        c.round_rect(x + 1.5, 1.5, w - 3, h - 3, max(1, r - 1), grad=(top, bottom, 1, h - 2))
    return c


def icon(kind, size, color, s):
    """A glyph on a transparent square."""
    n = S(size, s)
    c = Canvas(n, n)
    k = n / 20.0
    cx = cy = n / 2
    L = lambda *a: c.line(*[v * k for v in a[:4]], a[4] * k, color)  # noqa: E731
    if kind == 'camera':
        c.round_rect(2 * k, 6 * k, 16 * k, 11 * k, 2 * k, color)
        c.round_rect(7 * k, 3.5 * k, 6 * k, 4 * k, 1 * k, color)
        c.circle(cx, 11.5 * k, 3.6 * k, rgb('#1C2027'))
        c.circle(cx, 11.5 * k, 2.2 * k, color)
    elif kind == 'record':
        c.circle(cx, cy, 6 * k, rgb('#E5484D'))
    elif kind == 'stop':
        c.round_rect(5 * k, 5 * k, 10 * k, 10 * k, 1.5 * k, color)
    elif kind == 'pen':
        L(5, 15, 14, 6, 3)
        c.polygon([(3.5 * k, 16.5 * k), (4.2 * k, 13 * k), (7 * k, 15.8 * k)], color)
    elif kind == 'gear':
        for i in range(8):
            a = i * math.pi / 4
            c.line(cx + math.cos(a) * 5 * k, cy + math.sin(a) * 5 * k, cx + math.cos(a) * 8 * k,
                   cy + math.sin(a) * 8 * k, 2.6 * k, color)
        c.ring(cx, cy, 4.6 * k, 3 * k, color)
    elif kind == 'close':
        L(5, 5, 15, 15, 2.2)
        L(15, 5, 5, 15, 2.2)
    elif kind == 'minimize':
        L(5, 14, 15, 14, 2.2)
    elif kind == 'about':
        c.ring(cx, cy, 7.5 * k, 1.8 * k, color)
        c.circle(cx, 6.2 * k, 1.3 * k, color)
        L(10, 9, 10, 14.5, 2)
    elif kind == 'mail':
        c.ring_rect(3 * k, 5 * k, 14 * k, 10 * k, 1.5 * k, 1.8 * k, color)
        L(4, 6, 10, 11, 1.6)
        L(16, 6, 10, 11, 1.6)
    elif kind == 'print':
        c.round_rect(3 * k, 8 * k, 14 * k, 7 * k, 1.5 * k, color)
        c.rect(int(6 * k), int(4 * k), int(8 * k), int(4 * k), color)
        c.rect(int(6 * k), int(13 * k), int(8 * k), int(4 * k), WHITE)
    elif kind == 'delete':
        c.round_rect(5 * k, 6 * k, 10 * k, 11 * k, 1.5 * k, color)
        L(4, 5, 16, 5, 1.8)
        L(8, 3, 12, 3, 1.8)
    elif kind == 'convert':
        L(4, 7, 14, 7, 1.8)
        c.polygon([(13 * k, 4 * k), (17 * k, 7 * k), (13 * k, 10 * k)], color)
        L(16, 13, 6, 13, 1.8)
        c.polygon([(7 * k, 10 * k), (3 * k, 13 * k), (7 * k, 16 * k)], color)
    elif kind == 'folder':
        c.polygon([(3 * k, 6 * k), (8 * k, 6 * k), (10 * k, 8 * k), (17 * k, 8 * k), (17 * k, 16 * k),
                   (3 * k, 16 * k)], color)
    elif kind == 'star':
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            r = (7.5 if i % 2 == 0 else 3.2) * k
            pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
        c.polygon(pts, color)
    elif kind == 'clock':
        c.ring(cx, cy, 7 * k, 1.8 * k, color)
        L(10, 10, 10, 5.5, 1.8)
        L(10, 10, 13.5, 11.5, 1.8)
    elif kind == 'hourglass':
        L(5, 3.5, 15, 3.5, 1.8)
        L(5, 16.5, 15, 16.5, 1.8)
        c.polygon([(6 * k, 4 * k), (14 * k, 4 * k), (10.6 * k, 10 * k), (14 * k, 16 * k), (6 * k, 16 * k),
                   (9.4 * k, 10 * k)], color)
    elif kind == 'burst':
        for x in (5, 10, 15):
            c.circle(x * k, cy, 2.2 * k, color)
    elif kind == 'fullscreen':
        for (x0, y0, dx, dy) in ((4, 4, 1, 1), (16, 4, -1, 1), (4, 16, 1, -1), (16, 16, -1, -1)):
            L(x0, y0, x0 + 4 * dx, y0, 1.8)
            L(x0, y0, x0, y0 + 4 * dy, 1.8)
    elif kind == 'down':
        c.polygon([(6 * k, 8 * k), (14 * k, 8 * k), (10 * k, 13 * k)], color)
    elif kind == 'up':
        L(10, 15, 10, 6, 2)
        c.polygon([(6 * k, 9 * k), (10 * k, 4 * k), (14 * k, 9 * k)], color)
    elif kind == 'import':
        L(10, 3, 10, 12, 2)
        c.polygon([(6 * k, 9 * k), (10 * k, 14 * k), (14 * k, 9 * k)], color)
        L(4, 16.5, 16, 16.5, 2)
    elif kind == 'film':
        c.round_rect(3 * k, 4 * k, 14 * k, 12 * k, 1.5 * k, color)
        c.polygon([(8.5 * k, 7 * k), (13 * k, 10 * k), (8.5 * k, 13 * k)], rgb('#1C2027'))
    elif kind == 'play':
        c.polygon([(6 * k, 4 * k), (16 * k, 10 * k), (6 * k, 16 * k)], color)
    elif kind == 'pause':
        c.rect(int(5 * k), int(4 * k), int(3.5 * k), int(12 * k), color)
        c.rect(int(11.5 * k), int(4 * k), int(3.5 * k), int(12 * k), color)
    elif kind == 'eraser':
        c.polygon([(4 * k, 13 * k), (11 * k, 5 * k), (16 * k, 10 * k), (10 * k, 16 * k), (6 * k, 16 * k)], color)
    elif kind == 'stamp':
        c.round_rect(5 * k, 3 * k, 10 * k, 7 * k, 3 * k, color)
        c.rect(int(8 * k), int(9 * k), int(4 * k), int(4 * k), color)
        c.round_rect(3 * k, 13 * k, 14 * k, 4 * k, 1 * k, color)
    elif kind == 'upload':
        c.polygon([(6 * k, 10 * k), (10 * k, 5 * k), (14 * k, 10 * k)], color)
        L(10, 9, 10, 15, 2)
        L(4, 16.5, 16, 16.5, 2)
    elif kind == 'row':
        for y in (6, 10, 14):
            L(5, y, 15, y, 1.8)
    elif kind == 'logo':
        c.circle(cx, cy, 9.5 * k, ACCENT)
        c.circle(cx, cy, 6.5 * k, rgb('#1C2027'))
        c.circle(cx, cy, 4.2 * k, rgb('#6AA6F2'))
        c.circle(cx - 1.6 * k, cy - 1.6 * k, 1.3 * k, WHITE, 0.9)
    return c


def icon_button(w, h, kind, s, accent=False):
    strip = button_strip(w, h, s, accent=accent)
    bw, bh = S(w, s), S(h, s)
    isz = min(w, h) - 8
    for i in range(4):
        col = GREY if i == 3 else WHITE
        g = icon(kind, isz, col, s)
        strip.paste(g, i * bw + (bw - g.w) // 2, (bh - g.h) // 2)
    return strip


def window_background(s, title=True):
    """Nine-part window picture: 64 x 64, a title band of 28."""
    n = S(64, s)
    c = Canvas(n, n)
    c.gradient(0, 0, n, n, BG_TOP, BG_BOTTOM)
    if title:
        c.gradient(0, 0, n, S(28, s), rgb('#353B48'), rgb('#2B303B'))
        c.rect(0, S(28, s), n, 1, LINE)
    c.ring_rect(0.5, 0.5, n - 1, n - 1, 0, 1, rgb('#4A5263'))
    return c


def panel(s, w=48, h=48):
    c = Canvas(S(w, s), S(h, s))
    c.round_rect(0.5, 0.5, c.w - 1, c.h - 1, S(6, s), grad=(rgb('#2F3541'), rgb('#262B34'), 0, c.h))
    c.ring_rect(0.5, 0.5, c.w - 1, c.h - 1, S(6, s), 1, rgb('#3C4452'))
    return c


def check_strip(s, radio=False):
    n = S(16, s)
    c = Canvas(n * 8, n)
    for i in range(8):
        state, checked = i % 4, i >= 4
        x = i * n
        edge = [rgb('#6A7488'), rgb('#A9BAD6'), ACCENT, rgb('#3A3E46')][state]
        fill = ACCENT if checked and state != 3 else (rgb('#323B4A') if state == 1 else rgb('#1C2027'))
        if radio:
            c.circle(x + n / 2, n / 2, n / 2 - 1, edge)
            c.circle(x + n / 2, n / 2, n / 2 - 2.4, rgb('#1C2027'))
            if checked:
                c.circle(x + n / 2, n / 2, n / 2 - 5 * s, GREY if state == 3 else ACCENT)
        else:
            c.round_rect(x + 0.5, 0.5, n - 1, n - 1, S(3, s), edge)
            c.round_rect(x + 1.8, 1.8, n - 3.6, n - 3.6, S(2, s), fill)
            if checked:
                k = n / 16
                col = GREY if state == 3 else WHITE
                c.line(x + 4 * k, 8.5 * k, x + 7 * k, 11.5 * k, 2 * k, col)
                c.line(x + 7 * k, 11.5 * k, x + 12 * k, 5 * k, 2 * k, col)
    return c


def edit_strip(s):
    n = S(24, s)
    c = Canvas(n * 2, n)
    for i, edge in enumerate((rgb('#4A5263'), ACCENT)):
        c.round_rect(i * n + 0.5, 0.5, n - 1, n - 1, S(4, s), edge)
        c.round_rect(i * n + 1.5, 1.5, n - 3, n - 3, S(3, s), rgb('#181B21'))
    return c


def combo_strip(s):
    w, h = S(48, s), S(24, s)
    c = button_strip(48, 24, s)
    for i in range(4):
        x = i * w
        col = GREY if i == 3 else WHITE
        c.rect(x + w - S(22, s), S(5, s), 1, h - S(10, s), rgb('#5A6376'))
        ax, ay = x + w - S(11, s), h / 2
        c.polygon([(ax - 4 * s, ay - 2 * s), (ax + 4 * s, ay - 2 * s), (ax, ay + 3 * s)], col)
    return c


def slider_track(s):
    w, h = S(16, s), S(6, s)
    c = Canvas(w * 2, h)
    c.round_rect(0.5, 0.5, w - 1, h - 1, h / 2 - 0.5, rgb('#151820'))
    c.round_rect(w + 0.5, 0.5, w - 1, h - 1, h / 2 - 0.5, ACCENT)
    return c


def slider_thumb(s):
    n = S(16, s)
    c = Canvas(n * 4, n)
    for i, (fill, edge) in enumerate(((rgb('#E6EAF0'), rgb('#9AA4B5')), (WHITE, ACCENT), (rgb('#CFE2FB'), ACCENT),
                                      (rgb('#5A5E66'), rgb('#45494F')))):
        c.circle(i * n + n / 2, n / 2, n / 2 - 0.5, edge)
        c.circle(i * n + n / 2, n / 2, n / 2 - 2, fill)
    return c


def scroll_track(s, horizontal=False):
    w, h = S(10, s), S(24, s)
    if horizontal:
        w, h = h, w
    c = Canvas(w, h)
    c.round_rect(0.5, 0.5, w - 1, h - 1, min(w, h) / 2 - 0.5, rgb('#171A20'))
    return c


def scroll_thumb(s, horizontal=False):
    w, h = S(10, s), S(24, s)
    if horizontal:
        w, h = h, w
    c = Canvas(w * 3, h)
    for i, col in enumerate((rgb('#5A6376'), rgb('#7C8AA3'), ACCENT)):
        c.round_rect(i * w + 1.5, 1.5, w - 3, h - 3, min(w, h) / 2 - 1.5, col)
    return c


def arrow_strip(direction, s):
    """A small arrow button, four states side by side."""
    n = S(12, s)
    c = Canvas(n * 4, n)
    k = n / 12.0
    pts = {'up': [(3, 8), (9, 8), (6, 4)], 'down': [(3, 4), (9, 4), (6, 8)],
           'left': [(8, 3), (8, 9), (4, 6)], 'right': [(4, 3), (4, 9), (8, 6)]}[direction]
    for i, col in enumerate((rgb('#8A93A5'), WHITE, ACCENT, GREY)):
        c.polygon([(i * n + x * k, y * k) for x, y in pts], col)
    return c


def list_tile(s):
    """The list's tiled background: the panel colour with a faint grid dot."""
    n = S(16, s)
    c = Canvas(n, n)
    c.rect(0, 0, n, n, rgb('#1E222A'))
    c.rect(0, 0, 1, 1, rgb('#2A2F39'))
    return c


def splash(s):
    w, h = S(400, s), S(260, s)
    c = Canvas(w, h)
    c.round_rect(0.5, 0.5, w - 1, h - 1, S(12, s), grad=(rgb('#33405A'), rgb('#1B1F27'), 0, h))
    lg = icon('logo', 96, WHITE, s)
    c.paste(lg, (w - lg.w) // 2, S(50, s))
    return c


def thumb_tile(s):
    n = S(64, s)
    c = Canvas(n, n)
    c.round_rect(0.5, 0.5, n - 1, n - 1, S(6, s), rgb('#1A1D24'))
    c.ring_rect(0.5, 0.5, n - 1, n - 1, S(6, s), 1, rgb('#3A4150'))
    return c


# ---------------------------------------------------------------- skin files

def xml_escape(v):
    return str(v).replace('&', '&amp;').replace('<', '&lt;').replace('"', '&quot;')


def element(tag, **attrs):
    parts = ' '.join('%s="%s"' % (k.rstrip('_'), xml_escape(v)) for k, v in attrs.items() if v is not None)
    return '  <%s %s/>' % (tag, parts)


def write_xml(path, root_tag, root_attrs, body, comment):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    head = ' '.join('%s="%s"' % (k, xml_escape(v)) for k, v in root_attrs.items())
    with open(path, 'w', encoding='utf-8', newline='\r\n') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n')
        f.write('<!-- %s (made by tools/make-skin.py) -->\n' % comment)
        f.write('<%s %s>\n' % (root_tag, head))
        for line in body:
            f.write(line + '\n')
        f.write('</%s>\n' % root_tag)


COMMON = [  # name, file, states, slice, painter
    ('IDP_DEFAULT_BACKGROUND', 'Common\\window.png', 1, '8,32,8,8', lambda s: window_background(s)),
    ('IDP_DEFAULT_PANEL', 'Common\\panel.png', 1, '8', lambda s: panel(s)),
    ('IDP_DEFAULT_BUTTON', 'Common\\button.png', 4, '6', lambda s: button_strip(48, 24, s)),
    ('IDP_DEFAULT_BUTTON_ACCENT', 'Common\\button_accent.png', 4, '6', lambda s: button_strip(48, 24, s, accent=True)),
    ('IDP_DEFAULT_TAB', 'Common\\tab.png', 4, '6', lambda s: button_strip(48, 24, s, radius=3)),
    ('IDP_DEFAULT_CHECKBOX', 'Common\\checkbox.png', 8, None, lambda s: check_strip(s)),
    ('IDP_DEFAULT_RADIO', 'Common\\radio.png', 8, None, lambda s: check_strip(s, radio=True)),
    ('IDP_DEFAULT_EDIT', 'Common\\edit.png', 2, '5', lambda s: edit_strip(s)),
    ('IDP_DEFAULT_COMBO', 'Common\\combo.png', 4, '6,6,24,6', lambda s: combo_strip(s)),
    ('IDP_DEFAULT_SLIDER', 'Common\\slider.png', 2, '3', lambda s: slider_track(s)),
    ('IDP_DEFAULT_SLIDER_THUMB', 'Common\\slider_thumb.png', 4, None, lambda s: slider_thumb(s)),
    ('IDP_DEFAULT_SCROLL', 'Common\\scroll.png', 1, '5', lambda s: scroll_track(s)),
    ('IDP_DEFAULT_SCROLL_THUMB', 'Common\\scroll_thumb.png', 3, '5', lambda s: scroll_thumb(s)),
    ('IDP_DEFAULT_SPIN', 'Common\\spin.png', 4, '5', lambda s: button_strip(24, 24, s, radius=4)),
    ('IDP_LOGO', 'Common\\logo.png', 1, None, lambda s: icon('logo', 64, WHITE, s)),
    ('DEFAULT_CQLISTCTRL_BK', 'Common\\list_bk.png', 1, '6', lambda s: thumb_tile(s)),
    ('IDP_BLANK_THUMBNAIL', 'Common\\blank_thumbnail.png', 1, None, lambda s: thumb_tile(s)),
    ('IDP_SPLASH', 'Common\\splash.png', 1, None, lambda s: splash(s)),
    # The list container's default scroll bar: arrow buttons (four states), thumb and track.
    ('DEFAULT_SLIDER_USPIN', 'Common\\slider_up.png', 4, None, lambda s: arrow_strip('up', s)),
    ('DEFAULT_SLIDER_DSPIN', 'Common\\slider_down.png', 4, None, lambda s: arrow_strip('down', s)),
    ('DEFAULT_SLIDER_LSPIN', 'Common\\slider_left.png', 4, None, lambda s: arrow_strip('left', s)),
    ('DEFAULT_SLIDER_RSPIN', 'Common\\slider_right.png', 4, None, lambda s: arrow_strip('right', s)),
    ('DEFAULT_SLIDER_THUMB_V', 'Common\\slider_thumb_v.png', 3, '5', lambda s: scroll_thumb(s)),
    ('DEFAULT_SLIDER_BK_V', 'Common\\slider_bk_v.png', 1, '5', lambda s: scroll_track(s)),
    ('DEFAULT_SLIDER_THUMB_H', 'Common\\slider_thumb_h.png', 3, '5', lambda s: scroll_thumb(s, True)),
    ('DEFAULT_SLIDER_BK_H', 'Common\\slider_bk_h.png', 1, '5', lambda s: scroll_track(s, True)),
    ('DEFAULT_LISTCTRL_BK', 'Common\\listctrl_bk.png', 1, None, lambda s: list_tile(s)),
]


def make_common(folder, s):
    body = []
    for name, f, states, sl, paint in COMMON:
        path = os.path.join(folder, f.replace('\\', os.sep))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        paint(s).save(path)
        body.append(element('Picture', name=name, file=f, states=states if states > 1 else None, slice=sl))
    body += [
        element('Value', name='StaticTextColor', value='#ECF0F5'),
        element('Value', name='ButtonTextColor', value='#FFFFFF'),
    ]
    return body


# Icons for picture tags by a word of their name.
ICON_WORDS = [('SHARE_PREVIOUS', 'up'), ('SHARE_NEXT', 'down'), ('PAUSE', 'pause'), ('MODE_PICTURE', 'fullscreen'),
              ('MODE_BOTH', 'row'), ('MODE_CAMERA', 'camera'), ('UPDATE_ICON', 'import'), ('CLOCK', 'clock'), ('TIMER_RECORD', 'clock'), ('TIMER', 'hourglass'), ('SNAPSHOT', 'camera'), ('BURST', 'burst'), ('TIMER', 'clock'), ('CAPTURE', 'record'),
              ('STOP', 'stop'), ('FREE_HAND', 'pen'), ('PEN', 'pen'), ('ERASER', 'eraser'), ('STAMP', 'stamp'),
              ('SET', 'gear'), ('CLOSE', 'close'), ('MINIMUM', 'minimize'), ('ABOUT', 'about'), ('MAIL', 'mail'),
              ('PRINT', 'print'), ('DELETE', 'delete'), ('CONVERT', 'convert'), ('LOAD_EFFECT', 'folder'),
              ('CLEAR', 'close'), ('YOUTUBE', 'upload'), ('FULLSCREEN', 'fullscreen'), ('TAB_AVATAR', 'star'),
              ('TAB_FRAME', 'fullscreen'), ('TAB_EFFECT', 'star'), ('TAB_DISTORTION', 'convert'),
              ('TAB_FILE_SHARE', 'folder'), ('DROP_DOWN', 'down'), ('UP_LEVEL', 'up'), ('IMPORT', 'import'),
              ('FOLDER', 'folder'), ('PLAY', 'play'), ('VIDEO', 'film'), ('AVI', 'film'), ('WMV', 'film'),
              ('PLACEMENT', 'fullscreen'), ('MORE_EFFECT', 'star'), ('ROW', 'row')]


def icon_kind(name):
    for word, kind in ICON_WORDS:
        if word in name:
            return kind
    return 'star'


def picture_for(name, folder, sub, s):
    """Makes a picture for a tag from its name; returns (file, states, slice)."""
    f = '%s\\%s.png' % (sub, name.lower())
    path = os.path.join(folder, f.replace('\\', os.sep))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if 'BACKGROUND' in name:
        window_background(s).save(path)
        return f, 1, '8,32,8,8'
    if name.endswith('_THUMB') and 'SCROLL' in name:
        scroll_thumb(s).save(path)
        return f, 3, '5'
    if 'SCROLL' in name and name.endswith(('_BK', '_BK_1')):
        scroll_track(s).save(path)
        return f, 1, '5'
    if name.endswith(('_BK', '_BG')) or 'ROOM' in name:
        panel(s, 64, 64).save(path)
        return f, 1, '8'
    if name.startswith('IDP_MAIN_ICON_'):
        icon(icon_kind(name.replace('IDP_MAIN_ICON_', '')), 20, WHITE, s).save(path)
        return f, 1, None
    if 'DROP_DOWN_ICON' in name:
        icon('down', 16, WHITE, s).save(path)
        return f, 1, None
    if name.endswith('_ICON') or 'FILE_ICON' in name or 'PLACEMENT' in name or 'FILE_SHARE_' in name:
        icon(icon_kind(name), 20, WHITE, s).save(path)
        return f, 1, None
    if 'THUMB' in name:
        thumb_tile(s).save(path)
        return f, 1, '6'
    if 'ABOUT' in name and 'STANDALONE' in name:
        icon_button(28, 28, 'about', s).save(path)
        return f, 4, None
    if 'TAB' in name:
        icon_button(72, 28, icon_kind(name), s).save(path)
        return f, 4, None
    icon_button(40, 32, icon_kind(name), s, accent='SNAPSHOT' in name or 'CAPTURE' in name).save(path)
    return f, 4, None


def grid_layout(names, width, top=40, cell=(120, 30), gap=8):
    """Places each name in a grid of cells inside the width."""
    out = {}
    cols = max(1, (width - 16 + gap) // (cell[0] + gap))
    for i, n in enumerate(names):
        col, row = i % cols, i // cols
        out[n] = (16 + col * (cell[0] + gap), top + row * (cell[1] + gap), cell[0], cell[1])
    return out


# ---------------------------------------------------------------- windows

def window_skin(name, size, rects, pictures, controls, resolution_folders, extra=None, views=None):
    """rects: name -> (x, y, w, h[, anchor]); pictures: picture names made from their
    names; controls: list of dicts (name, type, rect or x/y/w/h, ...)."""
    w, h = size
    sub = name
    body = []
    for folder, s in resolution_folders:
        pics = {p: picture_for(p, folder, sub, s) for p in pictures}
    for p in pictures:
        f, states, sl = pics[p]
        body.append(element('Picture', name=p, file=f, states=states if states > 1 else None, slice=sl))
    for r, g in rects.items():
        anchor = g[4] if len(g) > 4 else None
        body.append(element('Rect', name=r, x=g[0], y=g[1], w=g[2], h=g[3], anchor=anchor))
    for c in controls:
        body.append(element('Control', **c))
    for v in (views or [{'index': 0, 'background': 'IDP_DEFAULT_BACKGROUND'}]):
        images = v.pop('images', [])
        moves = v.pop('places', [])
        attrs = ' '.join('%s="%s"' % (k, xml_escape(val)) for k, val in v.items())
        body.append('  <View %s>' % attrs)
        for im in images:
            body.append('  ' + element('Image', **im))
        for name_, rect_ in moves:
            body.append('  ' + element('Place', name=name_, rect=rect_))
        body.append('  </View>')
    if extra:
        body += extra
    write_xml(os.path.join(SKIN, 'skin_%s.xml' % name), 'Skin', {'width': w, 'height': h}, body,
              'Skin of the window %s' % name)


def main():
    folders = [(os.path.join(SKIN, res), s) for res, s in RESOLUTIONS]
    for (folder, s), (res, _) in zip(folders, RESOLUTIONS):
        body = make_common(folder, s)
        write_xml(os.path.join(folder, 'DefaultStyle.xml'), 'Style', {'scale': s, 'color': '#1E222A'}, body,
                  'Shared style of the %s resolution folder' % res)
    import skinwindows
    skinwindows.make_all(window_skin, folders)
    skinwindows.write_resource_header(os.path.join(ROOT, 'Program', 'Resource.h'))
    import skintests
    skintests.make_all(folders, TEST_SKIN)
    skinwindows.write_test_header(os.path.join(ROOT, 'Program', 'Component', 'tests', 'TestResource.h'))
    print('skin written to', SKIN)


if __name__ == '__main__':
    main()
