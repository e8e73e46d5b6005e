/*
 * Arranges the main frame for the IM layouts with two or three rows, m_bThreeRows choosing the
 * rectangles and list styles. InitMode provides the mode object and gives its effect to the
 * setting sheet. SetupLists stores the room rectangles in the frame and builds the lists from
 * them, PlaceControls assigns pictures and positions, and PlaceWindow sizes the window and
 * switches off what belongs to the standalone window. Rectangles and pictures are looked up by
 * resource name, so the names put together here must match the skin's.
 */
#include "Program/Component/IMLayoutBuilder.h"

#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ListViewOps.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"

namespace
{
// These words complete the picture, control and rectangle names of the tabs. Their order must
// match tabIds in PlaceControls.
const WCHAR* const kTabs[] = {L"AVATAR", L"FRAME", L"EFFECT", L"DISTORTION", L"FILE_SHARE"};

// The standalone controls shown or hidden with the standalone window.
void ShowStandaloneControls(CMainFrame* frame, int cmd);
} // namespace

BOOL CIMLayoutBuilder::InitMode(LPCWSTR infoPath)
{
    // Without a path an existing mode object is kept; if there is none, one is created but
    // Initialize is not called on it.
    if (infoPath && infoPath[0])
    {
        // A new virtual camera: a fresh mode object on its channels.
        delete m_pFrame->m_pIMModeInstance;
        m_pFrame->m_pIMModeInstance = new CIM_Mode(m_pFrame, m_pLayout);
        if (!m_pFrame->m_pIMModeInstance->Initialize(infoPath, m_pFrame))
        {
            DumpMsgA("[%s: %d] ", "UI_LayoutBuilder", __LINE__);
            DumpMsgW(L"Fail to init video effect\n");
            return FALSE;
        }
    }
    else if (!m_pFrame->m_pIMModeInstance)
        m_pFrame->m_pIMModeInstance = new CIM_Mode(m_pFrame, m_pLayout);
    // The sheet has to be given the effect of the present mode object, since the one it had may
    // have been deleted above.
    if (m_pFrame->m_pSettingSheet)
        m_pFrame->m_pSettingSheet->SetIMMode(m_pFrame->m_pIMModeInstance->GetVideoEffect(), m_pFrame->GetSafeHwnd(),
                                             0);
    return TRUE;
}

void CIMLayoutBuilder::SetFilterMode()
{
    ICameraPropertyFacade* p = m_pFrame->m_pFxRecWrapper ? m_pFrame->m_pFxRecWrapper->GetCameraProperty() : NULL;
    if (p)
        p->SetIMMode(TRUE);
}

void CIMLayout2Row::ApplyWindowRegion() { m_pFrame->SetRegionIM2Row(TRUE); }
void CIMLayout3Row::ApplyWindowRegion() { m_pFrame->SetRegionIM3Row(TRUE); }
void CIMLayout2RowScroll::ApplyWindowRegion() { m_pFrame->SetRegionIM2RowEx(TRUE); }
void CIMLayout3RowScroll::ApplyWindowRegion() { m_pFrame->SetRegionIM3RowEx(TRUE); }

