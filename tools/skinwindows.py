import os
"""The program's windows: the skin tags each window's code reads, laid out on
a grid where no better place is known, with pictures made from the tag names.
Edit the places here and run make-skin.py again."""

NNN = ['320x240', '640x480']

MAIN_RECTS = [
    'IDR_2ROW_IM_BUTTON_TAB_AVATAR', 'IDR_2ROW_IM_BUTTON_TAB_DISTORTION', 'IDR_2ROW_IM_BUTTON_TAB_EFFECT',
    'IDR_2ROW_IM_BUTTON_TAB_FILE_SHARE', 'IDR_2ROW_IM_BUTTON_TAB_FRAME', 'IDR_3ROW_IM_BUTTON_TAB_AVATAR',
    'IDR_3ROW_IM_BUTTON_TAB_DISTORTION', 'IDR_3ROW_IM_BUTTON_TAB_EFFECT', 'IDR_3ROW_IM_BUTTON_TAB_FILE_SHARE',
    'IDR_3ROW_IM_BUTTON_TAB_FRAME', 'IDR_320x240_COMBOBOX_FILEBROWSER_CATEGORY',
    'IDR_640x480_COMBOBOX_FILEBROWSER_CATEGORY', 'IDR_640x480_COMBOBOX_FILEBROWSER_CATEGORY_1',
    'IDR_BTN_TEXT_OFFSET1', 'IDR_BTN_TEXT_OFFSET2', 'IDR_BTN_TEXT_OFFSET3', 'IDR_BTN_TEXT_OFFSET4',
    'IDR_BUTTON_IM_ABOUT', 'IDR_BUTTON_IM_CLOSE', 'IDR_BUTTON_IM_MINIMUM', 'IDR_BUTTON_IM_UPDATE',
    'IDR_BUTTON_ROW_TOGGLE_IM', 'IDR_BUTTON_STANDALONE_ABOUT', 'IDR_BUTTON_STANDALONE_CLOSE',
    'IDR_BUTTON_STANDALONE_MINIMUM', 'IDR_BUTTON_STANDALONE_UPDATE', 'IDR_BUTTON_TUTORIAL_320X240',
    'IDR_BUTTON_TUTORIAL_640X480', 'IDR_EFFECT_2ROW_IM_ROOM', 'IDR_EFFECT_320x240_ROOM', 'IDR_EFFECT_3ROW_IM_ROOM',
    'IDR_EFFECT_640x480_ROOM', 'IDR_EMOTION_2ROW_IM_ROOM', 'IDR_EMOTION_320x240_ROOM', 'IDR_EMOTION_3ROW_IM_ROOM',
    'IDR_EMOTION_640x480_ROOM', 'IDR_FILEBROWSER_320x240_ROOM', 'IDR_FILEBROWSER_640x480_ROOM',
    'IDR_FILEBROWSER_640x480_ROOM_1', 'IDR_IM_BUTTON_CLEAR_EFFECT', 'IDR_IM_BUTTON_FREE_HAND_DRAW',
    'IDR_IM_BUTTON_LOAD_EFFECT', 'IDR_IM_BUTTON_SET', 'IDR_IM_BUTTON_SNAPSHOT', 'IDR_IM_ROOMSCROLLBAR_EFFECTS',
    'IDR_IM_ROOMSCROLLBAR_EMOTION', 'IDR_ROOMSCROLLBAR_EFFECTS', 'IDR_ROOMSCROLLBAR_EMOTION',
    'IDR_ROOMSCROLLBAR_FILEBROWSER', 'IDR_ROOMSCROLLBAR_FILEBROWSER_1', 'IDR_STANDALONE_BUTTON_LOAD_EFFECT',
    'IDR_PREVIEW_WND', 'PREVIEW_WINDOW_320x240', 'PREVIEW_WINDOW_640x480',
] + ['IDR_%s_BUTTON_%s' % (n, b) for n in NNN for b in (
    'TAB_AVATAR', 'TAB_FRAME', 'TAB_EFFECT', 'TAB_DISTORTION', 'CLEAR_EFFECT', 'SNAPSHOT', 'SNAPSHOT_DROP_DOWN',
    'CAPTURE', 'CAPTURE_DROP_DOWN', 'FREE_HAND_DRAW', 'SET', 'YOUTUBE', 'MAIL', 'PRINT', 'DELETE_FILE',
    'CONVERT_FILE', 'FULLSCREEN', 'TIMESTAMP', 'COUNT_DOWN')] + \
    ['IDR_BUTTON_ROW_TOGGLE_%s_%s' % (n, w) for n in NNN for w in ('EMOTION', 'EFFECT')]

MAIN_PICTURES = [
    'IDP_BUTTON_BURST', 'IDP_BUTTON_CAPTURE', 'IDP_BUTTON_STANDALONE_ABOUT', 'IDP_BUTTON_TIMER_RECORD',
    'IDP_IM_BUTTON_CLEAR_EFFECT', 'IDP_IM_BUTTON_FREE_HAND_DRAW', 'IDP_IM_BUTTON_LOAD_EFFECT', 'IDP_IM_BUTTON_SET',
    'IDP_IM_BUTTON_SNAPSHOT', 'IDP_IM_BUTTON_TAB_AVATAR', 'IDP_IM_BUTTON_TAB_DISTORTION', 'IDP_IM_BUTTON_TAB_EFFECT',
    'IDP_IM_BUTTON_TAB_FILE_SHARE', 'IDP_IM_BUTTON_TAB_FRAME', 'IDP_ROOM_BK', 'IDP_ROOM_EFFECT_320x240_BK',
    'IDP_ROOM_EFFECT_640x480_BK', 'IDP_ROOM_EFFECT_IM_BK', 'IDP_ROOM_EMOTION_320x240_BK',
    'IDP_ROOM_EMOTION_640x480_BK', 'IDP_ROOM_EMOTION_IM_BK', 'IDP_ROOM_FILEBROWSER_320x240_BK',
    'IDP_ROOM_FILEBROWSER_640x480_BK', 'IDP_ROOM_FILESHARING_IM_BK', 'IDP_STANDALONE_BUTTON_CONVERT_FILE',
    'IDP_STANDALONE_BUTTON_DELETE_FILE', 'IDP_STANDALONE_BUTTON_FREE_HAND_DRAW', 'IDP_STANDALONE_BUTTON_LOAD_EFFECT',
    'IDP_STANDALONE_BUTTON_PRINT', 'IDP_STANDALONE_BUTTON_SET', 'IDP_STANDALONE_BUTTON_SNAPSHOT',
    'IDP_STANDLONE_BUTTON_CLEAR_EFFECT', 'IDP_BACKGROUND_320X240', 'IDP_BACKGROUND_640X480',
    'IDP_BACKGROUND_640X480_1', 'IDP_BACKGROUND_IM', 'IDP_BACKGROUND_IM_2ROW', 'IDP_BACKGROUND_IM_2ROW_EX',
    'IDP_BACKGROUND_IM_3ROW', 'IDP_BACKGROUND_IM_3ROW_EX', 'IDP_BACKGROUND_STANDALONE', 'IDP_DROP_DOWN_ICON_BURST',
    'IDP_DROP_DOWN_ICON_CAPTURE', 'IDP_DROP_DOWN_ICON_SNAPSHOT', 'IDP_DROP_DOWN_ICON_TIMER_CAPTURE',
    'IDP_FILE_SHARE_IMPORT_FILE', 'IDP_FILE_SHARE_UP_LEVEL', 'IDP_FOLDER_CLOSE_ICON', 'IDP_FOLDER_OPEN_ICON',
    'IDP_MORE_EFFECT_THUMB', 'IDP_AVI_FILE_ICON', 'IDP_PLAY_FILE_ICON', 'IDP_VIDEO_FILE_ICON', 'IDP_WMV_FILE_ICON',
] + ['IDP_%sROOMSCROLLBAR_%s_%s' % (im, w, p) for im in ('', 'IM_')
     for w in ('AVATAR', 'DISTORTION', 'EFFECT', 'EMOTION', 'FRAME') for p in ('BK', 'THUMB')] + \
    ['IDP_IM_ROOMSCROLLBAR_FILESHARE_BK', 'IDP_IM_ROOMSCROLLBAR_FILESHARE_THUMB', 'IDP_ROOMSCROLLBAR_FILEBROWSER_BK',
     'IDP_ROOMSCROLLBAR_FILEBROWSER_BK_1', 'IDP_ROOMSCROLLBAR_FILEBROWSER_THUMB'] + \
    ['IDP_%s_BUTTON_%s' % (n, b) for n in NNN for b in (
        'TAB_AVATAR', 'TAB_FRAME', 'TAB_EFFECT', 'TAB_DISTORTION', 'YOUTUBE', 'MAIL')]

MAIN_CONTROLS = [
    'IDC_BUTTON_2_ROW_EFFECT', 'IDC_BUTTON_2_ROW_EMOTION', 'IDC_BUTTON_3_ROW_EFFECT', 'IDC_BUTTON_3_ROW_EMOTION',
    'IDC_BUTTON_CAPTURE', 'IDC_BUTTON_CAPTURE_DROP_DOWN', 'IDC_BUTTON_CLEAR_EFFECT', 'IDC_BUTTON_CLOSE',
    'IDC_BUTTON_CONVERT_FILE', 'IDC_BUTTON_COUNT_DOWN', 'IDC_BUTTON_DELETE_FILE', 'IDC_BUTTON_FREE_HAND_DRAW',
    'IDC_BUTTON_FULLSCREEN', 'IDC_BUTTON_LOAD_EFFECT', 'IDC_BUTTON_MAIL', 'IDC_BUTTON_MAINFRAME_ABOUT',
    'IDC_BUTTON_MINIMUM', 'IDC_BUTTON_PRINT', 'IDC_BUTTON_README', 'IDC_BUTTON_SET', 'IDC_BUTTON_SNAPSHOT',
    'IDC_BUTTON_SNAPSHOT_DROP_DOWN', 'IDC_BUTTON_STOP_CAPTURE', 'IDC_BUTTON_TAB_AVATAR', 'IDC_BUTTON_TAB_DISTORTION',
    'IDC_BUTTON_TAB_EFFECT', 'IDC_BUTTON_TAB_FILE_SHARE', 'IDC_BUTTON_TAB_FRAME', 'IDC_BUTTON_TIMESTAMP',
    'IDC_BUTTON_UPDATE', 'IDC_BUTTON_YOUTUBE', 'IDC_COMBOBOX_FILEBROWSER_CATEGORY',
]
# The file-sharing strip's controls (IM layouts): slideshow, stepping, removal, sharing modes, position.
SHARE_CONTROLS = [
    ('IDC_BUTTON_SLIDESHOW_START', 1180), ('IDC_BUTTON_SLIDESHOW_PAUSE', 1181), ('IDC_BUTTON_SLIDESHOW_STOP', 1182),
    ('IDC_BUTTON_SHARE_PREVIOUS', 1183), ('IDC_BUTTON_SHARE_NEXT', 1184), ('IDC_BUTTON_SHARE_REMOVE', 1185),
    ('IDC_BUTTON_SHARE_MODE_PICTURE', 1186), ('IDC_BUTTON_SHARE_MODE_CAMERA', 1187),
    ('IDC_BUTTON_SHARE_MODE_BOTH', 1188), ('IDC_SLIDER_SHARE', 1189),
]
MAIN_CONTROLS += [c for c, _ in SHARE_CONTROLS]


