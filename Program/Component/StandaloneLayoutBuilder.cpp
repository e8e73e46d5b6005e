/*
 * Arranges the main frame for standalone use in two sizes, 320x240 and 640x480. The shared builder
 * forms skin tags from the size string in m_strNNN and uses them to move buttons and swap their
 * pictures, while the two subclasses supply the list rooms, the window region and their own
 * variations. Results go into the frame: its rooms, its list views, its controls and its mode
 * instance. PlaceControls reads the mode instance that InitMode creates, but copes without one.
 */
#include "Program/Component/StandaloneLayoutBuilder.h"

#include "Program/Common/Preference.h"
#include "Program/Component/ListViewOps.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/StandaloneMode.h"

namespace
{
// The flag's value, its catalogue default when it is not stored (the read's answer only says
// which of the two it was).
BOOL Pref(LPCWSTR name)
{
    // The answer of the read is ignored on purpose of this helper's contract: callers get the
    // value in v either way.
    BOOL v = FALSE;
    GetPrefFlag(&v, name);
    return v;
}

// These four lists occupy the same room, the effect room, so the setup loops give them the same
// rectangle.
const int kEffectLists[] = {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION};
} // namespace

// With a size of 320x240, an empty prefix and the suffix _BUTTON_PRINT, the result is
// IDR_320x240_BUTTON_PRINT.
CString CStandaloneLayoutBuilder::__Tag(LPCWSTR prefix, LPCWSTR suffix) const
{
    CString s;
    s.Format(L"IDR_%s%s%s", prefix, m_strNNN.GetString(), suffix);
    return s;
}

BOOL CStandaloneLayoutBuilder::InitMode(LPCWSTR)
{
    CMainFrame* f = m_pFrame;
    // The instance is made once and then kept, so switching layouts does not lose its state. The
    // argument is not used.
    if (!f->m_pStandAloneModeInstance)
        f->m_pStandAloneModeInstance =
            new CStandalone_Mode(f, f->m_pFxRecWrapper, m_pLayout, f->m_pAppLayout, f->m_pSettingSheet, 4);
    return TRUE;
}

void CStandaloneLayoutBuilder::SetFilterMode()
{
    ICameraPropertyFacade* p = m_pFrame->m_pFxRecWrapper ? m_pFrame->m_pFxRecWrapper->GetCameraProperty() : NULL;
    if (p)
        p->SetIMMode(FALSE);
    // The preview is placed for the frame's current mode; without a mode instance there is nothing
    // to place.
    if (m_pFrame->m_pStandAloneModeInstance)
        m_pFrame->m_pStandAloneModeInstance->PlacePreviewWindow(m_pFrame->m_eCurMode);
}

void CStandaloneLayout320x240::ApplyWindowRegion() { m_pFrame->SetRegion320x240(TRUE); }
void CStandaloneLayout640x480::ApplyWindowRegion() { m_pFrame->SetRegion640x480(TRUE); }

int CStandaloneLayout640x480::GetLayoutKind() const
{
    // The same flag chooses the file browser's room, bar and category tags in SetupLists and
    // PlaceControls, so these places must agree on it.
    return Pref(L"IsSupportMJPEG") ? 6 : 5;
}

void CStandaloneLayout320x240::SetupLists()
{
    CMainFrame* f = m_pFrame;
    CRect em = __Rect(L"IDR_EMOTION_320x240_ROOM");
    CRect ef = __Rect(L"IDR_EFFECT_320x240_ROOM");
    CRect fb = __Rect(L"IDR_FILEBROWSER_320x240_ROOM");
    // The rooms are trimmed to fit inside their pictures. An empty rectangle is left alone, since
    // shifting its edges would turn it into one with odd coordinates. An emotion room of (10, 20,
    // 210, 320) becomes (12, 27, 210, 317).
    if (!em.IsRectEmpty())
    {
        em.left += 2;
        em.top += 7;
        em.bottom -= 3;
    }
    if (!ef.IsRectEmpty())
    {
        ef.left += 10;
        ef.top += 4;
        ef.bottom -= 2;
    }
    if (!fb.IsRectEmpty())
    {
        fb.left += 2;
        fb.top += 4;
    }
    // The frame receives the trimmed rooms, the same rectangles the lists below are set up with.
    f->m_rcEmotionRoom = em;
    f->m_rcEffectRoom = ef;
    f->m_rcFileBrowserRoom = fb;
    // 25 pixels of the width are held back from the list: a room 300 wide passes 275.
    for (int list : kEffectLists)
        __Setup(list, L"NormalIcon", ef, 25, L"IDP_ROOM_EFFECT_320x240_BK", ef.Width() - 25, 9, 4);
    __Setup(MAIN_LIST_EMOTION, L"NormalIcon", em, 25, L"IDP_ROOM_EMOTION_320x240_BK", em.Width() - 25, 3, 7);
    __Setup(MAIN_LIST_MEDIA, L"NormalIcon", fb, 25, L"IDP_ROOM_FILEBROWSER_320x240_BK", fb.Width() - 25, 3, 8);
    // The drop areas cover the full trimmed rooms, including the 25 pixels held back above.
    __DropArea(MAIN_LIST_EMOTION, em);
    for (int list : kEffectLists)
        __DropArea(list, ef);
}

