"""Test skins of the UI toolkit: a dialog with every kind of control, a sheet
with three pages."""
import os



def make_all(folders, test_skin):
    import sys
    mk = sys.modules['__main__']  # make-skin.py: its painters and writers
    element, write_xml, icon_button, S = mk.element, mk.write_xml, mk.icon_button, mk.S
    for folder, s in folders:
        res = os.path.basename(folder)
        out = os.path.join(test_skin, res, 'Test')
        os.makedirs(out, exist_ok=True)
        icon_button(40, 32, 'camera', s, accent=True).save(os.path.join(out, 'camera_button.png'))
        mk.icon('logo', 64, mk.WHITE, s).save(os.path.join(out, 'logo.png'))

    dialog = [
        element('Picture', name='IDP_TEST_CAMERA', file='Test\\camera_button.png', states=4),
        element('Picture', name='IDP_TEST_LOGO', file='Test\\logo.png'),
        element('Picture', name='IDP_TEST_MISSING', file='Test\\no_such_picture.png'),
        element('Rect', name='IDR_TEST_PANEL', x=8, y=34, w=384, h=222, anchor='stretch'),
        element('Rect', name='IDR_TEST_LOGO', x=20, y=46, w=64, h=64),
        element('Control', name='IDS_TEST_TITLE', type='static', x=12, y=6, w=280, h=20, text='Skin test dialog'),
        element('Control', name='IDC_TEST_BUTTON', type='button', x=100, y=48, w=100, h=28, text='Button'),
        element('Control', name='IDC_TEST_BUTTON_ICON', type='button', x=210, y=46, w=40, h=32,
                picture='IDP_TEST_CAMERA', tooltip='Take a picture'),
        element('Control', name='IDC_TEST_BUTTON_DISABLED', type='button', x=260, y=48, w=100, h=28,
                text='Disabled', enabled=0),
        element('Control', name='IDC_TEST_CHECK', type='check', x=100, y=86, w=120, h=20, text='Check box',
                checked=1),
        element('Control', name='IDC_TEST_RADIO1', type='radio', x=230, y=86, w=64, h=20, text='One', group='g',
                checked=1),
        element('Control', name='IDC_TEST_RADIO2', type='radio', x=296, y=86, w=64, h=20, text='Two', group='g'),
        element('Control', name='IDC_TEST_LINK', type='static', x=20, y=116, w=160, h=20, text='A link to click',
                hand=1, color='#6AA6F2'),
        element('Control', name='IDC_TEST_EDIT', type='edit', x=20, y=144, w=170, h=26, text='Editable text'),
        element('Control', name='IDC_TEST_COMBO', type='combo', x=200, y=144, w=160, h=26,
                items='First item|Second item|Third item'),
        element('Control', name='IDC_TEST_SLIDER', type='slider', x=20, y=184, w=230, h=20),
        element('Control', name='IDC_TEST_SELECT_SLIDER', type='selectslider', x=20, y=216, w=230, h=20),
        element('Control', name='IDC_TEST_SPIN', type='spintime', x=262, y=182, w=98, h=26),
        element('Control', name='IDC_TEST_SCROLL', type='scrollbar', x=372, y=44, w=10, h=200, orient='v',
                anchor='right vstretch'),
        element('Control', name='IDC_TEST_OK', type='button', x=200, y=264, w=88, h=28, text='OK',
                picture='IDP_DEFAULT_BUTTON_ACCENT', anchor='right bottom'),
        element('Control', name='IDC_TEST_CANCEL', type='button', x=296, y=264, w=88, h=28, text='Cancel',
                anchor='right bottom'),
        '  <View index="0" background="IDP_DEFAULT_BACKGROUND">',
        '  ' + element('Image', picture='IDP_DEFAULT_PANEL', rect='IDR_TEST_PANEL'),
        '  ' + element('Image', picture='IDP_TEST_LOGO', rect='IDR_TEST_LOGO'),
        '  </View>',
        '  <View index="1" background="IDP_DEFAULT_BACKGROUND" color="#202430">',
        '  ' + element('Place', name='IDC_TEST_BUTTON', x=100, y=120, w=100, h=28),
        '  </View>',
    ]
    write_xml(os.path.join(test_skin, 'skin_TestDialog.xml'), 'Skin', {'width': 400, 'height': 300}, dialog,
              'Test dialog with every kind of control')

    sheet = [
        element('Control', name='IDS_TEST_TITLE', type='static', x=12, y=6, w=280, h=20, text='Skin test sheet'),
        element('Control', name='IDC_TEST_TAB1', type='tab', x=24, y=34, w=110, h=26, text='General',
                picture='IDP_DEFAULT_TAB'),
        element('Control', name='IDC_TEST_TAB2', type='tab', x=138, y=34, w=110, h=26, text='Picture',
                picture='IDP_DEFAULT_TAB'),
        element('Control', name='IDC_TEST_TAB3', type='tab', x=252, y=34, w=110, h=26, text='Advanced',
                picture='IDP_DEFAULT_TAB'),
        element('Control', name='IDC_TEST_BACK', type='button', x=208, y=322, w=80, h=28, text='Back',
                anchor='right bottom'),
        element('Control', name='IDC_TEST_NEXT', type='button', x=296, y=322, w=80, h=28, text='Next',
                anchor='right bottom'),
        element('Control', name='IDC_TEST_OK', type='button', x=384, y=322, w=80, h=28, text='OK',
                picture='IDP_DEFAULT_BUTTON_ACCENT', anchor='right bottom'),
        '  <View index="0" background="IDP_DEFAULT_BACKGROUND">',
        '  </View>',
    ]
    write_xml(os.path.join(test_skin, 'skin_TestSheet.xml'), 'Skin', {'width': 480, 'height': 360}, sheet,
              'Test sheet with three tabs')
    pages = {
        'TestPage1': (432, 250, [
            element('Control', name='IDS_TEST_PAGE_TEXT', type='static', x=12, y=12, w=300, h=20,
                    text='First page: name and options'),
            element('Control', name='IDC_TEST_EDIT', type='edit', x=12, y=42, w=220, h=26, text='Name'),
            element('Control', name='IDC_TEST_CHECK', type='check', x=12, y=80, w=200, h=20, text='Remember it'),
        ]),
        'TestPage2': (432, 250, [
            element('Control', name='IDS_TEST_PAGE_TEXT', type='static', x=12, y=12, w=300, h=20,
                    text='Second page: picture'),
            element('Control', name='IDC_TEST_SLIDER', type='slider', x=12, y=48, w=260, h=20),
            element('Control', name='IDC_TEST_COMBO', type='combo', x=12, y=84, w=200, h=26,
                    items='Small|Medium|Large'),
        ]),
        'TestPage3': (440, 262, [
            element('Control', name='IDS_TEST_PAGE_TEXT', type='static', x=12, y=12, w=300, h=20,
                    text='Third page: the largest'),
            element('Control', name='IDC_TEST_SPIN', type='spintime', x=12, y=48, w=110, h=26),
        ]),
    }
    for name, (w, h, body) in pages.items():
        body = body + [
            element('Rect', name='IDR_TEST_PAGE_PANEL', x=0, y=0, w=w, h=h, anchor='stretch'),
            '  <View index="0" color="#262B34">',
            '  ' + element('Image', picture='IDP_DEFAULT_PANEL', rect='IDR_TEST_PAGE_PANEL'),
            '  </View>',
        ]
        write_xml(os.path.join(test_skin, 'skin_%s.xml' % name), 'Skin', {'width': w, 'height': h}, body,
                  'Test page %s' % name)