def ctl(name, type_, x, y, w, h, text='', **more):
    d = {'name': name, 'type': type_, 'x': x, 'y': y, 'w': w, 'h': h}
    if text:
        d['text'] = text
    d.update(more)
    return d


# The dialogs with their own places: rects (x, y, w, h) and controls.
MONITORING_CONTROLS = [
    ctl('IDC_MONITORING_CLOSE', 'button', 386, 6, 26, 22, icon='IDP_MAIN_ICON_CLOSE'),
    ctl('IDC_MONITORING_TYPE', 'static', 16, 40, 200, 22, 'Choose what to record'),
    ctl('IDC_MONITORING_RADIO_TIMER', 'radio', 16, 70, 180, 22, 'Record until', group='type'),
    ctl('IDS_MONITORING_TIME_TIMER', 'static', 200, 70, 140, 22),
    ctl('IDC_MONITORING_SET_TIMER', 'button', 344, 68, 60, 26, '...'),
    ctl('IDC_MONITORING_RADIO_LAPSE', 'radio', 16, 104, 180, 22, 'Time lapse until', group='type'),
    ctl('IDS_MONITORING_TIME_LAPSE', 'static', 200, 104, 140, 22),
    ctl('IDC_MONITORING_SET_LAPSE', 'button', 344, 102, 60, 26, '...'),
    ctl('IDS_MONITORING_INTERVAL', 'static', 40, 136, 150, 22, 'One frame every'),
    ctl('IDC_MONITORING_INTERVAL', 'spintime', 200, 134, 120, 26),
    ctl('IDC_MONITORING_RADIO_MOTION', 'radio', 16, 170, 180, 22, 'Watch for motion until', group='type'),
    ctl('IDS_MONITORING_TIME_MOTION', 'static', 200, 170, 140, 22),
    ctl('IDC_MONITORING_SET_MOTION', 'button', 344, 168, 60, 26, '...'),
    ctl('IDS_MONITORING_MOTION', 'static', 120, 204, 200, 22, 'Draw the area to watch'),
    ctl('IDC_MONITORING_OK', 'button', 204, 280, 96, 28, 'OK'),
    ctl('IDC_MONITORING_CANCEL', 'button', 308, 280, 96, 28, 'Cancel'),
]
MONITORING_PLACES = {
    'IDR_MONITORING_RECORDING_CAPTION': (12, 4, 360, 24), 'IDR_MONITORING_TYPE': (16, 40, 200, 22),
    'IDR_PREVIEW_REGION': (32, 204, 80, 60),
}
PLAYBACK_CONTROLS = [
    ctl('IDC_PLAYBACK_CLOSE', 'button', 766, 6, 26, 24, icon='IDP_MAIN_ICON_CLOSE'),
    ctl('IDC_PLAYBACK_SEEK_SLIDER', 'slider', 80, 448, 640, 20),
    ctl('IDC_PLAYBACK_PLAY', 'button', 16, 444, 28, 28, icon='IDP_PLAY_FILE_ICON'),
    ctl('IDC_PLAYBACK_PAUSE', 'button', 16, 444, 28, 28, '||'),
    ctl('IDC_PLAYBACK_STOP', 'button', 48, 444, 28, 28, icon='IDP_MAIN_ICON_STOP'),
    ctl('IDC_PLAYBACK_PREVIOUS', 'button', 16, 500, 28, 60, '<'),
    ctl('IDC_PLAYBACK_NEXT', 'button', 756, 500, 28, 60, '>'),
    ctl('IDS_PLAYBACK_INDEX', 'static', 700, 570, 84, 22, align='right'),
    ctl('IDC_PLAYBACK_MAIL', 'button', 600, 566, 40, 28, 'Mail'),
    ctl('IDC_PLAYBACK_PRINT', 'button', 648, 566, 40, 28, 'Print'),
]
PLAYBACK_PLACES = {
    'IDR_PLAYBACK_DLG': (0, 0, 800, 600), 'PLAYBACK_PREVIEW_WINDOW_640x480': (80, 40, 640, 400),
    'IDR_PLAYBACK_FILEBROWSER_640x480_ROOM': (48, 480, 704, 84), 'IDR_ROOMSCROLLBAR_FILEBROWSER': (48, 566, 540, 10),
    'IDR_CAPTION_FILE_INFO': (12, 6, 600, 26),
}
CONVERTER_CONTROLS = [
    ctl('IDS_CONVERTER_TITLE', 'static', 12, 6, 400, 22),
    ctl('IDS_CONVERTER_SOURCE', 'static', 24, 48, 432, 22),
    ctl('IDS_CONVERTER_SOURCE_SIZE', 'static', 24, 76, 432, 22),
    ctl('IDS_CONVERTER_OUTPUT_SIZE', 'static', 24, 104, 432, 22),
    ctl('IDS_CONVERTER_NOTE1', 'static', 24, 136, 432, 22, 'The recording becomes a Windows Media file.'),
    ctl('IDC_CONVERTER_PROGRESS', 'selectslider', 24, 172, 432, 24),
    ctl('IDS_CONVERTER_TIME', 'static', 24, 204, 432, 22),
    ctl('IDS_CONVERTER_DONE', 'static', 24, 204, 432, 22, 'The conversion is done.'),
    ctl('IDC_CONVERTER_DELETE_SOURCE', 'check', 24, 240, 432, 22, 'Delete the original file'),
    ctl('IDC_CONVERTER_CLOSE_WHEN_DONE', 'check', 24, 268, 432, 22, 'Close this window when done'),
    ctl('IDS_CONVERTER_NOTE2', 'static', 24, 296, 300, 22),
    ctl('IDC_CONVERTER_START', 'button', 264, 316, 96, 28),
    ctl('IDC_CONVERTER_CANCEL', 'button', 368, 316, 96, 28),
]
DIALOG_PLACES = {
    'MonitoringDlg': (MONITORING_PLACES, MONITORING_CONTROLS, 'IDP_BACKGROUND_MONITORING'),
    'Playback': (PLAYBACK_PLACES, PLAYBACK_CONTROLS, 'IDP_PLAYBACK_BACKGROUND_640x480'),
    'ConverterDlg': ({}, CONVERTER_CONTROLS, 'IDP_DEFAULT_BACKGROUND'),
    'FullscreenPreview': ({}, [ctl('IDC_BUTTON_FULLSCREEN_CLOSE', 'button', 604, 8, 21, 19,
                                   icon='IDP_MAIN_ICON_CLOSE')], 'IDP_DEFAULT_BACKGROUND'),
}


def make_placed_dialog(window_skin, folders, name):
    from skinpaint import window_picture
    size, rects, pictures, _ = WINDOWS[name]
    places, controls, bg = DIALOG_PLACES[name]
    icons = sorted({c['icon'] for c in controls if 'icon' in c})
    import sys
    mk = sys.modules['__main__']
    extra = [mk.element('Picture', name=i, file='MainFrame\\%s.png' % i.lower()) for i in icons]
    if bg in pictures:
        # A window-sized background with rounded corners: its key colour shapes the window.
        w, h = size
        for folder, s in folders:
            sub = os.path.join(folder, name)
            os.makedirs(sub, exist_ok=True)
            img = window_picture(mk.S(w, s), mk.S(h, s), mk.S(30, s), mk.BG_TOP, mk.BG_BOTTOM, mk.rgb('#39404E'),
                                 mk.rgb('#2B303B'), mk.rgb('#4A5263'), mk.S(8, s))
            img.save(os.path.join(sub, bg.lower() + '.png'))
        extra.append(mk.element('Picture', name=bg, file='%s\\%s.png' % (name, bg.lower())))
        pictures = [p for p in pictures if p != bg]
    window_skin(name, size, dict(places), pictures, [dict(c) for c in controls], folders, extra=extra,
                views=[{'index': 0, 'background': bg}])