void CStandaloneLayout640x480::SetupLists()
{
    CMainFrame* f = m_pFrame;
    // Read once, so the room, the bar and the item spacing of the file browser come from the same
    // variant.
    BOOL mjpeg = Pref(L"IsSupportMJPEG");
    f->m_rcEmotionRoom = __Rect(L"IDR_EMOTION_640x480_ROOM");
    f->m_rcEffectRoom = __Rect(L"IDR_EFFECT_640x480_ROOM");
    f->m_rcFileBrowserRoom = __Rect(mjpeg ? L"IDR_FILEBROWSER_640x480_ROOM_1" : L"IDR_FILEBROWSER_640x480_ROOM");

    __AttachBar(MAIN_LIST_EMOTION, L"IDP_ROOMSCROLLBAR_EMOTION_BK", L"IDP_ROOMSCROLLBAR_EMOTION_THUMB",
                L"IDR_ROOMSCROLLBAR_EMOTION", 1, L"IDP_ROOM_EMOTION_640x480_BK", 165, TRUE);
    __AttachEffectBars(L"IDP_ROOMSCROLLBAR_", L"IDR_ROOMSCROLLBAR_EFFECTS", 0, L"IDP_ROOM_EFFECT_640x480_BK", TRUE);
    __AttachBar(MAIN_LIST_MEDIA, mjpeg ? L"IDP_ROOMSCROLLBAR_FILEBROWSER_BK_1" : L"IDP_ROOMSCROLLBAR_FILEBROWSER_BK",
                L"IDP_ROOMSCROLLBAR_FILEBROWSER_THUMB",
                mjpeg ? L"IDR_ROOMSCROLLBAR_FILEBROWSER_1" : L"IDR_ROOMSCROLLBAR_FILEBROWSER", 1,
                L"IDP_ROOM_FILEBROWSER_640x480_BK", 307, TRUE);

    // These references point into the frame, so the rooms must be stored there before the lists
    // are set up. Unlike the other two rooms, the effect room passes 0 and its full width, with
    // nothing held back.
    const RECT& ef = f->m_rcEffectRoom;
    for (int list : kEffectLists)
        __Setup(list, L"NormalIcon", ef, 0, L"IDP_ROOM_EFFECT_640x480_BK", ef.right - ef.left, 20, 8);
    const RECT& em = f->m_rcEmotionRoom;
    __Setup(MAIN_LIST_EMOTION, L"NormalIcon", em, 25, L"IDP_ROOM_EMOTION_640x480_BK", em.right - em.left - 25, 8, 8);
    const RECT& fb = f->m_rcFileBrowserRoom;
    __Setup(MAIN_LIST_MEDIA, L"NormalIcon", fb, 25, L"IDP_ROOM_FILEBROWSER_640x480_BK", fb.right - fb.left - 25,
            mjpeg ? 4 : 8, mjpeg ? 4 : 8);
}

