"""The settings sheet and its four pages: hand-placed controls with the ids the pages'
code uses, and the corner pictures of the time-stamp page."""
import os

SHEET = 'SettingDlg'
PAGE_SIZE = (472, 300)

# name: id
SETTINGS_IDS = {
    'IDS_SETTING_TITLE': 2100,
    'IDC_SETTING_OK': 172, 'IDC_SETTING_CANCEL': 173,
    'IDC_SETTING_TAB_CAPTURE': 729, 'IDC_SETTING_TAB_ENHANCE': 730, 'IDC_SETTING_TAB_DOCUMENT': 852,
    'IDC_SETTING_TAB_TIMEINFO': 871,
    # capture page
    'IDS_SETTING_HEADING': 700, 'IDS_SETTING_CAMERA': 701, 'IDC_SETTING_DEVICE_COMBO': 702,
    'IDS_SETTING_FOLDER': 703, 'IDC_SETTING_FOLDER_EDIT': 704, 'IDC_SETTING_BROWSE': 705,
    'IDC_SETTING_LOAD_AFTER_LAUNCH': 709, 'IDS_SETTING_PICTURE': 710, 'IDS_SETTING_QUALITY': 711,
    'IDC_SETTING_QUALITY_COMBO': 712, 'IDS_SETTING_SIZE': 713, 'IDC_SETTING_RESOLUTION_COMBO': 714,
    'IDS_SETTING_BURST': 715, 'IDS_SETTING_BURST_RANGE': 716, 'IDC_SETTING_BURST_EDIT': 717,
    'IDS_SETTING_INTERVAL': 718, 'IDC_SETTING_SHUTTER_COMBO': 719, 'IDS_SETTING_SOUND': 720,
    'IDC_SETTING_WITH_AUDIO': 721, 'IDS_SETTING_MICROPHONE': 722, 'IDC_SETTING_AUDIO_COMBO': 723,
    'IDS_SETTING_LOAD_AFTER_LAUNCH': 724, 'IDS_SETTING_CAPTURE_NOTE': 725,
    'IDC_SETTING_BURST_DOWN': 940, 'IDC_SETTING_BURST_UP': 941,
    # enhance page
    'IDC_SETTING_PROPERTY_BUTTON': 735, 'IDS_SETTING_MIRROR': 1301,
    # document page
    'IDS_SETTING_STATIC_DURATION': 853, 'IDS_SETTING_DURATION_OF_PPT': 854, 'IDC_SETTING_EDIT_DURATION_OF_PPT': 855,
    'IDS_SETTING_UINT_SEC1': 856, 'IDS_SETTING_DURATION_OF_IMAGE': 857, 'IDC_SETTING_EDIT_DURATION_OF_IMAGE': 858,
    'IDS_SETTING_UINT_SEC2': 859, 'IDC_SETTING_PPT_DOWN': 936, 'IDC_SETTING_PPT_UP': 937,
    'IDC_SETTING_IMAGE_DOWN': 938, 'IDC_SETTING_IMAGE_UP': 939,
    # time-stamp page
    'IDS_SETTING_STAMP_HEADING': 872, 'IDS_SETTING_STAMP_FORMAT': 873, 'IDS_SETTING_STAMP_FONT': 874,
    'IDS_SETTING_STAMP_SIZE': 875, 'IDS_SETTING_STAMP_CORNER': 876, 'IDC_SETTING_STAMP_FONT_COMBO': 877,
    'IDC_SETTING_STAMP_SIZE_COMBO': 878, 'IDC_SETTING_STAMP_COLOR_COMBO': 879,
    'IDC_SETTING_STAMP_CORNER_COMBO': 880, 'IDC_SETTING_STAMP_FORMAT_COMBO': 885,
    'IDS_SETTING_STAMP_PREVIEW': 886, 'IDS_SETTING_STAMP_CORNER_PICTURE': 887,
}


def C(name, type_, x, y, w, h, **more):
    d = {'name': name, 'type': type_, 'x': x, 'y': y, 'w': w, 'h': h}
    d.update(more)
    return d


def label(name, x, y, w, text_id, h=22):
    return C(name, 'static', x, y, w, h, text='#%d' % text_id)