WINDOWS = {
    # name: (size, rects, pictures, controls)
    'MainFrame': ((1024, 736), MAIN_RECTS, MAIN_PICTURES, MAIN_CONTROLS),
    'AboutDlg': ((420, 320), ['IDR_PROMOTE_BANNER', 'IDR_PROMOTE_RUN_TEXT', 'IDR_PROMOTE_RUN_TEXT_BG'],
                 ['IDP_PROMOTE_RUN_TEXT_BG'], ['IDC_BUTTON_CLOSE']),
    'ConverterDlg': ((480, 360), [], [], [c['name'] for c in CONVERTER_CONTROLS]),
    'FreeHandDrawDlg': ((360, 560), [], [],
        ['IDC_BUTTON_CLEAR_ALL', 'IDC_BUTTON_CLOSE_FREE_HAND_DRAW', 'IDC_BUTTON_ERASER', 'IDC_BUTTON_PEN',
         'IDC_BUTTON_STAMP'] + ['IDC_BUTTON_PEN_%d' % n for n in range(1, 8)] +
        ['IDC_BUTTON_ERASER_%d' % n for n in range(1, 19)]),
    'FullscreenPreview': ((640, 480), [], [], ['IDC_BUTTON_FULLSCREEN_CLOSE']),
    'MonitoringDlg': ((420, 320), ['IDR_MONITORING_RECORDING_CAPTION', 'IDR_MONITORING_TYPE', 'IDR_PREVIEW_REGION'],
                      ['IDP_BACKGROUND_MONITORING', 'IDP_SETTING_STATIC_BG'],
                      [c['name'] for c in MONITORING_CONTROLS]),
    'Playback': ((800, 600), ['IDR_PLAYBACK_DLG', 'IDR_PLAYBACK_FILEBROWSER_640x480_ROOM', 'IDR_CAPTION_FILE_INFO',
                              'PLAYBACK_PREVIEW_WINDOW_640x480', 'IDR_ROOMSCROLLBAR_FILEBROWSER'],
                 ['IDP_PLAYBACK_BACKGROUND_640x480', 'IDP_PLAYBACK_ROOM_FILEBROWSER_640x480_BK',
                  'IDP_ROOMSCROLLBAR_FILEBROWSER_BK', 'IDP_ROOMSCROLLBAR_FILEBROWSER_THUMB'],
                 [c['name'] for c in PLAYBACK_CONTROLS]),
    'SettingDlg': ((520, 420), [], [], []),
    'SettingPageCapture': ((472, 300), [], [], []),
    'SettingPageDocument': ((472, 300), ['IDR_SETING_TEXT_DURATION'], ['IDP_SETTING_STATIC_BG'],
                            ['IDS_SETTING_DURATION_OF_IMAGE', 'IDC_SETTING_EDIT_DURATION_OF_IMAGE',
                             'IDS_SETTING_STATIC_DURATION', 'IDS_SETTING_UINT_SEC2']),
    'SettingPageEnhance': ((472, 300), [], [], []),
    'SettingPageTimeInfo': ((472, 300), [], ['IDP_PLACEMENT_LEFT_BOTTOM', 'IDP_PLACEMENT_LEFT_TOP',
                                             'IDP_PLACEMENT_RIGHT_BOTTOM', 'IDP_PLACEMENT_RIGHT_TOP'], []),
    'UpgradeDlg': ((560, 420), ['IDC_UPGRADEDLG_RECT_ACTIVATE', 'IDC_UPGRADEDLG_RECT_CANCEL'], [], []),
    'YouTubeDlg': ((520, 420), [], [], []),
    'YouTubeStep1': ((472, 300), [], [], []),
    'YouTubeStep2': ((472, 300), ['IDR_YOUTUBE_STEP2_TAG_2ROW'], [], ['IDS_YOUTUBE_STEP2_TAG']),
    'YouTubeStep3': ((472, 300), [], [], []),
    'YouTubeStep4': ((472, 300), [], [], []),
}


def control_type(name):
    if name == 'IDC_SLIDER_SHARE':
        return 'selectslider'
    if name.startswith('IDC_BUTTON_SHARE_MODE_'):
        return 'radio'
    if name.startswith('IDS_'):
        return 'static'
    if 'COMBOBOX' in name:
        return 'combo'
    if 'EDIT' in name:
        return 'edit'
    if 'BUTTON_TAB' in name:
        return 'tab'
    return 'button'


def make_main_frame(window_skin, folders, mk):
    from skinpaint import window_picture
    size, rects, pictures, controls = WINDOWS['MainFrame']
    places = main_frame_places()
    places['IDR_MAIN_ABOUT_DEFAULT'] = (1024 - 126, 8, 26, 26, 'right')
    missing = [r for r in rects if r not in places]
    places.update(mk.grid_layout(missing, 1024, top=600, cell=(96, 28)))
    # Layout-sized backgrounds with rounded corners (their key colour shapes the window).
    for folder, s in folders:
        sub = os.path.join(folder, 'MainFrame')
        os.makedirs(sub, exist_ok=True)
        sizes = {tag: LAYOUT_SIZES[mode] for mode, tag in LAYOUT_BACKGROUNDS.items()}
        sizes.update({tag: LAYOUT_SIZES[mode] for tag, mode in EXTRA_BACKGROUNDS.items()})
        for tag, (w, h) in sizes.items():
            img = window_picture(mk.S(w, s), mk.S(h, s), mk.S(30, s), mk.BG_TOP, mk.BG_BOTTOM, mk.rgb('#39404E'),
                                 mk.rgb('#2B303B'), mk.rgb('#4A5263'), mk.S(8, s))
            img.save(os.path.join(sub, tag.lower() + '.png'))
    backgrounds = set(LAYOUT_BACKGROUNDS.values()) | set(EXTRA_BACKGROUNDS)
    extra = [mk.element('Picture', name=t, file='MainFrame\\%s.png' % t.lower()) for t in sorted(backgrounds)]
    others = [p for p in pictures if p not in backgrounds] + sorted(set(MAIN_ICONS.values()) - set(pictures))
    # The lists' scroll-bar thumbs are single pictures (made by sized_main_pictures).
    thumbs = [p for p in others if 'ROOMSCROLLBAR' in p and p.endswith('_THUMB')]
    others = [p for p in others if p not in thumbs]
    extra += [mk.element('Picture', name=t, file='MainFrame\\%s.png' % t.lower()) for t in thumbs]
    # The drawing dialog's list item frames, registered by the frame with its size categories.
    extra += [mk.element('Picture', name=t, file='FreeHandDrawDlg\\%s.png' % t.lower()) for t in free_hand_item_frames()]
    ctrl = []
    for c in controls:
        base = c.replace('IDC_BUTTON_', '').replace('IDC_', '')
        tag = MAIN_DEFAULT_PLACES.get(c) or next(
            (t for t in ('IDR_640x480_BUTTON_' + base, 'IDR_640x480_' + base) if t in places), None)
        label = MAIN_LABELS.get(c, base.replace('_', ' ').title())
        entry = {'name': c, 'type': control_type(c)}
        if c in MAIN_ICONS and c not in ('IDC_BUTTON_SNAPSHOT', 'IDC_BUTTON_CAPTURE'):
            entry['icon'] = MAIN_ICONS[c]
        if tag:
            entry['rect'] = tag
        else:
            x, y, w, h = mk.grid_layout([c], 1024, top=700, cell=(96, 28))[c]
            entry.update({'x': x, 'y': y, 'w': w, 'h': h})
        if entry['type'] != 'combo' and label:
            entry['text'] = label
        if entry['type'] == 'radio':
            entry['group'] = 'sharemode'
        ctrl.append(entry)
    views = []
    for mode in range(6):
        views.append({'index': mode, 'background': LAYOUT_BACKGROUNDS[mode],
                      'images': [{'picture': pic, 'rect': r} for pic, r in LAYOUT_ROOMS.get(mode, [])],
                      'places': view_places(mode)})
    window_skin('MainFrame', size, places, others, ctrl, folders, extra=extra, views=views)
    sized_main_pictures(places, folders, mk)


# Button pictures and the places that fix their size: (rect tag, icon at the left of a text).
def main_button_pictures():
    out = {}
    tabs = ['AVATAR', 'FRAME', 'EFFECT', 'DISTORTION', 'FILE_SHARE']
    for t in tabs:
        out['IDP_IM_BUTTON_TAB_' + t] = ('IDR_2ROW_IM_BUTTON_TAB_FRAME', False)
    for b in ('CLEAR_EFFECT', 'LOAD_EFFECT', 'SNAPSHOT', 'FREE_HAND_DRAW', 'SET'):
        out['IDP_IM_BUTTON_' + b] = ('IDR_IM_BUTTON_' + b, False)
    for n in NNN:
        for t in tabs[:4]:
            out['IDP_%s_BUTTON_TAB_%s' % (n, t)] = ('IDR_%s_BUTTON_TAB_FRAME' % n, True)
        out['IDP_%s_BUTTON_YOUTUBE' % n] = ('IDR_%s_BUTTON_YOUTUBE' % n, True)
        out['IDP_%s_BUTTON_MAIL' % n] = ('IDR_%s_BUTTON_MAIL' % n, False)
    out['IDP_STANDALONE_BUTTON_LOAD_EFFECT'] = ('IDR_STANDALONE_BUTTON_LOAD_EFFECT', True)
    out['IDP_STANDLONE_BUTTON_CLEAR_EFFECT'] = ('IDR_640x480_BUTTON_CLEAR_EFFECT', False)
    for pic in ('IDP_STANDALONE_BUTTON_SNAPSHOT', 'IDP_BUTTON_BURST'):
        out[pic] = ('IDR_640x480_BUTTON_SNAPSHOT', True)
    for pic in ('IDP_BUTTON_CAPTURE', 'IDP_BUTTON_TIMER_RECORD'):
        out[pic] = ('IDR_640x480_BUTTON_CAPTURE', True)
    out['IDP_STANDALONE_BUTTON_FREE_HAND_DRAW'] = ('IDR_640x480_BUTTON_FREE_HAND_DRAW', True)
    out['IDP_STANDALONE_BUTTON_SET'] = ('IDR_320x240_BUTTON_SET', True)
    out['IDP_STANDALONE_BUTTON_PRINT'] = ('IDR_640x480_BUTTON_PRINT', False)
    out['IDP_STANDALONE_BUTTON_DELETE_FILE'] = ('IDR_640x480_BUTTON_DELETE_FILE', True)
    out['IDP_STANDALONE_BUTTON_CONVERT_FILE'] = ('IDR_640x480_BUTTON_CONVERT_FILE', True)
    return out