void CStandaloneLayoutBuilder::PlaceControls()
{
    // Works through the controls in groups. A button that changes its look goes through
    // __PlaceButton with a place, a picture and an id; one that just changes position goes through
    // __Move.
    CMainFrame* f = m_pFrame;
    const WCHAR* nnn = m_strNNN.GetString();
    // 1. Top buttons.
    __PlaceButton(L"IDR_STANDALONE_BUTTON_LOAD_EFFECT", L"IDP_STANDALONE_BUTTON_LOAD_EFFECT", L"IDC_BUTTON_LOAD_EFFECT",
                  IDC_MF_LOAD_EFFECT);
    CRect about = __Rect(L"IDR_BUTTON_STANDALONE_ABOUT");
    HBITMAP aboutPic = __Picture(L"IDP_BUTTON_STANDALONE_ABOUT");
    if (aboutPic)
    {
        BITMAP bm = {};
        ::GetObjectW(aboutPic, sizeof(bm), &bm);
        // The width comes from the picture instead of the skin's rectangle: a picture 96 wide
        // gives a button 24 wide. An empty rectangle stays empty, and the button is then not
        // resized.
        if (!about.IsRectEmpty() && bm.bmWidth >= 4)
            about.right = about.left + bm.bmWidth / 4; // four states side by side
        if (CQButton* b = f->GetButton(IDC_MF_ABOUT))
            if (about.Width() > 0 && about.Height() > 0)
                b->ChangeResolution(CPoint(about.left, about.top), aboutPic, (UINT)about.Width(),
                                    (UINT)about.Height());
        ::DeleteObject(aboutPic);
    }
    __Move(L"IDC_BUTTON_MAINFRAME_ABOUT", about);
    CRect update = __Rect(L"IDR_BUTTON_STANDALONE_UPDATE");
    // The update button keeps its width but starts 8 pixels after the about button, so the about
    // rectangle has to be final by now. If that one ends at 34, an update button 20 wide runs from
    // 42 to 62. With either rectangle empty, the skin's own place stands.
    if (!update.IsRectEmpty() && !about.IsRectEmpty())
    {
        int w = update.Width();
        update.left = about.right + 8;
        update.right = update.left + w;
    }
    __Move(L"IDC_BUTTON_UPDATE", update);
    __Move(L"IDC_BUTTON_MINIMUM", L"IDR_BUTTON_STANDALONE_MINIMUM");
    __Move(L"IDC_BUTTON_CLOSE", L"IDR_BUTTON_STANDALONE_CLOSE");

    // 2. Tabs.
    CRect tab = __Rect(__Tag(L"", L"_BUTTON_TAB_FRAME").GetString());
    // The two arrays run in parallel: the name at an index builds the tags and the id at the same
    // index selects the button, so a change of order must be made in both. The size of the FRAME
    // tab serves for the four of them.
    const WCHAR* tabs[] = {L"AVATAR", L"FRAME", L"EFFECT", L"DISTORTION"};
    const UINT tabIds[] = {IDC_MF_TAB_AVATAR, IDC_MF_TAB_FRAME, IDC_MF_TAB_EFFECT, IDC_MF_TAB_DISTORTION};
    for (int i = 0; i < 4; ++i)
    {
        CString pic, ctrl, place;
        pic.Format(L"IDP_%s_BUTTON_TAB_%s", nnn, tabs[i]);
        ctrl.Format(L"IDC_BUTTON_TAB_%s", tabs[i]);
        place.Format(L"IDR_%s_BUTTON_TAB_%s", nnn, tabs[i]);
        __ButtonPicture(tabIds[i], pic.GetString(), CPoint(0, 0), tab.Width(), tab.Height());
        __Move(ctrl.GetString(), place.GetString());
    }

    // 3. Clear.
    __PlaceButton(__Tag(L"", L"_BUTTON_CLEAR_EFFECT").GetString(), L"IDP_STANDLONE_BUTTON_CLEAR_EFFECT",
                  L"IDC_BUTTON_CLEAR_EFFECT", IDC_MF_CLEAR_EFFECT);

    // 4. Snapshot (or burst).
    BOOL burst = f->m_bBurstMode;
    // Picture, text and tooltip switch together, so a burst button does not keep a snapshot label.
    __PlaceButton(__Tag(L"", L"_BUTTON_SNAPSHOT").GetString(),
                  burst ? L"IDP_BUTTON_BURST" : L"IDP_STANDALONE_BUTTON_SNAPSHOT", L"IDC_BUTTON_SNAPSHOT",
                  IDC_MF_SNAPSHOT);
    __SetTextId(IDC_MF_SNAPSHOT, burst ? 254 : 145);
    __SetTooltip(IDC_MF_SNAPSHOT, burst ? 354 : 144);
    __Move(L"IDC_BUTTON_SNAPSHOT_DROP_DOWN", __Tag(L"", L"_BUTTON_SNAPSHOT_DROP_DOWN").GetString());

    // 5. Record (or timer record).
    CStandalone_Mode* mode = f->m_pStandAloneModeInstance;
    // Timer recording counts as active when the current handler is the timer handler itself.
    // Without a mode instance the plain capture look is used.
    BOOL timer = mode && mode->GetCurrentRecordHandler() == mode->GetTimerRecordHandler();
    CString capture = __Tag(L"", L"_BUTTON_CAPTURE");
    __PlaceButton(capture.GetString(), timer ? L"IDP_BUTTON_TIMER_RECORD" : L"IDP_BUTTON_CAPTURE",
                  L"IDC_BUTTON_CAPTURE", IDC_MF_CAPTURE);
    __SetTextId(IDC_MF_CAPTURE, timer ? 913 : 253);
    __SetTooltip(IDC_MF_CAPTURE, timer ? 913 : 351);
    // The stop button gets the capture button's rectangle, so that one can stand in for the other.
    __Move(L"IDC_BUTTON_STOP_CAPTURE", capture.GetString());
    __Move(L"IDC_BUTTON_CAPTURE_DROP_DOWN", __Tag(L"", L"_BUTTON_CAPTURE_DROP_DOWN").GetString());

    // 6. The other buttons.
    __PlaceButton(__Tag(L"", L"_BUTTON_FREE_HAND_DRAW").GetString(), L"IDP_STANDALONE_BUTTON_FREE_HAND_DRAW",
                  L"IDC_BUTTON_FREE_HAND_DRAW", IDC_MF_FREE_HAND_DRAW);
    // The settings button takes the 320x240 place in both sizes.
    __PlaceButton(L"IDR_320x240_BUTTON_SET", L"IDP_STANDALONE_BUTTON_SET", L"IDC_BUTTON_SET", IDC_MF_SET);
    // This button may be absent from the frame, in which case its tags are not looked up.
    if (f->GetButton(IDC_MF_YOUTUBE))
    {
        CString pic;
        pic.Format(L"IDP_%s_BUTTON_YOUTUBE", nnn);
        __PlaceButton(__Tag(L"", L"_BUTTON_YOUTUBE").GetString(), pic.GetString(), L"IDC_BUTTON_YOUTUBE",
                      IDC_MF_YOUTUBE);
    }
    CString mail;
    mail.Format(L"IDP_%s_BUTTON_MAIL", nnn);
    __PlaceButton(__Tag(L"", L"_BUTTON_MAIL").GetString(), mail.GetString(), L"IDC_BUTTON_MAIL", IDC_MF_MAIL);
    __PlaceButton(__Tag(L"", L"_BUTTON_PRINT").GetString(), L"IDP_STANDALONE_BUTTON_PRINT", L"IDC_BUTTON_PRINT",
                  IDC_MF_PRINT);
    __PlaceButton(__Tag(L"", L"_BUTTON_DELETE_FILE").GetString(), L"IDP_STANDALONE_BUTTON_DELETE_FILE",
                  L"IDC_BUTTON_DELETE_FILE", IDC_MF_DELETE_FILE);
    __PlaceButton(__Tag(L"", L"_BUTTON_CONVERT_FILE").GetString(), L"IDP_STANDALONE_BUTTON_CONVERT_FILE",
                  L"IDC_BUTTON_CONVERT_FILE", IDC_MF_CONVERT_FILE);

    // 7. Moved.
    __Move(L"IDC_BUTTON_FULLSCREEN", __Tag(L"", L"_BUTTON_FULLSCREEN").GetString());
    __Move(L"IDC_BUTTON_TIMESTAMP", __Tag(L"", L"_BUTTON_TIMESTAMP").GetString());
    __Move(L"IDC_BUTTON_COUNT_DOWN", __Tag(L"", L"_BUTTON_COUNT_DOWN").GetString());
    // The small size has one place for the category box; the large one has two, chosen by the same
    // flag as the file browser's room.
    if (m_strNNN == L"320x240")
        __Move(L"IDC_COMBOBOX_FILEBROWSER_CATEGORY", L"IDR_320x240_COMBOBOX_FILEBROWSER_CATEGORY");
    else
        __Move(L"IDC_COMBOBOX_FILEBROWSER_CATEGORY", Pref(L"IsSupportMJPEG")
                                                         ? L"IDR_640x480_COMBOBOX_FILEBROWSER_CATEGORY_1"
                                                         : L"IDR_640x480_COMBOBOX_FILEBROWSER_CATEGORY");
    CString emotionToggle, effectToggle;
    emotionToggle.Format(L"IDR_BUTTON_ROW_TOGGLE_%s_EMOTION", nnn);
    effectToggle.Format(L"IDR_BUTTON_ROW_TOGGLE_%s_EFFECT", nnn);
    // The two-row and three-row buttons of a pair share one rectangle, so a toggle appears in the
    // same spot in either state.
    __Move(L"IDC_BUTTON_2_ROW_EMOTION", emotionToggle.GetString());
    __Move(L"IDC_BUTTON_3_ROW_EMOTION", emotionToggle.GetString());
    __Move(L"IDC_BUTTON_2_ROW_EFFECT", effectToggle.GetString());
    __Move(L"IDC_BUTTON_3_ROW_EFFECT", effectToggle.GetString());

    // 8. Without the tutorial button, the read-me button takes its place.
    if (!f->GetControl(IDC_MF_TUTORIAL))
        __Move(L"IDC_BUTTON_README", m_strNNN == L"320x240" ? L"IDR_BUTTON_TUTORIAL_320X240"
                                                            : L"IDR_BUTTON_TUTORIAL_640X480");
}