void CIMLayoutBuilder::SetupLists()
{
    CMainFrame* f = m_pFrame;
    const int effects[] = {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION};
    // In this branch the scroll bars are attached before the lists are set up; the three-row
    // branch attaches none here.
    if (!m_bThreeRows)
    {
        f->m_rcEmotionRoom = __Rect(L"IDR_EMOTION_2ROW_IM_ROOM");
        f->m_rcEffectRoom = __Rect(L"IDR_EFFECT_2ROW_IM_ROOM");
        f->m_rcFileBrowserRoom = __Rect(L"IDR_FILEBROWSER_320x240_ROOM");
        // Skinned scroll bars before the set-up.
        __AttachBar(MAIN_LIST_EMOTION, L"IDP_IM_ROOMSCROLLBAR_EMOTION_BK", L"IDP_IM_ROOMSCROLLBAR_EMOTION_THUMB",
                    L"IDR_IM_ROOMSCROLLBAR_EMOTION", 1, L"IDP_ROOM_EMOTION_IM_BK", 165, FALSE);
        __AttachEffectBars(L"IDP_IM_ROOMSCROLLBAR_", L"IDR_IM_ROOMSCROLLBAR_EFFECTS", 1, L"IDP_ROOM_EFFECT_IM_BK", FALSE);
        __AttachBar(MAIN_LIST_FILESHARE, L"IDP_IM_ROOMSCROLLBAR_FILESHARE_BK", L"IDP_IM_ROOMSCROLLBAR_FILESHARE_THUMB",
                    L"IDR_IM_ROOMSCROLLBAR_EFFECTS", 1, L"IDP_ROOM_FILESHARING_IM_BK", 1012, FALSE);
        // A reference to the frame's field, which must therefore be filled first. The four effect
        // lists and the file-share list all occupy this one room.
        const RECT& er = f->m_rcEffectRoom;
        int w = er.right - er.left;
        for (int list : effects)
            __Setup(list, L"NormalIcon", er, 25, L"IDP_ROOM_EFFECT_IM_BK", w, 34, 9);
        __Setup(MAIN_LIST_FILESHARE, L"NormalIcon", er, 25, L"IDP_ROOM_FILESHARING_IM_BK", w, 34, 9);
        const RECT& mr = f->m_rcEmotionRoom;
        __Setup(MAIN_LIST_EMOTION, L"NormalIcon", mr, 25, L"IDP_ROOM_EMOTION_IM_BK", mr.right - mr.left, 34, 9);
    }
    else
    {
        CRect em = __Rect(L"IDR_EMOTION_3ROW_IM_ROOM");
        CRect ef = __Rect(L"IDR_EFFECT_3ROW_IM_ROOM");
        for (CRect* r : {&em, &ef})
            if (!r->IsRectEmpty())
            {
                // The room shrinks on three sides and keeps its right edge: 10,20,210,120 becomes
                // 14,25,210,119. The trimmed copies are what the frame receives below.
                r->left += 4;
                r->top += 5;
                r->bottom -= 1;
            }
        f->m_rcEmotionRoom = em;
        f->m_rcEffectRoom = ef;
        f->m_rcFileBrowserRoom = __Rect(L"IDR_FILEBROWSER_320x240_ROOM");
        // Taken after the trimming, so a room from 14 to 210, 196 wide, gives 171.
        int w = ef.Width() - 25;
        for (int list : effects)
            __Setup(list, L"SmallIM_Icon", ef, 25, L"IDP_ROOM_EFFECT_IM_BK", w, 3, 4);
        __Setup(MAIN_LIST_FILESHARE, L"SmallIM_Icon", ef, 25, L"IDP_ROOM_EFFECT_IM_BK", w, 3, 4);
        __Setup(MAIN_LIST_EMOTION, L"SmallIM_Icon", em, 25, L"IDP_ROOM_EMOTION_IM_BK", em.Width() - 25, 3, 4);
    }
    // File-share items are dropped on the effect room because that list was set up there in both
    // branches.
    __DropArea(MAIN_LIST_FILESHARE, f->m_rcEffectRoom);
}

void CIMLayoutBuilder::PlaceControls()
{
    // Tab pictures at the size of the two-row frame tab (also for three rows).
    CRect tab = __Rect(L"IDR_2ROW_IM_BUTTON_TAB_FRAME");
    const UINT tabIds[] = {IDC_MF_TAB_AVATAR, IDC_MF_TAB_FRAME, IDC_MF_TAB_EFFECT, IDC_MF_TAB_DISTORTION,
                           IDC_MF_TAB_FILE_SHARE};
    // Only pictures and sizes are given here; the positions depend on the row count and follow in
    // the last loop.
    for (int i = 0; i < 5; ++i)
    {
        CString pic;
        pic.Format(L"IDP_IM_BUTTON_TAB_%s", kTabs[i]);
        __ButtonPicture(tabIds[i], pic.GetString(), CPoint(0, 0), tab.Width(), tab.Height());
    }
    __PlaceButton(L"IDR_IM_BUTTON_CLEAR_EFFECT", L"IDP_IM_BUTTON_CLEAR_EFFECT", L"IDC_BUTTON_CLEAR_EFFECT",
                  IDC_MF_CLEAR_EFFECT);
    __PlaceButton(L"IDR_IM_BUTTON_LOAD_EFFECT", L"IDP_IM_BUTTON_LOAD_EFFECT", L"IDC_BUTTON_LOAD_EFFECT",
                  IDC_MF_LOAD_EFFECT);
    __PlaceButton(L"IDR_IM_BUTTON_SNAPSHOT", L"IDP_IM_BUTTON_SNAPSHOT", L"IDC_BUTTON_SNAPSHOT", IDC_MF_SNAPSHOT);
    __SetText(IDC_MF_SNAPSHOT, L"");
    __SetTooltip(IDC_MF_SNAPSHOT, 144);
    __PlaceButton(L"IDR_IM_BUTTON_FREE_HAND_DRAW", L"IDP_IM_BUTTON_FREE_HAND_DRAW", L"IDC_BUTTON_FREE_HAND_DRAW",
                  IDC_MF_FREE_HAND_DRAW);
    __SetText(IDC_MF_FREE_HAND_DRAW, L"");
    __PlaceButton(L"IDR_IM_BUTTON_SET", L"IDP_IM_BUTTON_SET", L"IDC_BUTTON_SET", IDC_MF_SET);

    __Move(L"IDC_BUTTON_MAINFRAME_ABOUT", L"IDR_BUTTON_IM_ABOUT");
    __Move(L"IDC_BUTTON_UPDATE", L"IDR_BUTTON_IM_UPDATE");
    __Move(L"IDC_BUTTON_MINIMUM", L"IDR_BUTTON_IM_MINIMUM");
    __Move(L"IDC_BUTTON_CLOSE", L"IDR_BUTTON_IM_CLOSE");
    // Both row toggles get the same place, so they would overlap if shown together.
    __Move(L"IDC_BUTTON_2_ROW_EMOTION", L"IDR_BUTTON_ROW_TOGGLE_IM");
    __Move(L"IDC_BUTTON_3_ROW_EMOTION", L"IDR_BUTTON_ROW_TOGGLE_IM");

    for (int i = 0; i < 5; ++i)
    {
        CString ctrl, place;
        ctrl.Format(L"IDC_BUTTON_TAB_%s", kTabs[i]);
        // With three rows and i = 1, IDC_BUTTON_TAB_FRAME moves to IDR_3ROW_IM_BUTTON_TAB_FRAME.
        place.Format(L"IDR_%s_IM_BUTTON_TAB_%s", m_bThreeRows ? L"3ROW" : L"2ROW", kTabs[i]);
        __Move(ctrl.GetString(), place.GetString());
    }
}