CAPTURE = [
    label('IDS_SETTING_HEADING', 12, 8, 214, 700),
    label('IDS_SETTING_CAMERA', 12, 34, 70, 701),
    C('IDC_SETTING_DEVICE_COMBO', 'combo', 86, 32, 140, 26),
    label('IDS_SETTING_FOLDER', 12, 66, 70, 703),
    C('IDC_SETTING_FOLDER_EDIT', 'edit', 86, 64, 108, 26),
    C('IDC_SETTING_BROWSE', 'button', 198, 64, 28, 26, text='...'),
    label('IDS_SETTING_SOUND', 12, 104, 214, 720),
    C('IDC_SETTING_WITH_AUDIO', 'check', 12, 132, 214, 22, text='#721'),
    label('IDS_SETTING_MICROPHONE', 12, 164, 70, 722),
    C('IDC_SETTING_AUDIO_COMBO', 'combo', 86, 162, 140, 26),
    C('IDC_SETTING_LOAD_AFTER_LAUNCH', 'check', 12, 200, 24, 22),
    label('IDS_SETTING_LOAD_AFTER_LAUNCH', 40, 200, 186, 724),
    label('IDS_SETTING_PICTURE', 244, 8, 216, 710),
    label('IDS_SETTING_QUALITY', 244, 34, 70, 711),
    C('IDC_SETTING_QUALITY_COMBO', 'combo', 318, 32, 142, 26),
    label('IDS_SETTING_SIZE', 244, 66, 70, 713),
    C('IDC_SETTING_RESOLUTION_COMBO', 'combo', 318, 64, 142, 26),
    label('IDS_SETTING_BURST', 244, 104, 216, 715),
    C('IDS_SETTING_BURST_RANGE', 'static', 244, 132, 216, 22),
    C('IDC_SETTING_BURST_DOWN', 'button', 318, 162, 26, 26, text='-'),
    C('IDC_SETTING_BURST_EDIT', 'edit', 348, 162, 44, 26),
    C('IDC_SETTING_BURST_UP', 'button', 396, 162, 26, 26, text='+'),
    label('IDS_SETTING_INTERVAL', 244, 198, 70, 718),
    C('IDC_SETTING_SHUTTER_COMBO', 'combo', 318, 196, 142, 26),
    label('IDS_SETTING_CAPTURE_NOTE', 12, 256, 448, 725, h=28),
]

ENHANCE = [
    label('IDS_SETTING_HEADING', 12, 8, 448, 700),
    label('IDC_SETTING_BRIGHTNESS_LABEL', 12, 44, 110, 734),
    C('IDC_SETTING_BRIGHTNESS_SLIDER', 'slider', 128, 44, 332, 22),
    label('IDC_SETTING_CONTRAST_LABEL', 12, 84, 110, 732),
    C('IDC_SETTING_CONTRAST_SLIDER', 'slider', 128, 84, 332, 22),
    C('IDC_SETTING_MIRROR', 'check', 12, 128, 24, 24),
    label('IDS_SETTING_MIRROR', 40, 128, 260, 1301, h=24),
    C('IDC_SETTING_PROPERTY_BUTTON', 'button', 300, 176, 160, 28),
]

DOCUMENT = [
    C('IDS_SETTING_STATIC_DURATION', 'static', 12, 8, 448, 22, text='#853'),
    C('IDS_SETTING_DURATION_OF_PPT', 'static', 12, 48, 262, 26),
    C('IDC_SETTING_PPT_DOWN', 'button', 280, 48, 26, 26, text='-'),
    C('IDC_SETTING_EDIT_DURATION_OF_PPT', 'edit', 310, 48, 44, 26),
    C('IDC_SETTING_PPT_UP', 'button', 358, 48, 26, 26, text='+'),
    C('IDS_SETTING_UINT_SEC1', 'static', 390, 48, 70, 26, text='#856'),
    C('IDS_SETTING_DURATION_OF_IMAGE', 'static', 12, 88, 262, 26),
    C('IDC_SETTING_IMAGE_DOWN', 'button', 280, 88, 26, 26, text='-'),
    C('IDC_SETTING_EDIT_DURATION_OF_IMAGE', 'edit', 310, 88, 44, 26),
    C('IDC_SETTING_IMAGE_UP', 'button', 358, 88, 26, 26, text='+'),
    C('IDS_SETTING_UINT_SEC2', 'static', 390, 88, 70, 26, text='#856'),
]

TIMEINFO = [
    label('IDS_SETTING_STAMP_HEADING', 12, 8, 448, 872),
    label('IDS_SETTING_STAMP_FORMAT', 12, 40, 80, 873),
    C('IDC_SETTING_STAMP_FORMAT_COMBO', 'combo', 96, 38, 212, 26),
    label('IDS_SETTING_STAMP_FONT', 12, 74, 80, 874),
    C('IDC_SETTING_STAMP_FONT_COMBO', 'combo', 96, 72, 212, 26),
    label('IDS_SETTING_STAMP_SIZE', 12, 108, 80, 875),
    C('IDC_SETTING_STAMP_SIZE_COMBO', 'combo', 96, 106, 80, 26),
    C('IDC_SETTING_STAMP_COLOR_COMBO', 'combo', 182, 106, 126, 26),
    label('IDS_SETTING_STAMP_CORNER', 12, 142, 80, 876),
    C('IDC_SETTING_STAMP_CORNER_COMBO', 'combo', 96, 140, 212, 26),
    C('IDS_SETTING_STAMP_PREVIEW', 'static', 12, 190, 448, 48, picture='IDP_SETTING_STAMP_PREVIEW_BG'),
    C('IDS_SETTING_STAMP_CORNER_PICTURE', 'static', 324, 38, 136, 102),
]