# The skinned scroll bars of the lists: the track is the bar's whole place, the thumb one picture.
def main_scroll_pictures():
    out = {'IDP_IM_ROOMSCROLLBAR_EMOTION': ('IDR_IM_ROOMSCROLLBAR_EMOTION', True),
           'IDP_IM_ROOMSCROLLBAR_FILESHARE': ('IDR_IM_ROOMSCROLLBAR_EFFECTS', True),
           'IDP_ROOMSCROLLBAR_EMOTION': ('IDR_ROOMSCROLLBAR_EMOTION', True)}
    for w in ('AVATAR', 'FRAME', 'EFFECT', 'DISTORTION'):
        out['IDP_IM_ROOMSCROLLBAR_' + w] = ('IDR_IM_ROOMSCROLLBAR_EFFECTS', True)
        out['IDP_ROOMSCROLLBAR_' + w] = ('IDR_ROOMSCROLLBAR_EFFECTS', False)
    return out


def sized_main_pictures(places, folders, mk):
    from skinpaint import Canvas
    sub = 'MainFrame'
    for folder, s in folders:
        d = os.path.join(folder, sub)
        for pic, (rect, text) in main_button_pictures().items():
            x, y, w, h = places[rect][:4]
            strip = mk.button_strip(w, h, s, accent='SNAPSHOT' in pic or 'CAPTURE' in pic or 'BURST' in pic)
            bw, bh = mk.S(w, s), mk.S(h, s)
            isz = min(min(w, h) - 8, 20)
            for i in range(4):
                g = mk.icon(mk.icon_kind(pic), isz, mk.GREY if i == 3 else mk.WHITE, s)
                gx = mk.S(6, s) if text else (bw - g.w) // 2
                strip.paste(g, i * bw + gx, (bh - g.h) // 2)
            strip.save(os.path.join(d, pic.lower() + '.png'))
        for pic, (rect, vertical) in main_scroll_pictures().items():
            x, y, w, h = places[rect][:4]
            W, H = mk.S(w, s), mk.S(h, s)
            track = Canvas(W, H)
            track.round_rect(0.5, 0.5, W - 1, H - 1, min(W, H) / 2 - 0.5, mk.rgb('#171A20'))
            track.save(os.path.join(d, (pic + '_BK').lower() + '.png'))
            tw, th = (W, mk.S(40, s)) if vertical else (mk.S(40, s), H)
            thumb = Canvas(tw, th)
            thumb.round_rect(1.5, 1.5, tw - 3, th - 3, min(tw, th) / 2 - 1.5, mk.rgb('#7C8AA3'))
            thumb.save(os.path.join(d, (pic + '_THUMB').lower() + '.png'))
        # The browser's bars keep their own pictures: a track per place, one thumb.
        for pic, rect in (('IDP_ROOMSCROLLBAR_FILEBROWSER_BK', 'IDR_ROOMSCROLLBAR_FILEBROWSER'),
                          ('IDP_ROOMSCROLLBAR_FILEBROWSER_BK_1', 'IDR_ROOMSCROLLBAR_FILEBROWSER_1')):
            x, y, w, h = places[rect][:4]
            W, H = mk.S(w, s), mk.S(h, s)
            track = Canvas(W, H)
            track.round_rect(0.5, 0.5, W - 1, H - 1, min(W, H) / 2 - 0.5, mk.rgb('#171A20'))
            track.save(os.path.join(d, pic.lower() + '.png'))
        W = mk.S(places['IDR_ROOMSCROLLBAR_FILEBROWSER'][2], s)
        thumb = Canvas(W, mk.S(40, s))
        thumb.round_rect(1.5, 1.5, W - 3, thumb.h - 3, W / 2 - 1.5, mk.rgb('#7C8AA3'))
        thumb.save(os.path.join(d, 'idp_roomscrollbar_filebrowser_thumb.png'))


def make_all(window_skin, folders):
    import sys
    make_main_frame(window_skin, folders, sys.modules['__main__'])
    make_free_hand(window_skin, folders, sys.modules['__main__'])
    make_caption_list(folders, sys.modules['__main__'])
    import skinsettings
    skinsettings.make_settings(window_skin, folders, sys.modules['__main__'])
    import skindialogs
    skindialogs.make_all(window_skin, folders, sys.modules['__main__'])
    for name, (size, rects, pictures, controls) in WINDOWS.items():
        if name in ('MainFrame', 'FreeHandDrawDlg') or name.startswith('Setting') or name in skindialogs.WINDOWS:
            continue
        if name in DIALOG_PLACES:
            make_placed_dialog(window_skin, folders, name)
            continue
        w, h = size
        places = {}
        import sys
        mk = sys.modules['__main__']
        # Rooms, previews and banners as panels across the window; small places on a grid below.
        big_words = ('ROOM', 'REGION', 'WND', 'BANNER', 'DLG', 'BACKGROUND', 'CAPTION', 'RUN_TEXT', 'ICONVIEW')
        big = [r for r in rects if any(wd in r for wd in big_words)]
        small = [r for r in rects if r not in big]
        y = 40
        panel_h = 64 if len(big) > 4 else 96
        for i, r in enumerate(big):
            cols = 2 if len(big) > 4 else 1
            cw = (w - 32 - (cols - 1) * 8) // cols
            col, row = i % cols, i // cols
            places[r] = (16 + col * (cw + 8), 40 + row * (panel_h + 8), cw, panel_h)
            y = 40 + (row + 1) * (panel_h + 8)
        cells = mk.grid_layout(small, w, top=y, cell=(96, 28))
        places.update(cells)
        rows = (len(small) + max(1, (w - 16) // 104) - 1) // max(1, (w - 16) // 104)
        below = y + rows * 36
        ctrl_cells = mk.grid_layout(controls, w, top=below + 8, cell=(120, 28))
        buttons = [c for c in controls if control_type(c) == 'button']
        if 0 < len(buttons) <= 4:
            # A few buttons: a row at the bottom right, as dialog buttons stand.
            for i, c in enumerate(reversed(buttons)):
                ctrl_cells[c] = (w - 16 - (i + 1) * 96 - i * 8, h - 44, 96, 28)
        ctrl = []
        for c in controls:
            x, y, cw, ch = ctrl_cells[c]
            label = c.replace('IDC_BUTTON_', '').replace('IDC_', '').replace('IDS_', '').replace('_', ' ').title()
            entry = {'name': c, 'type': control_type(c), 'x': x, 'y': min(y, h - 34), 'w': cw, 'h': ch,
                     'text': label}
            if c in buttons and len(buttons) <= 4:
                entry['anchor'] = 'right bottom'
            ctrl.append(entry)
        bg = next((p for p in pictures if 'BACKGROUND' in p), 'IDP_DEFAULT_BACKGROUND')
        images = [{'picture': 'IDP_DEFAULT_PANEL', 'rect': r} for r in big]
        window_skin(name, size, places, pictures, ctrl, folders,
                    views=[{'index': 0, 'background': bg, 'images': images}])


# Control ids that the program's code uses by number.
KNOWN_IDS = {
    'IDC_BUTTON_TAB_AVATAR': 1020, 'IDC_BUTTON_TAB_FRAME': 135, 'IDC_BUTTON_TAB_EFFECT': 301,
    'IDC_BUTTON_TAB_DISTORTION': 302, 'IDC_BUTTON_TAB_FILE_SHARE': 1010, 'IDC_BUTTON_CLEAR_EFFECT': 303,
    'IDC_BUTTON_LOAD_EFFECT': 357, 'IDC_BUTTON_SNAPSHOT': 144, 'IDC_BUTTON_CAPTURE': 351,
    'IDC_BUTTON_STOP_CAPTURE': 355, 'IDC_BUTTON_SNAPSHOT_DROP_DOWN': 1000, 'IDC_BUTTON_CAPTURE_DROP_DOWN': 1001,
    'IDC_BUTTON_FREE_HAND_DRAW': 1026, 'IDC_BUTTON_SET': 139, 'IDC_BUTTON_YOUTUBE': 350, 'IDC_BUTTON_MAIL': 352,
    'IDC_BUTTON_PRINT': 1025, 'IDC_BUTTON_DELETE_FILE': 353, 'IDC_BUTTON_CONVERT_FILE': 358,
    'IDC_BUTTON_MAINFRAME_ABOUT': 356, 'IDC_BUTTON_TUTORIAL': 137, 'IDC_BUTTON_FULLSCREEN': 1430,
    'IDC_BUTTON_UPDATE': 138,
    'IDC_UPGRADE_ACTIVATE': 219, 'IDC_UPGRADE_CANCEL': 220, 'IDC_UPGRADE_TAB1': 222, 'IDC_UPGRADE_TAB2': 223,
    'IDC_UPGRADE_TAB3': 224, 'IDC_SETTING_CONTRAST_SLIDER': 731, 'IDC_SETTING_CONTRAST_LABEL': 732,
    'IDC_SETTING_BRIGHTNESS_SLIDER': 733, 'IDC_SETTING_BRIGHTNESS_LABEL': 734, 'IDC_SETTING_MIRROR': 1300,
    'IDC_SCROLLBAR_EMOTION': 165, 'IDC_SCROLLBAR_AVATAR': 1022, 'IDC_SCROLLBAR_FRAME': 164,
    'IDC_SCROLLBAR_EFFECT': 308, 'IDC_SCROLLBAR_DISTORTION': 309, 'IDC_SCROLLBAR_FILESHARE': 1012,
    'IDC_SCROLLBAR_FILEBROWSER': 307, 'IDC_MONITORING_PREVIEW_REGION': 950, 'IDC_MONITORING_TYPE': 910,
    'IDC_BUTTON_TIMESTAMP': 1023, 'IDC_BUTTON_COUNT_DOWN': 1024, 'IDC_BUTTON_README': 1410,
    'IDC_COMBOBOX_FILEBROWSER_CATEGORY': 314, 'IDS_YOUTUBE_STEP2_TAG': 2018,
    'IDC_BUTTON_CLEAR_ALL': 1049, 'IDC_BUTTON_CLOSE_FREE_HAND_DRAW': 1053, 'IDC_BUTTON_PEN': 1054,
    'IDC_BUTTON_STAMP': 1055, 'IDC_BUTTON_ERASER': 1056,
    'IDC_BUTTON_FULLSCREEN_CLOSE': 1432,
    'IDC_MONITORING_SET_TIMER': 906, 'IDC_MONITORING_SET_LAPSE': 907, 'IDC_MONITORING_SET_MOTION': 908,
    'IDS_MONITORING_TIMER': 911, 'IDS_MONITORING_LAPSE': 912, 'IDS_MONITORING_INTERVAL': 914,
    'IDC_MONITORING_INTERVAL': 915, 'IDS_MONITORING_TIME_LAPSE': 916, 'IDS_MONITORING_TIME_TIMER': 917,
    'IDC_MONITORING_OK': 918, 'IDC_MONITORING_CANCEL': 919, 'IDC_MONITORING_CLOSE': 920,
    'IDC_MONITORING_RADIO_TIMER': 930, 'IDC_MONITORING_RADIO_LAPSE': 931, 'IDC_MONITORING_RADIO_MOTION': 932,
    'IDS_MONITORING_TIME_MOTION': 933, 'IDS_MONITORING_MOTION': 935,
    'IDC_PLAYBACK_CLOSE': 170, 'IDC_PLAYBACK_SEEK_SLIDER': 310, 'IDC_PLAYBACK_PLAY': 311, 'IDC_PLAYBACK_STOP': 312,
    'IDC_PLAYBACK_PAUSE': 313, 'IDC_PLAYBACK_PREVIOUS': 330, 'IDC_PLAYBACK_NEXT': 331, 'IDS_PLAYBACK_INDEX': 332,
    'IDC_PLAYBACK_MAIL': 352, 'IDC_PLAYBACK_PRINT': 1025,
    'IDS_CONVERTER_SOURCE': 1470, 'IDS_CONVERTER_SOURCE_SIZE': 1471, 'IDS_CONVERTER_OUTPUT_SIZE': 1472,
    'IDS_CONVERTER_TIME': 1473, 'IDS_CONVERTER_DONE': 1474, 'IDS_CONVERTER_NOTE1': 1475, 'IDS_CONVERTER_NOTE2': 1476,
    'IDC_CONVERTER_START': 1481, 'IDC_CONVERTER_CANCEL': 1482, 'IDC_CONVERTER_PROGRESS': 1483,
    'IDC_CONVERTER_DELETE_SOURCE': 1484, 'IDC_CONVERTER_CLOSE_WHEN_DONE': 1485, 'IDS_CONVERTER_TITLE': 1487,
}
KNOWN_IDS.update(dict(SHARE_CONTROLS))
KNOWN_IDS.update({'IDC_BUTTON_PEN_%d' % n: 1120 + n for n in range(1, 8)})
KNOWN_IDS.update({'IDC_BUTTON_ERASER_%d' % n: (1127 + n if n <= 10 else 1153 + n) for n in range(1, 19)})


def write_resource_header(path):
    names = []
    for _, (_, _, _, controls) in WINDOWS.items():
        for c in controls:
            if c not in names:
                names.append(c)
    import skindialogs
    names += [c for c in skindialogs.control_names() if c not in names]
    ids = dict(KNOWN_IDS)
    import skinsettings
    ids.update(skinsettings.SETTINGS_IDS)
    ids.update(skindialogs.KNOWN_IDS)
    used = set(ids.values())
    nxt = 2000
    for n in names:
        if n not in ids:
            while nxt in used:
                nxt += 1
            ids[n] = nxt
            used.add(nxt)
    with open(path, 'w', newline='\r\n') as f:
        f.write('// Control ids of the skinned windows: the control factory gives each control\n')
        f.write('// named in a skin file the id defined here for that name (made by tools/make-skin.py).\n')
        f.write('#pragma once\n\n')
        for n, v in sorted(ids.items(), key=lambda kv: (kv[1], kv[0])):
            f.write('#define %-44s %d\n' % (n, v))


TEST_IDS = ['IDS_TEST_TITLE', 'IDC_TEST_BUTTON', 'IDC_TEST_BUTTON_ICON', 'IDC_TEST_BUTTON_DISABLED', 'IDC_TEST_CHECK',
            'IDC_TEST_RADIO1', 'IDC_TEST_RADIO2', 'IDC_TEST_LINK', 'IDC_TEST_EDIT', 'IDC_TEST_COMBO',
            'IDC_TEST_SLIDER', 'IDC_TEST_SELECT_SLIDER', 'IDC_TEST_SPIN', 'IDC_TEST_SCROLL', 'IDC_TEST_OK',
            'IDC_TEST_CANCEL', 'IDC_TEST_TAB1', 'IDC_TEST_TAB2', 'IDC_TEST_TAB3', 'IDC_TEST_BACK', 'IDC_TEST_NEXT',
            'IDS_TEST_PAGE_TEXT']


def write_test_header(path):
    with open(path, 'w', newline='\r\n') as f:
        f.write('// Control ids of the toolkit test skins (appended to Resource.h in the test folder).\n')
        f.write('#pragma once\n\n')
        for i, n in enumerate(TEST_IDS):
            f.write('#define %-44s %d\n' % (n, 9001 + i))


# ---------------------------------------------------------------- the main window
# Six layouts in one skin file; the view index is the layout's mode number:
# 0 IM two rows (323 x 638), 1 IM three rows (262 x 588), 2 and 3 their scroll
# variants (323 x 698, 262 x 636), 4 standalone 320x240 (800 x 545),
# 5 standalone 640x480 (1024 x 736). Places are in window pixels of the layout
# that uses the tag.

LAYOUT_SIZES = {0: (323, 638), 1: (262, 588), 2: (323, 698), 3: (262, 636), 4: (800, 545), 5: (1024, 736)}
LAYOUT_BACKGROUNDS = {0: 'IDP_BACKGROUND_IM_2ROW', 1: 'IDP_BACKGROUND_IM_3ROW', 2: 'IDP_BACKGROUND_IM_2ROW_EX',
                      3: 'IDP_BACKGROUND_IM_3ROW_EX', 4: 'IDP_BACKGROUND_320X240', 5: 'IDP_BACKGROUND_640X480'}
EXTRA_BACKGROUNDS = {'IDP_BACKGROUND_IM': 0, 'IDP_BACKGROUND_STANDALONE': 4, 'IDP_BACKGROUND_640X480_1': 5}


def main_frame_places():
    p = {}
    tabs = ['AVATAR', 'FRAME', 'EFFECT', 'DISTORTION', 'FILE_SHARE']
    # IM layouts: title band, five tabs, emotion room, effect room, a row of buttons.
    for i, t in enumerate(tabs):
        p['IDR_2ROW_IM_BUTTON_TAB_' + t] = (8 + i * 62, 40, 58, 28)
        p['IDR_3ROW_IM_BUTTON_TAB_' + t] = (6 + i * 50, 40, 48, 28)
    p['IDR_EMOTION_2ROW_IM_ROOM'] = (8, 76, 292, 170)
    p['IDR_IM_ROOMSCROLLBAR_EMOTION'] = (304, 76, 10, 170)
    p['IDR_EFFECT_2ROW_IM_ROOM'] = (8, 254, 292, 270)
    p['IDR_IM_ROOMSCROLLBAR_EFFECTS'] = (304, 254, 10, 270)
    p['IDR_EMOTION_3ROW_IM_ROOM'] = (6, 76, 250, 150)
    p['IDR_EFFECT_3ROW_IM_ROOM'] = (6, 232, 250, 250)
    for i, b in enumerate(['CLEAR_EFFECT', 'LOAD_EFFECT', 'SNAPSHOT', 'FREE_HAND_DRAW', 'SET']):
        p['IDR_IM_BUTTON_' + b] = (8 + i * 50, 534, 46, 40)
    for i, b in enumerate(['ABOUT', 'UPDATE', 'MINIMUM', 'CLOSE']):
        p['IDR_BUTTON_IM_' + b] = (150 + i * 26, 6, 24, 24)
    p['IDR_BUTTON_ROW_TOGGLE_IM'] = (8, 6, 24, 24)
    # The strip's controls in the band below the buttons that the scroll layouts add.
    for rows, x0, w, step, bh in (('2ROW', 8, 306, 36, 30), ('3ROW', 6, 250, 28, 26)):
        p['IDR_%s_IM_SLIDER_SHARE' % rows] = (x0, 580, w, 14)
        for i, b in enumerate(['SLIDESHOW', 'SLIDESHOW_STOP', 'SHARE_PREVIOUS', 'SHARE_NEXT', 'SHARE_REMOVE',
                               'SHARE_MODE_PICTURE', 'SHARE_MODE_BOTH', 'SHARE_MODE_CAMERA']):
            gap = 6 if i >= 5 else 0
            p['IDR_%s_IM_BUTTON_%s' % (rows, b)] = (x0 + i * step + gap, 598, step - 4, bh)
    # Standalone 640x480: preview at the left, effects at the right, the media browser below.
    p['PREVIEW_WINDOW_640x480'] = (16, 46, 640, 480)
    p['PREVIEW_WINDOW_320x240'] = (16, 46, 320, 240)
    p['IDR_PREVIEW_WND'] = (16, 46, 640, 480)
    p['IDR_STANDALONE_BUTTON_LOAD_EFFECT'] = (16, 7, 120, 28)
    p['IDR_320x240_BUTTON_SET'] = (144, 7, 110, 28)
    p['IDR_BUTTON_TUTORIAL_640X480'] = (262, 7, 110, 28)
    p['IDR_BUTTON_TUTORIAL_320X240'] = (262, 7, 110, 28)
    p['IDR_BUTTON_STANDALONE_ABOUT'] = (560, 8, 112, 28)   # narrowed to a quarter of its picture's width
    p['IDR_BUTTON_STANDALONE_UPDATE'] = (600, 8, 28, 28)
    p['IDR_BUTTON_STANDALONE_MINIMUM'] = (1024 - 62, 8, 26, 26, 'right')
    p['IDR_BUTTON_STANDALONE_CLOSE'] = (1024 - 34, 8, 26, 26, 'right')
    for n, (w, h, px, ex) in {'640x480': (1024, 736, 640, 672), '320x240': (800, 545, 320, 352)}.items():
        ew = w - ex - 16
        cap = 46 + (480 if n == '640x480' else 240) + 8
        for i, t in enumerate(tabs[:4]):
            p['IDR_%s_BUTTON_TAB_%s' % (n, t)] = (ex + i * (ew // 5), 46, ew // 5 - 4, 30)
        # The clear picture is shared by both layouts: one size for both.
        p['IDR_%s_BUTTON_CLEAR_EFFECT' % n] = (ex + ew - 64, 46, 64, 30)
        eff_h = 260 if n == '640x480' else 120
        p['IDR_EFFECT_%s_ROOM' % n] = (ex, 82, ew, eff_h)
        p['IDR_EMOTION_%s_ROOM' % n] = (ex, 82 + eff_h + 26, ew - 14, (cap - 8) - (82 + eff_h + 26))
        p['IDR_BUTTON_ROW_TOGGLE_%s_EFFECT' % n] = (ex + ew - 20, 82 + eff_h + 2, 20, 20)
        p['IDR_BUTTON_ROW_TOGGLE_%s_EMOTION' % n] = (ex + ew - 44, 82 + eff_h + 2, 20, 20)
        # Snapshot, record and drawing pictures are shared by both layouts: one size for both.
        if n == '640x480':
            row = [('SNAPSHOT', 96, 2), ('SNAPSHOT_DROP_DOWN', 20, 8), ('CAPTURE', 96, 2), ('CAPTURE_DROP_DOWN', 20, 8),
                   ('FREE_HAND_DRAW', 72, 8), ('FULLSCREEN', 36, 8), ('TIMESTAMP', 36, 8), ('COUNT_DOWN', 36, 8)]
        else:
            row = [('SNAPSHOT', 96, 2), ('SNAPSHOT_DROP_DOWN', 18, 8), ('CAPTURE', 96, 2), ('CAPTURE_DROP_DOWN', 18, 8),
                   ('FREE_HAND_DRAW', 72, 8)]
            for i, b in enumerate(('FULLSCREEN', 'TIMESTAMP', 'COUNT_DOWN')):
                p['IDR_%s_BUTTON_%s' % (n, b)] = (384 + i * 36, 7, 32, 28)
        x = 16
        for b, bw, gap in row:
            p['IDR_%s_BUTTON_%s' % (n, b)] = (x, cap, bw, 36)
            x += bw + gap
        x = ex
        for b in ['YOUTUBE', 'DELETE_FILE', 'CONVERT_FILE']:
            p['IDR_%s_BUTTON_%s' % (n, b)] = (x, cap, 104, 36)
            x += 110
        # Mail and print are hidden in every layout; they keep a place of their own.
        for i, b in enumerate(['MAIL', 'PRINT']):
            p['IDR_%s_BUTTON_%s' % (n, b)] = (x + i * 40, cap, 36, 36)
        fb_top = cap + 44
        p['IDR_%s_COMBOBOX_FILEBROWSER_CATEGORY' % n] = (16, fb_top, 180, 26)
        p['IDR_FILEBROWSER_%s_ROOM' % n] = (16, fb_top + 32, w - 46, h - fb_top - 32 - 12)
    p['IDR_640x480_COMBOBOX_FILEBROWSER_CATEGORY_1'] = (16, 578, 180, 26)
    p['IDR_FILEBROWSER_640x480_ROOM_1'] = (204, 578, 1024 - 204 - 30, 736 - 578 - 12)
    p['IDR_ROOMSCROLLBAR_EFFECTS'] = (672, 82 + 260 + 6, 336, 10)   # horizontal in 640x480
    e = p['IDR_EMOTION_640x480_ROOM']
    p['IDR_ROOMSCROLLBAR_EMOTION'] = (e[0] + e[2] + 4, e[1], 10, e[3])
    f = p['IDR_FILEBROWSER_640x480_ROOM']
    p['IDR_ROOMSCROLLBAR_FILEBROWSER'] = (f[0] + f[2] + 4, f[1], 10, f[3])
    f1 = p['IDR_FILEBROWSER_640x480_ROOM_1']
    p['IDR_ROOMSCROLLBAR_FILEBROWSER_1'] = (f1[0] + f1[2] + 4, f1[1], 10, f1[3])
    # Text offsets of the standalone buttons: the width of their icon part.
    for i, w in enumerate([34, 30, 30, 30]):
        p['IDR_BTN_TEXT_OFFSET%d' % (i + 1)] = (0, 0, w, 10)
    return p


# Rooms shown on each layout's background, with their panel pictures.
LAYOUT_ROOMS = {
    0: [('IDP_ROOM_EMOTION_IM_BK', 'IDR_EMOTION_2ROW_IM_ROOM'), ('IDP_ROOM_EFFECT_IM_BK', 'IDR_EFFECT_2ROW_IM_ROOM')],
    1: [('IDP_ROOM_EMOTION_IM_BK', 'IDR_EMOTION_3ROW_IM_ROOM'), ('IDP_ROOM_EFFECT_IM_BK', 'IDR_EFFECT_3ROW_IM_ROOM')],
    4: [('IDP_ROOM_EMOTION_320x240_BK', 'IDR_EMOTION_320x240_ROOM'),
        ('IDP_ROOM_EFFECT_320x240_BK', 'IDR_EFFECT_320x240_ROOM'),
        ('IDP_ROOM_FILEBROWSER_320x240_BK', 'IDR_FILEBROWSER_320x240_ROOM'),
        ('IDP_DEFAULT_PANEL', 'PREVIEW_WINDOW_320x240')],
    5: [('IDP_ROOM_EMOTION_640x480_BK', 'IDR_EMOTION_640x480_ROOM'),
        ('IDP_ROOM_EFFECT_640x480_BK', 'IDR_EFFECT_640x480_ROOM'),
        ('IDP_ROOM_FILEBROWSER_640x480_BK', 'IDR_FILEBROWSER_640x480_ROOM'),
        ('IDP_DEFAULT_PANEL', 'PREVIEW_WINDOW_640x480')],
}
LAYOUT_ROOMS[2] = LAYOUT_ROOMS[0]
LAYOUT_ROOMS[3] = LAYOUT_ROOMS[1]


# Where the main window's controls stand before a layout builder moves them
# (the standalone 640x480 layout), their texts and icons.
MAIN_DEFAULT_PLACES = {
    'IDC_BUTTON_SET': 'IDR_320x240_BUTTON_SET', 'IDC_BUTTON_LOAD_EFFECT': 'IDR_STANDALONE_BUTTON_LOAD_EFFECT',
    'IDC_BUTTON_UPDATE': 'IDR_BUTTON_STANDALONE_UPDATE', 'IDC_BUTTON_MINIMUM': 'IDR_BUTTON_STANDALONE_MINIMUM',
    'IDC_BUTTON_CLOSE': 'IDR_BUTTON_STANDALONE_CLOSE', 'IDC_BUTTON_TAB_FILE_SHARE': 'IDR_2ROW_IM_BUTTON_TAB_FILE_SHARE',
    'IDC_BUTTON_STOP_CAPTURE': 'IDR_640x480_BUTTON_CAPTURE',
    'IDC_BUTTON_2_ROW_EMOTION': 'IDR_BUTTON_ROW_TOGGLE_640x480_EMOTION',
    'IDC_BUTTON_3_ROW_EMOTION': 'IDR_BUTTON_ROW_TOGGLE_640x480_EMOTION',
    'IDC_BUTTON_2_ROW_EFFECT': 'IDR_BUTTON_ROW_TOGGLE_640x480_EFFECT',
    'IDC_BUTTON_3_ROW_EFFECT': 'IDR_BUTTON_ROW_TOGGLE_640x480_EFFECT',
    'IDC_BUTTON_README': 'IDR_BUTTON_TUTORIAL_640X480', 'IDC_BUTTON_MAINFRAME_ABOUT': 'IDR_MAIN_ABOUT_DEFAULT',
}
MAIN_LABELS = {
    'IDC_BUTTON_CAPTURE': 'Record', 'IDC_BUTTON_STOP_CAPTURE': 'Stop', 'IDC_BUTTON_FREE_HAND_DRAW': 'Draw',
    'IDC_BUTTON_SET': 'Settings', 'IDC_BUTTON_LOAD_EFFECT': 'Load effect', 'IDC_BUTTON_YOUTUBE': 'Upload',
    'IDC_BUTTON_DELETE_FILE': 'Delete', 'IDC_BUTTON_CONVERT_FILE': 'Convert', 'IDC_BUTTON_CLEAR_EFFECT': '',
    'IDC_BUTTON_TAB_AVATAR': 'Avatar', 'IDC_BUTTON_TAB_FRAME': 'Frame', 'IDC_BUTTON_TAB_EFFECT': 'Effect',
    'IDC_BUTTON_TAB_DISTORTION': 'Distortion', 'IDC_BUTTON_TAB_FILE_SHARE': '', 'IDC_BUTTON_README': 'Read me',
    'IDC_BUTTON_SNAPSHOT_DROP_DOWN': '', 'IDC_BUTTON_CAPTURE_DROP_DOWN': '', 'IDC_BUTTON_FULLSCREEN': '',
    'IDC_BUTTON_TIMESTAMP': '', 'IDC_BUTTON_COUNT_DOWN': '', 'IDC_BUTTON_MINIMUM': '', 'IDC_BUTTON_CLOSE': '',
    'IDC_BUTTON_UPDATE': '', 'IDC_BUTTON_MAINFRAME_ABOUT': '', 'IDC_BUTTON_2_ROW_EMOTION': '',
    'IDC_BUTTON_3_ROW_EMOTION': '', 'IDC_BUTTON_2_ROW_EFFECT': '', 'IDC_BUTTON_3_ROW_EFFECT': '',
}
MAIN_ICONS = {
    'IDC_BUTTON_SNAPSHOT_DROP_DOWN': 'IDP_DROP_DOWN_ICON_SNAPSHOT', 'IDC_BUTTON_CAPTURE_DROP_DOWN': 'IDP_DROP_DOWN_ICON_CAPTURE',
    'IDC_BUTTON_FULLSCREEN': 'IDP_MAIN_ICON_FULLSCREEN', 'IDC_BUTTON_TIMESTAMP': 'IDP_MAIN_ICON_CLOCK',
    'IDC_BUTTON_COUNT_DOWN': 'IDP_MAIN_ICON_TIMER', 'IDC_BUTTON_MINIMUM': 'IDP_MAIN_ICON_MINIMUM',
    'IDC_BUTTON_CLOSE': 'IDP_MAIN_ICON_CLOSE', 'IDC_BUTTON_UPDATE': 'IDP_MAIN_ICON_UPDATE_ICON',
    'IDC_BUTTON_MAINFRAME_ABOUT': 'IDP_MAIN_ICON_ABOUT', 'IDC_BUTTON_2_ROW_EMOTION': 'IDP_MAIN_ICON_ROW',
    'IDC_BUTTON_3_ROW_EMOTION': 'IDP_MAIN_ICON_ROW', 'IDC_BUTTON_2_ROW_EFFECT': 'IDP_MAIN_ICON_ROW',
    'IDC_BUTTON_3_ROW_EFFECT': 'IDP_MAIN_ICON_ROW', 'IDC_BUTTON_SNAPSHOT': 'IDP_MAIN_ICON_SNAPSHOT',
    'IDC_BUTTON_CAPTURE': 'IDP_MAIN_ICON_CAPTURE', 'IDC_BUTTON_STOP_CAPTURE': 'IDP_MAIN_ICON_STOP',
    'IDC_BUTTON_SLIDESHOW_START': 'IDP_MAIN_ICON_SLIDESHOW_PLAY', 'IDC_BUTTON_SLIDESHOW_PAUSE': 'IDP_MAIN_ICON_PAUSE',
    'IDC_BUTTON_SLIDESHOW_STOP': 'IDP_MAIN_ICON_STOP', 'IDC_BUTTON_SHARE_PREVIOUS': 'IDP_MAIN_ICON_SHARE_PREVIOUS',
    'IDC_BUTTON_SHARE_NEXT': 'IDP_MAIN_ICON_SHARE_NEXT', 'IDC_BUTTON_SHARE_REMOVE': 'IDP_MAIN_ICON_DELETE',
    'IDC_BUTTON_SHARE_MODE_PICTURE': 'IDP_MAIN_ICON_MODE_PICTURE', 'IDC_BUTTON_SHARE_MODE_BOTH': 'IDP_MAIN_ICON_MODE_BOTH',
    'IDC_BUTTON_SHARE_MODE_CAMERA': 'IDP_MAIN_ICON_MODE_CAMERA',
}
MAIN_LABELS.update({c: '' for c, _ in SHARE_CONTROLS})


def view_places(mode):
    """The controls' places in a layout other than the default (640x480) one."""
    tabs = ['AVATAR', 'FRAME', 'EFFECT', 'DISTORTION', 'FILE_SHARE']
    out = []
    if mode <= 3:
        rows = '2ROW' if mode in (0, 2) else '3ROW'
        out += [('IDC_BUTTON_TAB_' + t, 'IDR_%s_IM_BUTTON_TAB_%s' % (rows, t)) for t in tabs]
        out += [('IDC_BUTTON_' + b, 'IDR_IM_BUTTON_' + b)
                for b in ('CLEAR_EFFECT', 'LOAD_EFFECT', 'SNAPSHOT', 'FREE_HAND_DRAW', 'SET')]
        out += [('IDC_SLIDER_SHARE', 'IDR_%s_IM_SLIDER_SHARE' % rows)]
        out += [('IDC_BUTTON_' + b, 'IDR_%s_IM_BUTTON_%s' % (rows, b.replace('_START', '').replace('_PAUSE', '')))
                for b in ('SLIDESHOW_START', 'SLIDESHOW_PAUSE', 'SLIDESHOW_STOP', 'SHARE_PREVIOUS', 'SHARE_NEXT',
                          'SHARE_REMOVE', 'SHARE_MODE_PICTURE', 'SHARE_MODE_BOTH', 'SHARE_MODE_CAMERA')]
        out += [('IDC_BUTTON_MAINFRAME_ABOUT', 'IDR_BUTTON_IM_ABOUT'), ('IDC_BUTTON_UPDATE', 'IDR_BUTTON_IM_UPDATE'),
                ('IDC_BUTTON_MINIMUM', 'IDR_BUTTON_IM_MINIMUM'), ('IDC_BUTTON_CLOSE', 'IDR_BUTTON_IM_CLOSE'),
                ('IDC_BUTTON_2_ROW_EMOTION', 'IDR_BUTTON_ROW_TOGGLE_IM'),
                ('IDC_BUTTON_3_ROW_EMOTION', 'IDR_BUTTON_ROW_TOGGLE_IM')]
    elif mode == 4:
        n = '320x240'
        out += [('IDC_BUTTON_TAB_' + t, 'IDR_%s_BUTTON_TAB_%s' % (n, t)) for t in tabs[:4]]
        for b in ('CLEAR_EFFECT', 'SNAPSHOT', 'SNAPSHOT_DROP_DOWN', 'CAPTURE', 'CAPTURE_DROP_DOWN', 'FREE_HAND_DRAW',
                  'YOUTUBE', 'MAIL', 'PRINT', 'DELETE_FILE', 'CONVERT_FILE', 'FULLSCREEN', 'TIMESTAMP', 'COUNT_DOWN'):
            out.append(('IDC_BUTTON_' + b, 'IDR_%s_BUTTON_%s' % (n, b)))
        out += [('IDC_BUTTON_STOP_CAPTURE', 'IDR_320x240_BUTTON_CAPTURE'),
                ('IDC_COMBOBOX_FILEBROWSER_CATEGORY', 'IDR_320x240_COMBOBOX_FILEBROWSER_CATEGORY'),
                ('IDC_BUTTON_2_ROW_EMOTION', 'IDR_BUTTON_ROW_TOGGLE_320x240_EMOTION'),
                ('IDC_BUTTON_3_ROW_EMOTION', 'IDR_BUTTON_ROW_TOGGLE_320x240_EMOTION'),
                ('IDC_BUTTON_2_ROW_EFFECT', 'IDR_BUTTON_ROW_TOGGLE_320x240_EFFECT'),
                ('IDC_BUTTON_3_ROW_EFFECT', 'IDR_BUTTON_ROW_TOGGLE_320x240_EFFECT'),
                ('IDC_BUTTON_README', 'IDR_BUTTON_TUTORIAL_320X240')]
    return out


def free_hand_places():
    """The drawing dialog: view 0 the standalone palette, view 1 the IM window
    with its 320 x 240 canvas; each view has its own tags."""
    p = {}
    for pre, top in (('', 46), ('IM_', 292)):
        p['IDR_%sBUTTON_PEN' % pre] = (20, top, 76, 30)
        p['IDR_%sBUTTON_STAMP' % pre] = (100, top, 76, 30)
        p['IDR_%sBUTTON_ERASER' % pre] = (180, top, 76, 30)
        p['IDR_%sBUTTON_CLEAR_ALL' % pre] = (260, top, 80, 30)
        for n in range(1, 8):
            p['IDR_%sFREE_HAND_DRAW_PEN%d' % (pre, n)] = (20 + (n - 1) * 34, top + 38, 30, 30)
        for n in range(1, 19):
            row, col = (n - 1) // 9, (n - 1) % 9
            p['IDR_%sFREE_HAND_DRAW_ERASER%d' % (pre, n)] = (20 + col * 34, top + 38 + row * 34, 30, 30)
    rooms = {'': (154, 100, 260, 70), 'IM_': (400, 80, 486, 64)}
    for pre, (y, h, y2, h2) in rooms.items():
        p['IDR_%sCOLOR_ROOM' % pre] = (20, y, 300, h)
        p['IDR_%sROOMSCROLLBAR_COLOR' % pre] = (328, y, 10, h)
        p['IDR_%sSTAMP_ROOM' % pre] = (20, y, 300, h)
        p['IDR_%sROOMSCROLLBAR_STAMP' % pre] = (328, y, 10, h)
        p['IDR_%sSTAMPCOLOR_ROOM' % pre] = (20, y2, 300, h2)
        p['IDR_%sROOMSCROLLBAR_STAMPCOLOR' % pre] = (328, y2, 10, h2)
    p['IDR_PREVIEW_WND'] = (20, 44, 320, 240)
    p['IDR_STANDALONE_FREE_HAND_DRAW_CAPTION'] = (14, 0, 280, 39)
    p['IDR_IM_FREE_HAND_DRAW_CAPTION'] = (14, 0, 280, 36)
    p['IDR_STANDALONE_BUTTON_CLOSE'] = (324, 8, 26, 24)
    p['IDR_IM_BUTTON_CLOSE'] = (324, 6, 26, 24)
    p['IDR_FREE_HAND_DRAW_STANDALONE_BACKGROUND'] = (0, 0, 360, 340)
    p['IDR_FREE_HAND_DRAW_IM_BACKGROUND'] = (0, 0, 360, 560)
    return p


# The item frames of the dialog's lists (size category, state pictures).
FREE_HAND_ITEM_FRAMES = {'IDP_ROOM_FHD_COLORBITMAP_': (40, 40), 'IDP_ROOM_IMFHD_COLORBITMAP_': (37, 34)}


def free_hand_item_frames():
    out = []
    for prefix in FREE_HAND_ITEM_FRAMES:
        for state in ('SELECT', 'NORMAL', 'HIGHLIGHT', 'SELECT_AND_SHINE'):
            out.append(prefix + state)
    return out


def make_free_hand_pictures(places, folders, mk):
    from skinpaint import Canvas
    for folder, s in folders:
        d = os.path.join(folder, 'FreeHandDrawDlg')
        os.makedirs(d, exist_ok=True)

        def save(c, name):
            c.save(os.path.join(d, name.lower() + '.png'))
        sizes = {'IDP_BACKGROUND_STANDALONE': places['IDR_FREE_HAND_DRAW_STANDALONE_BACKGROUND'],
                 'IDP_BACKGROUND_IM': places['IDR_FREE_HAND_DRAW_IM_BACKGROUND']}
        from skinpaint import window_picture
        for tag, (x, y, w, h) in sizes.items():
            img = window_picture(mk.S(w, s), mk.S(h, s), mk.S(36, s), mk.BG_TOP, mk.BG_BOTTOM, mk.rgb('#39404E'),
                                 mk.rgb('#2B303B'), mk.rgb('#4A5263'), mk.S(8, s))
            img.save(os.path.join(d, tag.lower() + '.png'))
        for pre in ('', 'IM_'):
            for tool, kind in (('PEN', 'pen'), ('STAMP', 'stamp'), ('ERASER', 'eraser')):
                x, y, w, h = places['IDR_%sBUTTON_%s' % (pre, tool)]
                save(mk.icon_button(w, h, kind, s), 'IDP_%sBUTTON_%s' % (pre, tool))
            x, y, w, h = places['IDR_%sBUTTON_CLEAR_ALL' % pre]
            save(mk.button_strip(w, h, s, accent=True), 'IDP_%sBUTTON_CLEAR_ALL' % pre)
            save(mk.button_strip(30, 30, s, radius=4), 'IDP_%sCOMMONBTN_BK' % pre)
            # Width icons: a dot of the width (pens 6..30, erasers 1..160 shown up to the button).
            for n, width in enumerate((6, 10, 14, 18, 22, 26, 30), 1):
                c = Canvas(mk.S(30, s), mk.S(30, s))
                c.circle(c.w / 2, c.h / 2, max(1.0, width * 0.42 * s), mk.WHITE)
                save(c, 'IDP_%sFREE_HAND_DRAW_PEN%d' % (pre, n))
            for n, width in enumerate((1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66, 78, 91, 105, 120, 136, 151, 160), 1):
                c = Canvas(mk.S(30, s), mk.S(30, s))
                r = (1.5 + 11.0 * (n - 1) / 17) * s
                c.ring(c.w / 2, c.h / 2, r, max(1.2, 1.4 * s), mk.WHITE)
                save(c, 'IDP_%sFREE_HAND_DRAW_ERASER%d' % (pre, n))
            for room in ('COLOR', 'STAMP', 'STAMPCOLOR'):
                tile = Canvas(mk.S(16, s), mk.S(16, s))
                tile.rect(0, 0, tile.w, tile.h, mk.rgb('#1E222A'))
                save(tile, 'IDP_%sROOM_%s_BK' % (pre, room))
                x, y, w, h = places['IDR_%sROOMSCROLLBAR_%s' % (pre, room)]
                W, H = mk.S(w, s), mk.S(h, s)
                track = Canvas(W, H)
                track.round_rect(0.5, 0.5, W - 1, H - 1, min(W, H) / 2 - 0.5, mk.rgb('#171A20'))
                save(track, 'IDP_%sROOMSCROLLBAR_%s_BK' % (pre, room))
                thumb = Canvas(W, mk.S(24, s))
                thumb.round_rect(1.5, 1.5, W - 3, thumb.h - 3, W / 2 - 1.5, mk.rgb('#7C8AA3'))
                save(thumb, 'IDP_%sROOMSCROLLBAR_%s_THUMB' % (pre, room))
        for prefix, (w, h) in FREE_HAND_ITEM_FRAMES.items():
            looks = {'SELECT': (mk.ACCENT, 2.0), 'NORMAL': (None, 0), 'HIGHLIGHT': (mk.rgb('#747881'), 1.5),
                     'SELECT_AND_SHINE': (mk.rgb('#6AA6F2'), 2.0)}
            for state, (col, width) in looks.items():
                c = Canvas(mk.S(w, s), mk.S(h, s))
                if col:
                    c.ring_rect(1, 1, c.w - 2, c.h - 2, mk.S(4, s), width * s, col)
                save(c, prefix + state)


def make_free_hand(window_skin, folders, mk):
    size, rects, pictures, controls = WINDOWS['FreeHandDrawDlg']
    places = free_hand_places()
    make_free_hand_pictures(places, folders, mk)
    ctrl = [
        {'name': 'IDC_BUTTON_PEN', 'type': 'button', 'rect': 'IDR_BUTTON_PEN', 'check': 1},
        {'name': 'IDC_BUTTON_STAMP', 'type': 'button', 'rect': 'IDR_BUTTON_STAMP', 'check': 1},
        {'name': 'IDC_BUTTON_ERASER', 'type': 'button', 'rect': 'IDR_BUTTON_ERASER', 'check': 1},
        {'name': 'IDC_BUTTON_CLEAR_ALL', 'type': 'button', 'rect': 'IDR_BUTTON_CLEAR_ALL', 'text': 'Clear all'},
        {'name': 'IDC_BUTTON_CLOSE_FREE_HAND_DRAW', 'type': 'button', 'rect': 'IDR_STANDALONE_BUTTON_CLOSE',
         'icon': 'IDP_MAIN_ICON_CLOSE'},
    ]
    ctrl += [{'name': 'IDC_BUTTON_PEN_%d' % n, 'type': 'button', 'rect': 'IDR_FREE_HAND_DRAW_PEN%d' % n, 'check': 1}
             for n in range(1, 8)]
    ctrl += [{'name': 'IDC_BUTTON_ERASER_%d' % n, 'type': 'button', 'rect': 'IDR_FREE_HAND_DRAW_ERASER%d' % n,
              'check': 1} for n in range(1, 19)]
    views = []
    for index, pre, bg in ((0, '', 'IDP_BACKGROUND_STANDALONE'), (1, 'IM_', 'IDP_BACKGROUND_IM')):
        rooms = [('IDP_%sROOM_COLOR_BK' % pre, 'IDR_%sCOLOR_ROOM' % pre),
                 ('IDP_%sROOM_STAMPCOLOR_BK' % pre, 'IDR_%sSTAMPCOLOR_ROOM' % pre)]
        views.append({'index': index, 'background': bg,
                      'images': [{'picture': pic, 'rect': r} for pic, r in rooms], 'places': []})
    pics = ['IDP_BACKGROUND_STANDALONE', 'IDP_BACKGROUND_IM']
    for pre in ('', 'IM_'):
        pics += ['IDP_%sBUTTON_%s' % (pre, b) for b in ('PEN', 'STAMP', 'ERASER', 'CLEAR_ALL')]
        pics += ['IDP_%sCOMMONBTN_BK' % pre]
        pics += ['IDP_%sFREE_HAND_DRAW_PEN%d' % (pre, n) for n in range(1, 8)]
        pics += ['IDP_%sFREE_HAND_DRAW_ERASER%d' % (pre, n) for n in range(1, 19)]
        for room in ('COLOR', 'STAMP', 'STAMPCOLOR'):
            pics += ['IDP_%sROOM_%s_BK' % (pre, room), 'IDP_%sROOMSCROLLBAR_%s_BK' % (pre, room),
                     'IDP_%sROOMSCROLLBAR_%s_THUMB' % (pre, room)]
    pics += free_hand_item_frames()
    states = lambda n: 4 if ('BUTTON_' in n or 'COMMONBTN' in n) else None  # noqa: E731
    extra = [mk.element('Picture', name=n, file='FreeHandDrawDlg\\%s.png' % n.lower(), states=states(n))
             for n in pics]
    extra.append(mk.element('Picture', name='IDP_MAIN_ICON_CLOSE', file='MainFrame\\idp_main_icon_close.png'))
    window_skin('FreeHandDrawDlg', size, places, [], ctrl, folders, extra=extra, views=views)


def make_caption_list(folders, mk):
    """The offers dialog's caption list: items of 440 x 64 with a 48 x 48 poster
    at (8, 8) and two caption lines beside it; its own slim scroll bar."""
    item_w, item_h = 440, 64
    pictures = {
        'IDC_BITMAP_BASE': lambda s: caption_item(mk, s, item_w, item_h, mk.rgb('#242932'), mk.rgb('#2E3440')),
        'IDC_BITMAP_SHINE': lambda s: caption_item(mk, s, item_w, item_h, mk.rgb('#2A303B'), mk.rgb('#353C4A')),
        'IDC_BITMAP_SELECT': lambda s: caption_item(mk, s, item_w, item_h, mk.rgb('#263A57'), mk.rgb('#2F4C73')),
        'IDP_ROOM_BK': lambda s: mk.panel(s, 64, 64),
        'CAPTION_LIST_SLIDER_USPIN': lambda s: mk.arrow_strip('up', s),
        'CAPTION_LIST_SLIDER_DSPIN': lambda s: mk.arrow_strip('down', s),
        'CAPTION_LIST_SLIDER_THUMB_V': lambda s: mk.scroll_thumb(s),
        'CAPTION_LIST_SLIDER_BK_V': lambda s: mk.scroll_track(s),
    }
    states = {'CAPTION_LIST_SLIDER_USPIN': 4, 'CAPTION_LIST_SLIDER_DSPIN': 4, 'CAPTION_LIST_SLIDER_THUMB_V': 3}
    slices = {'IDP_ROOM_BK': '8', 'CAPTION_LIST_SLIDER_THUMB_V': '5', 'CAPTION_LIST_SLIDER_BK_V': '5'}
    for folder, s in folders:
        sub = os.path.join(folder, 'CQCaptionListCtrl')
        os.makedirs(sub, exist_ok=True)
        for name, paint in pictures.items():
            paint(s).save(os.path.join(sub, name.lower() + '.png'))
    body = [mk.element('Picture', name=n, file='CQCaptionListCtrl\\%s.png' % n.lower(), states=states.get(n),
                       slice=slices.get(n)) for n in pictures]
    body += [mk.element('Rect', name='IDC_ICONVIEW_ICON', x=0, y=0, w=item_w, h=item_h),
             mk.element('Rect', name='IDC_ICONVIEW_POSTER', x=8, y=8, w=48, h=48),
             mk.element('Value', name='StaticTextColor', value='#ECF0F5'),
             '  <View index="0" background="IDP_ROOM_BK">', '  </View>']
    mk.write_xml(os.path.join(mk.SKIN, 'skin_CQCaptionListCtrl.xml'), 'Skin', {'width': 480, 'height': 300}, body,
                 'Skin of the window CQCaptionListCtrl')


def caption_item(mk, s, w, h, top, bottom):
    c = mk.Canvas(mk.S(w, s), mk.S(h, s))
    c.gradient(0, 0, c.w, c.h, top, bottom)
    c.rect(0, c.h - 1, c.w, 1, mk.rgb('#3A4150'))
    return c
