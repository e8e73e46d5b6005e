"""The About box, the add-on offers dialog and the upload wizard: their
controls by the ids the program uses, placed by hand."""
import os

# name: id (the numbers the dialogs' code asks for)
KNOWN_IDS = {
    'IDS_ABOUT_PRODUCT': 216, 'IDS_ABOUT_LINE1': 208, 'IDS_ABOUT_LINE2': 209, 'IDS_ABOUT_LINE3': 210,
    'IDS_ABOUT_LINE4': 212, 'IDS_ABOUT_VERSION': 231, 'IDS_ABOUT_SR': 232, 'IDC_ABOUT_OFFERS': 217,
    'IDC_ABOUT_CLOSE': 218, 'IDS_UPGRADE_TITLE': 237,
    'IDC_YOUTUBE_NEXT': 450, 'IDC_YOUTUBE_CANCEL': 451, 'IDC_YOUTUBE_BACK': 452,
    'IDS_YOUTUBE_STEP1_TITLE': 416, 'IDS_YOUTUBE_STEP1_USER': 419, 'IDS_YOUTUBE_STEP1_PASSWORD': 420,
    'IDS_YOUTUBE_STEP1_NOTE1': 1330, 'IDS_YOUTUBE_STEP1_NOTE2': 1331, 'IDS_YOUTUBE_STEP1_FORGOT_USER': 1332,
    'IDS_YOUTUBE_STEP1_FORGOT_PASSWORD': 1333, 'IDC_YOUTUBE_STEP1_USER_EDIT': 1334,
    'IDC_YOUTUBE_STEP1_PASSWORD_EDIT': 1335, 'IDC_YOUTUBE_STEP1_REMEMBER': 1336, 'IDS_YOUTUBE_STEP1_REMEMBER': 1337,
    'IDS_YOUTUBE_STEP1_HELP': 415, 'IDC_YOUTUBE_STEP1_SIGN_IN': 421, 'IDC_YOUTUBE_STEP1_SIGN_UP': 422,
    'IDS_YOUTUBE_STEP2_LABEL_TITLE': 430, 'IDS_YOUTUBE_STEP2_LABEL_DESCRIPTION': 431, 'IDS_YOUTUBE_STEP2_TAG': 432,
    'IDS_YOUTUBE_STEP2_TITLE': 433, 'IDS_YOUTUBE_STEP2_LABEL_CATEGORY': 436, 'IDS_YOUTUBE_STEP2_LABEL_PRIVACY': 437,
    'IDS_YOUTUBE_STEP2_NOTE1': 438, 'IDS_YOUTUBE_STEP2_NOTE2': 439, 'IDC_YOUTUBE_STEP2_PUBLIC': 458,
    'IDC_YOUTUBE_STEP2_PRIVATE': 459, 'IDC_YOUTUBE_STEP2_TITLE_EDIT': 460, 'IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT': 461,
    'IDC_YOUTUBE_STEP2_TAGS_EDIT': 462, 'IDC_YOUTUBE_STEP2_CATEGORY_COMBO': 1338,
    'IDS_YOUTUBE_STEP3_RIGHTS_LINK': 440, 'IDS_YOUTUBE_STEP3_TEXT': 442, 'IDS_YOUTUBE_STEP3_TITLE': 443,
    'IDS_YOUTUBE_STEP3_AGREE_NOTE': 445, 'IDS_YOUTUBE_STEP3_TERMS_LINK': 449, 'IDC_YOUTUBE_STEP3_AGREE': 487,
    'IDS_YOUTUBE_STEP4_TITLE': 600, 'IDS_YOUTUBE_STEP4_HIDDEN1': 601, 'IDS_YOUTUBE_STEP4_HIDDEN2': 602,
    'IDS_YOUTUBE_STEP4_HIDDEN3': 605, 'IDS_YOUTUBE_STEP4_HIDDEN4': 606, 'IDS_YOUTUBE_STEP4_PERCENT': 607,
    'IDS_YOUTUBE_STEP4_DONE_MARK': 608, 'IDS_YOUTUBE_STEP4_UPLOADING': 609, 'IDS_YOUTUBE_STEP4_HIDDEN5': 610,
    'IDS_YOUTUBE_STEP4_HIDDEN6': 611, 'IDS_YOUTUBE_STEP4_RESULT': 447, 'IDS_YOUTUBE_STEP4_RESULT_LINK': 448,
    'IDC_YOUTUBE_STEP4_PROGRESS': 494,
}


def c(name, type_, x, y, w, h, **more):
    d = {'name': name, 'type': type_, 'x': x, 'y': y, 'w': w, 'h': h}
    d.update(more)
    return d