CORNERS = {'IDP_PLACEMENT_LEFT_TOP': (0, 0), 'IDP_PLACEMENT_RIGHT_TOP': (1, 0),
           'IDP_PLACEMENT_LEFT_BOTTOM': (0, 1), 'IDP_PLACEMENT_RIGHT_BOTTOM': (1, 1)}


def corner_picture(mk, s, corner):
    w, h = mk.S(136, s), mk.S(102, s)
    c = mk.Canvas(w, h)
    c.round_rect(0.5, 0.5, w - 1, h - 1, mk.S(6, s), mk.LINE)
    c.round_rect(mk.S(3, s), mk.S(3, s), w - 2 * mk.S(3, s), h - 2 * mk.S(3, s), mk.S(4, s), mk.PANEL)
    mw, mh = mk.S(48, s), mk.S(14, s)
    m = mk.S(10, s)
    x = m if corner[0] == 0 else w - m - mw
    y = m if corner[1] == 0 else h - m - mh
    c.round_rect(x, y, mw, mh, mk.S(3, s), mk.ACCENT)
    return c


def make_settings(window_skin, folders, mk):
    tabs = [('IDC_SETTING_TAB_CAPTURE', 729), ('IDC_SETTING_TAB_ENHANCE', 730),
            ('IDC_SETTING_TAB_DOCUMENT', 852), ('IDC_SETTING_TAB_TIMEINFO', 871)]
    sheet = [C('IDS_SETTING_TITLE', 'static', 12, 8, 300, 22, text='#152')]
    for i, (name, text) in enumerate(tabs):
        sheet.append(C(name, 'tab', 24 + i * 112, 20, 108, 26, text='#%d' % text, picture='IDP_DEFAULT_TAB'))
    sheet[0]['y'] = 0
    sheet[0]['h'] = 18
    sheet.append(C('IDC_SETTING_CANCEL', 'button', 412, 372, 84, 28, text='#151'))
    sheet.append(C('IDC_SETTING_OK', 'button', 320, 372, 84, 28, text='#150', picture='IDP_DEFAULT_BUTTON_ACCENT'))
    window_skin(SHEET, (520, 420), {}, [], sheet, folders)

    panel = {'IDR_SETTING_PAGE_PANEL': (0, 0, PAGE_SIZE[0], PAGE_SIZE[1], 'stretch')}
    views = lambda: [{'index': 0, 'color': '#262B34',  # noqa: E731
                      'images': [{'picture': 'IDP_DEFAULT_PANEL', 'rect': 'IDR_SETTING_PAGE_PANEL'}]}]
    window_skin('SettingPageCapture', PAGE_SIZE, dict(panel), [], CAPTURE, folders, views=views())
    window_skin('SettingPageEnhance', PAGE_SIZE, dict(panel), [], ENHANCE, folders, views=views())
    doc_rects = dict(panel)
    doc_rects['IDR_SETING_TEXT_DURATION'] = (12, 8, 448, 22)
    window_skin('SettingPageDocument', PAGE_SIZE, doc_rects, [], DOCUMENT, folders, views=views())

    extra = []
    for folder, s in folders:
        for name, corner in CORNERS.items():
            path = os.path.join(folder, 'SettingPageTimeInfo', name.lower() + '.png')
            os.makedirs(os.path.dirname(path), exist_ok=True)
            corner_picture(mk, s, corner).save(path)
        bg = os.path.join(folder, 'SettingPageTimeInfo', 'idp_setting_stamp_preview_bg.png')
        mk.panel(s, 64, 48).save(bg)
    for name in sorted(CORNERS):
        extra.append(mk.element('Picture', name=name, file='SettingPageTimeInfo\\%s.png' % name.lower()))
    extra.append(mk.element('Picture', name='IDP_SETTING_STAMP_PREVIEW_BG',
                            file='SettingPageTimeInfo\\idp_setting_stamp_preview_bg.png', slice='8'))
    window_skin('SettingPageTimeInfo', PAGE_SIZE, dict(panel), [], TIMEINFO, folders, extra=extra, views=views())