void CStandaloneLayoutBuilder::PlaceWindow(const RECT* rect)
{
    // The window gets its size first, then its controls are finished, and the tabs are shifted
    // last, using the same tag prefix that PlaceControls builds their places from.
    __SizeWindow(rect);
    __FinishWindow();
    CString tabs;
    tabs.Format(L"IDR_%s_BUTTON_TAB_", m_strNNN.GetString());
    __ShiftTabsForBarredAvatar(tabs.GetString(), FALSE);
}

void CStandaloneLayout640x480::PlaceWindow(const RECT* rect)
{
    CStandaloneLayoutBuilder::PlaceWindow(rect);
    // Set after the shared placement, so this value is the one left standing for the large layout.
    m_pFrame->m_nCaptionBand = 39;
}

void CStandaloneLayoutBuilder::__FinishWindow()
{
    // Settles what is shown, how texts are offset and which texts the buttons carry, then records
    // where the window stands.
    CMainFrame* f = m_pFrame;
    __Show(1037, SW_HIDE);
    __Show(1038, SW_HIDE);
    // The media list and the file share list are switched in opposite directions; either may be
    // missing.
    if (IListViewOps* media = f->m_pListViews[MAIN_LIST_MEDIA])
        media->ShowWindow(SW_SHOW);
    if (IListViewOps* share = f->m_pListViews[MAIN_LIST_FILESHARE])
        share->ShowWindow(SW_HIDE);
    // Both ends are included, so ten controls are hidden.
    for (UINT id = 1180; id <= 1189; ++id)
        __Show(id, SW_HIDE);

    // Each row ties a skin tag to the buttons that take their text offset from it. Rows with fewer
    // than four buttons are filled with 0, which the loop below skips.
    struct Offset
    {
        LPCWSTR tag;
        UINT ids[4];
    } offsets[] = {
        {L"IDR_BTN_TEXT_OFFSET1", {IDC_MF_CAPTURE, IDC_MF_STOP_CAPTURE, IDC_MF_SNAPSHOT, IDC_MF_FREE_HAND_DRAW}},
        {L"IDR_BTN_TEXT_OFFSET2", {IDC_MF_TAB_AVATAR, IDC_MF_TAB_FRAME, IDC_MF_TAB_EFFECT, IDC_MF_TAB_DISTORTION}},
        {L"IDR_BTN_TEXT_OFFSET3", {IDC_MF_SET, IDC_MF_LOAD_EFFECT, 0, 0}},
        {L"IDR_BTN_TEXT_OFFSET4", {IDC_MF_YOUTUBE, IDC_MF_DELETE_FILE, IDC_MF_CONVERT_FILE, 0}},
    };
    for (const Offset& o : offsets)
    {
        // The rectangle serves as a number here: just its width is used, so a tag 12 wide shifts
        // the texts by 12, and its position does not matter.
        int width = __Rect(o.tag).Width();
        for (UINT id : o.ids)
            if (CQButton* b = id ? f->GetButton(id) : NULL)
            {
                b->SetTextOffset(width);
                b->SetAlignment(1);
            }
    }
    // Capture and snapshot are missing from this table because PlaceControls picks their texts by
    // the current record and burst modes; listing them here would overwrite that choice.
    const struct
    {
        UINT id, text;
    } texts[] = {{IDC_MF_TAB_AVATAR, 1020}, {IDC_MF_TAB_FRAME, 135},      {IDC_MF_TAB_EFFECT, 301},
                 {IDC_MF_TAB_DISTORTION, 302}, {IDC_MF_SET, 1445},         {IDC_MF_LOAD_EFFECT, 1446},
                 {IDC_MF_YOUTUBE, 1447},       {IDC_MF_DELETE_FILE, 1448}, {IDC_MF_CONVERT_FILE, 1478},
                 {IDC_MF_FREE_HAND_DRAW, 1050}};
    for (const auto& t : texts)
        __SetTextId(t.id, t.text);
    __Show(IDC_MF_FULLSCREEN, SW_SHOW);
    __Show(IDC_MF_MEDIA_FILTER, SW_SHOW);
    MainFrameShowStandaloneControls(f, SW_SHOW);
    // The rectangle starts at zero, so (0, 0) is recorded when the frame has no window yet.
    RECT wr = {0, 0, 0, 0};
    if (f->IsWindow())
        f->GetWindowRect(&wr);
    POINT tl = {wr.left, wr.top};
    SetStandaloneTopLeft(&tl);
}