def st(name, x, y, w, h, text='', **more):
    return c(name, 'static', x, y, w, h, text=text, **more)


BUTTONS = [c('IDC_YOUTUBE_BACK', 'button', 196, 376, 96, 28, text='#411'),
           c('IDC_YOUTUBE_NEXT', 'button', 300, 376, 96, 28, text='#414'),
           c('IDC_YOUTUBE_CANCEL', 'button', 404, 376, 96, 28, text='#151')]

WINDOWS = {
    # name: (size, rects, controls)
    'AboutDlg': ((420, 320),
                 {'IDR_PROMOTE_BANNER': (16, 40, 388, 56), 'IDR_PROMOTE_RUN_TEXT': (16, 104, 388, 40),
                  'IDR_PROMOTE_RUN_TEXT_BG': (16, 104, 388, 40)},
                 [st('IDS_ABOUT_PRODUCT', 16, 10, 300, 22, '#160'),
                  st('IDS_ABOUT_LINE1', 16, 152, 388, 18, '#208'),
                  st('IDS_ABOUT_LINE2', 16, 172, 388, 18, '#209'),
                  st('IDS_ABOUT_LINE3', 16, 192, 388, 18, '#210'),
                  st('IDS_ABOUT_LINE4', 16, 212, 388, 18, '#212'),
                  st('IDS_ABOUT_VERSION', 16, 236, 388, 18),
                  st('IDS_ABOUT_SR', 16, 254, 388, 18),
                  c('IDC_ABOUT_OFFERS', 'button', 200, 280, 96, 28, text='#238'),
                  c('IDC_ABOUT_CLOSE', 'button', 308, 280, 96, 28, text='#134')]),
    'UpgradeDlg': ((560, 420),
                   {'LISTCTRL': (16, 76, 528, 288), 'IDC_UPGRADEDLG_RECT_ACTIVATE': (340, 376, 96, 28),
                    'IDC_UPGRADEDLG_RECT_CANCEL': (448, 376, 96, 28)},
                   [st('IDS_UPGRADE_TITLE', 16, 10, 400, 22, '#238'),
                    c('IDC_UPGRADE_TAB1', 'tab', 16, 40, 104, 28, text='#222'),
                    c('IDC_UPGRADE_TAB2', 'tab', 124, 40, 104, 28, text='#223'),
                    c('IDC_UPGRADE_TAB3', 'tab', 232, 40, 104, 28, text='#224'),
                    c('IDC_UPGRADE_ACTIVATE', 'button', 340, 376, 96, 28, text='#219'),
                    c('IDC_UPGRADE_CANCEL', 'button', 448, 376, 96, 28, text='#134')]),
    'YouTubeDlg': ((520, 420), {}, BUTTONS),
    'YouTubeStep1': ((472, 300), {},
                     [st('IDS_YOUTUBE_STEP1_TITLE', 16, 8, 440, 22, '#416'),
                      st('IDS_YOUTUBE_STEP1_NOTE1', 16, 34, 440, 18, '#1330'),
                      st('IDS_YOUTUBE_STEP1_USER', 16, 64, 120, 24, '#419'),
                      c('IDC_YOUTUBE_STEP1_USER_EDIT', 'edit', 140, 64, 220, 24),
                      st('IDS_YOUTUBE_STEP1_FORGOT_USER', 368, 66, 100, 18, '#1332', hand='1'),
                      st('IDS_YOUTUBE_STEP1_PASSWORD', 16, 96, 120, 24, '#420'),
                      c('IDC_YOUTUBE_STEP1_PASSWORD_EDIT', 'edit', 140, 96, 220, 24),
                      st('IDS_YOUTUBE_STEP1_FORGOT_PASSWORD', 368, 98, 100, 18, '#1333', hand='1'),
                      c('IDC_YOUTUBE_STEP1_REMEMBER', 'check', 140, 128, 24, 24, text=''),
                      st('IDS_YOUTUBE_STEP1_REMEMBER', 168, 128, 200, 24, '#1337'),
                      c('IDC_YOUTUBE_STEP1_SIGN_IN', 'button', 140, 164, 104, 28, text='#423'),
                      c('IDC_YOUTUBE_STEP1_SIGN_UP', 'button', 252, 164, 104, 28, text='#422'),
                      st('IDS_YOUTUBE_STEP1_NOTE2', 16, 210, 440, 18, '#1331'),
                      st('IDS_YOUTUBE_STEP1_HELP', 16, 236, 200, 18, '#415', hand='1')]),
    'YouTubeStep2': ((472, 300), {'IDR_YOUTUBE_STEP2_TAG_2ROW': (16, 156, 116, 40)},
                     [st('IDS_YOUTUBE_STEP2_TITLE', 16, 8, 440, 22, '#433'),
                      st('IDS_YOUTUBE_STEP2_LABEL_TITLE', 16, 40, 116, 24, '#430'),
                      c('IDC_YOUTUBE_STEP2_TITLE_EDIT', 'edit', 136, 40, 320, 24),
                      st('IDS_YOUTUBE_STEP2_LABEL_DESCRIPTION', 16, 72, 116, 24, '#431'),
                      c('IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT', 'edit', 136, 72, 320, 76),
                      st('IDS_YOUTUBE_STEP2_TAG', 16, 156, 116, 24, '#432'),
                      c('IDC_YOUTUBE_STEP2_TAGS_EDIT', 'edit', 136, 156, 320, 24),
                      st('IDS_YOUTUBE_STEP2_LABEL_CATEGORY', 16, 188, 116, 24, '#436'),
                      c('IDC_YOUTUBE_STEP2_CATEGORY_COMBO', 'combo', 136, 188, 200, 24),
                      st('IDS_YOUTUBE_STEP2_LABEL_PRIVACY', 16, 220, 116, 24, '#437'),
                      c('IDC_YOUTUBE_STEP2_PUBLIC', 'radio', 136, 220, 100, 24, text='#457', group='privacy'),
                      c('IDC_YOUTUBE_STEP2_PRIVATE', 'radio', 240, 220, 100, 24, text='#456', group='privacy'),
                      st('IDS_YOUTUBE_STEP2_NOTE1', 16, 252, 440, 18, '#438'),
                      st('IDS_YOUTUBE_STEP2_NOTE2', 16, 272, 440, 18, '#439')]),
    'YouTubeStep3': ((472, 300), {},
                     [st('IDS_YOUTUBE_STEP3_TITLE', 16, 8, 440, 22, '#443'),
                      st('IDS_YOUTUBE_STEP3_TEXT', 16, 36, 440, 150, '#442', multiline='1'),
                      st('IDS_YOUTUBE_STEP3_RIGHTS_LINK', 16, 192, 300, 18, '#440', hand='1'),
                      st('IDS_YOUTUBE_STEP3_TERMS_LINK', 16, 212, 300, 18, '#449', hand='1'),
                      c('IDC_YOUTUBE_STEP3_AGREE', 'check', 16, 244, 24, 24, text=''),
                      st('IDS_YOUTUBE_STEP3_AGREE_NOTE', 44, 244, 400, 24, '#445')]),
    'YouTubeStep4': ((472, 300), {},
                     [st('IDS_YOUTUBE_STEP4_TITLE', 16, 8, 440, 22, '#600'),
                      st('IDS_YOUTUBE_STEP4_UPLOADING', 16, 48, 300, 20, '#609'),
                      st('IDS_YOUTUBE_STEP4_PERCENT', 396, 80, 60, 20, align='right'),
                      c('IDC_YOUTUBE_STEP4_PROGRESS', 'selectslider', 16, 80, 372, 20),
                      st('IDS_YOUTUBE_STEP4_DONE_MARK', 16, 112, 60, 20, '#608'),
                      st('IDS_YOUTUBE_STEP4_RESULT', 16, 140, 440, 20),
                      st('IDS_YOUTUBE_STEP4_RESULT_LINK', 16, 164, 440, 20, '#448')] +
                     [st('IDS_YOUTUBE_STEP4_HIDDEN%d' % i, 16, 200 + i * 2, 10, 2, visible='0') for i in range(1, 7)]),
}


def make_all(window_skin, folders, mk):
    for name, (size, rects, controls) in WINDOWS.items():
        pictures, extra = [], []
        images = [{'picture': 'IDP_DEFAULT_PANEL', 'rect': r} for r in rects if r.startswith('IDR_PROMOTE')]
        if name == 'AboutDlg':
            pictures = ['IDP_PROMOTE_RUN_TEXT_BG']
        if name == 'UpgradeDlg':
            # The poster of an offer without a picture of its own.
            for folder, s in folders:
                sub = os.path.join(folder, name)
                os.makedirs(sub, exist_ok=True)
                mk.icon('star', 48, mk.WHITE, s).save(os.path.join(sub, 'idc_iconview_poster.png'))
            extra = [mk.element('Picture', name='IDC_ICONVIEW_POSTER', file='UpgradeDlg\\idc_iconview_poster.png')]
        window_skin(name, size, dict(rects), pictures, [dict(x) for x in controls], folders, extra=extra,
                    views=[{'index': 0, 'background': 'IDP_DEFAULT_BACKGROUND', 'images': images}])


def control_names():
    return [x['name'] for _, (_, _, controls) in WINDOWS.items() for x in controls]