void CIMLayoutBuilder::PlaceWindow(const RECT* rect)
{
    // Sizing comes first, because __FinishWindow reads the window's position and passes it on.
    __SizeWindow(rect);
    for (UINT id = 1180; id <= 1189; ++id)
        __Show(id, SW_HIDE);
    __FinishWindow();
    __ShiftTabsForBarredAvatar(m_bThreeRows ? L"IDR_3ROW_IM_BUTTON_TAB_" : L"IDR_2ROW_IM_BUTTON_TAB_", TRUE);
}

void CIMLayout2Row::PlaceWindow(const RECT* rect)
{
    CIMLayoutBuilder::PlaceWindow(rect);
    // Set after the base placement, so that this value is the one that remains.
    m_pFrame->m_nCaptionBand = 35;
}

void CIMLayoutBuilder::__FinishWindow()
{
    CMainFrame* f = m_pFrame;
    // A list that was not created is a null entry and is skipped.
    if (IListViewOps* media = f->m_pListViews[MAIN_LIST_MEDIA])
        media->ShowWindow(SW_HIDE);
    if (IListViewOps* share = f->m_pListViews[MAIN_LIST_FILESHARE])
        share->ShowWindow(SW_SHOW);
    __Show(1037, SW_HIDE);
    __Show(1038, SW_HIDE);
    __Show(IDC_MF_FULLSCREEN, SW_HIDE);
    __Show(IDC_MF_MEDIA_FILTER, SW_HIDE);
    // Besides hiding the standalone controls, this call shows the file-share tab.
    ShowStandaloneControls(f, SW_HIDE);
    // Stays at zero when the frame has no window yet, so 0,0 is then passed as the corner.
    RECT wr = {0, 0, 0, 0};
    if (f->IsWindow())
        f->GetWindowRect(&wr);
    POINT tl = {wr.left, wr.top};
    SetIMTopLeft(&tl);
    // IM shows pictures only.
    const UINT cleared[] = {IDC_MF_TAB_AVATAR, IDC_MF_TAB_FRAME, IDC_MF_TAB_EFFECT, IDC_MF_TAB_DISTORTION,
                            IDC_MF_SET, IDC_MF_LOAD_EFFECT, IDC_MF_YOUTUBE, IDC_MF_DELETE_FILE, IDC_MF_CONVERT_FILE};
    for (UINT id : cleared)
        __SetText(id, L"");
}

namespace
{
void ShowStandaloneControls(CMainFrame* f, int cmd)
{
    // An id is tried as a skinned button first, then as an ordinary control; an id known as
    // neither is ignored.
    auto show = [f](UINT id, int c) {
        if (CQButton* b = f->GetButton(id))
            b->ShowWindow(c, 0, 0, 0, 0);
        else if (CWnd* w = f->GetControl(id))
            w->ShowWindow(c);
    };
    const UINT hidden[] = {140, IDC_MF_MAIL, IDC_MF_PRINT, IDC_MF_TUTORIAL, 1410, IDC_MF_SNAPSHOT_MENU,
                           IDC_MF_CAPTURE_MENU};
    // These are hidden whatever cmd says, even when the standalone controls are being shown.
    for (UINT id : hidden)
        show(id, SW_HIDE);
    const UINT applied[] = {141, IDC_MF_DELETE_FILE, IDC_MF_YOUTUBE, IDC_MF_CAPTURE, IDC_MF_STOP_CAPTURE, 1023, 1024,
                            IDC_MF_FULLSCREEN, 1449, 1450};
    for (UINT id : applied)
        show(id, cmd);
    if (cmd == SW_SHOW)
    {
        // Must follow the loop, which has just shown the capture and stop-capture buttons alike.
        f->ResetRecordButtons();
        f->EnableCaptureButtons();
    }
    // The file-share tab goes the opposite way to the standalone controls.
    show(IDC_MF_TAB_FILE_SHARE, cmd == SW_HIDE ? SW_SHOW : SW_HIDE);
}
} // namespace

// Shared with the standalone builders.
void MainFrameShowStandaloneControls(CMainFrame* frame, int cmd)
{
    // The function above is local to this source, so other builders reach it through this wrapper.
    ShowStandaloneControls(frame, cmd);
}
