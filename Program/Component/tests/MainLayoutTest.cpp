// The main window laid out in each of its six layouts from the shipped skin
// (a screenshot per layout against its stored reference), and the director's
// steps: abort, failed mode set-up, the saved corner at start-up, barred
// avatars and the drag band across switches.
#include <gtest/gtest.h>

#include <memory>

#include "Program/Common/Preference.h"
#include "Program/Common/RegValue.h"
#include "Program/Component/IMLayoutBuilder.h"
#include "Program/Component/LayoutDirector.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Component/StandaloneLayoutBuilder.h"
#include "Program/Component/tests/MainFrameStandIn.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/tests/RegistrySandbox.h"

namespace
{
CLayoutBuilder* MakeBuilder(int mode, CMainFrame* f)
{
    switch (mode)
    {
    case 0: return new CIMLayout2Row(f, f->m_pLayout);
    case 1: return new CIMLayout3Row(f, f->m_pLayout);
    case 2: return new CIMLayout2RowScroll(f, f->m_pLayout);
    case 3: return new CIMLayout3RowScroll(f, f->m_pLayout);
    case 4: return new CStandaloneLayout320x240(f, f->m_pLayout);
    default: return new CStandaloneLayout640x480(f, f->m_pLayout);
    }
}

// A builder that records its steps and can ask for an abort during one.
class CRecordingBuilder : public CIMLayout2Row
{
public:
    CRecordingBuilder(CMainFrame* f, int abortAfter) : CIMLayout2Row(f, f->m_pLayout), m_nAbortAfter(abortAfter) {}
    BOOL InitMode(LPCWSTR) override { return __Step(1), TRUE; }
    void SetFilterMode() override { __Step(2); }
    void ApplyWindowRegion() override { __Step(3); }
    void SetupLists() override { __Step(4); }
    void PlaceControls() override { __Step(5); }
    void PlaceWindow(const RECT* rc) override
    {
        __Step(6);
        if (rc)
            m_placed = *rc;
    }
    std::vector<int> m_steps;
    RECT m_placed = {};

private:
    void __Step(int n)
    {
        m_steps.push_back(n);
        if (n == m_nAbortAfter)
            m_pFrame->m_bSwitchAbort = TRUE;
    }
    int m_nAbortAfter;
};

class MainLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Strings of the shipped resource module, when it is built.
        m_hResources = ::LoadLibraryExW(L"..\\bin\\Resora.dll", NULL, LOAD_LIBRARY_AS_DATAFILE);
        m_hOldResources = AfxGetResourceHandle();
        if (m_hResources)
            AfxSetResourceHandle(m_hResources);
        m_frame.reset(new CTestMainFrame(m_app.GetLayoutMgr()));
        ASSERT_TRUE(m_frame->CreateFrame());
    }
    void TearDown() override
    {
        m_frame.reset();
        AfxSetResourceHandle(m_hOldResources);
        if (m_hResources)
            ::FreeLibrary(m_hResources);
    }
    int Build(int mode, LPCWSTR info = L"")
    {
        m_frame->SelectMode(mode);
        std::unique_ptr<CLayoutBuilder> b(MakeBuilder(mode, m_frame.get()));
        CLayoutDirector director(m_frame.get());
        int r = director.BuildLayout(b.get(), info);
        m_frame->Relayout();
        return r;
    }
    static bool Shown(HWND h) { return h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE); }
    static bool Shown(CWnd* w) { return w && Shown(w->GetSafeHwnd()); }
    CRect CtrlRect(UINT id)
    {
        CRect rc(0, 0, 0, 0);
        if (CWnd* c = m_frame->GetControl(id))
        {
            c->GetWindowRect(&rc);
            ::MapWindowPoints(NULL, m_frame->GetSafeHwnd(), (POINT*)&rc, 2);
        }
        return rc;
    }

    CRegistrySandbox m_registry;
    CTestAppServices m_app;
    std::unique_ptr<CTestMainFrame> m_frame;
    HMODULE m_hResources = NULL;
    HINSTANCE m_hOldResources = NULL;
};

struct LayoutCase
{
    int mode;
    int width, height, kind, band;
    const wchar_t* reference;
};

class MainLayoutEachTest : public MainLayoutTest, public ::testing::WithParamInterface<LayoutCase>
{
};
} // namespace

TEST_P(MainLayoutEachTest, LaidOutFromTheSkinAsTheStoredReference)
{
    const LayoutCase& c = GetParam();
    // An IM layout needs its rendezvous file.
    CRendezvousFile rendezvous(L"layout");
    m_frame->m_bIsDuringInitialize = FALSE;
    ASSERT_EQ(Build(c.mode, IsIMMode(c.mode) ? rendezvous.path.c_str() : L""), LAYOUT_BUILD_DONE);

    RECT wr;
    m_frame->GetWindowRect(&wr);
    EXPECT_EQ(wr.right - wr.left, c.width);
    EXPECT_EQ(wr.bottom - wr.top, c.height);
    EXPECT_EQ(m_frame->m_rcWindow.right - m_frame->m_rcWindow.left, c.width);
    EXPECT_EQ(m_frame->m_nLayoutKind, c.kind);
    EXPECT_EQ(m_frame->m_nCaptionBand, c.band);
    // The region is cut from the layout's background.
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(::GetWindowRgn(m_frame->GetSafeHwnd(), rgn), ERROR);
    ::DeleteObject(rgn);
    // The filter mode, the mode object and (IM) the settings sheet.
    ASSERT_FALSE(m_frame->m_facade.m_calls.empty());
    EXPECT_EQ(m_frame->m_facade.m_calls.back(), IsIMMode(c.mode));
    if (IsIMMode(c.mode))
    {
        ASSERT_TRUE(m_frame->m_pIMModeInstance);
        EXPECT_EQ(m_frame->m_sheet.m_nCalls, 1);
        EXPECT_EQ(m_frame->m_sheet.m_pEffect, m_frame->m_pIMModeInstance->GetVideoEffect());
        EXPECT_EQ(m_frame->m_sheet.m_hWindow, m_frame->GetSafeHwnd());
        EXPECT_EQ(m_frame->m_sheet.m_nReserved, 0);
        EXPECT_TRUE(Shown(m_frame->m_pListViews[MAIN_LIST_FILESHARE]->GetSafeHwnd()));
        EXPECT_FALSE(Shown(m_frame->m_pListViews[MAIN_LIST_MEDIA]->GetSafeHwnd()));
    }
    else
    {
        ASSERT_TRUE(m_frame->m_pStandAloneModeInstance);
        // The preview window lies over the layout's preview area.
        HWND preview = m_frame->m_pStandAloneModeInstance->m_hPreview;
        ASSERT_TRUE(preview);
        // While the frame is hidden the preview window is not moved; it follows once the frame shows.
        EXPECT_FALSE(Shown(preview));
        m_frame->SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        m_frame->m_pStandAloneModeInstance->PlacePreviewWindow(c.mode);
        EXPECT_TRUE(Shown(preview));
        CRect area;
        ASSERT_GE(m_frame->m_pLayout->GetRectTag(c.mode == 4 ? L"PREVIEW_WINDOW_320x240" : L"PREVIEW_WINDOW_640x480",
                                                 area),
                  0);
        RECT pr;
        ::GetWindowRect(preview, &pr);
        ::MapWindowPoints(NULL, m_frame->GetSafeHwnd(), (POINT*)&pr, 2);
        EXPECT_EQ(pr.left, area.left);
        EXPECT_EQ(pr.top, area.top);
        EXPECT_EQ(pr.right - pr.left, area.Width());
        EXPECT_TRUE(Shown(m_frame->m_pListViews[MAIN_LIST_MEDIA]->GetSafeHwnd()));
        EXPECT_FALSE(Shown(m_frame->m_pListViews[MAIN_LIST_FILESHARE]->GetSafeHwnd()));
    }
    // Hidden in every layout: the read-me, store, mail and print buttons and the capture menus.
    for (UINT id : {1410u, 140u, 352u, 1025u, 1000u, 1001u})
        EXPECT_FALSE(Shown(m_frame->GetControl(id))) << id;
    // Each list lies in its room.
    RECT er = m_frame->ListRect(MAIN_LIST_AVATAR);
    EXPECT_EQ(er.left, m_frame->m_rcEffectRoom.left);
    EXPECT_EQ(er.top, m_frame->m_rcEffectRoom.top);
    RECT mr = m_frame->ListRect(MAIN_LIST_EMOTION);
    EXPECT_EQ(mr.left, m_frame->m_rcEmotionRoom.left);
    EXPECT_EQ(mr.top, m_frame->m_rcEmotionRoom.top);
    // The skinned bars of the two-row and 640x480 layouts.
    auto* smooth = dynamic_cast<CListSmoothScrollDecorator*>(
        m_frame->GetListDecorator(MAIN_LIST_EMOTION)->NextDecorator());
    ASSERT_TRUE(smooth);
    EXPECT_EQ(smooth->GetScrollBar() != nullptr, c.mode == 0 || c.mode == 2 || c.mode == 5);

    // Shown: the avatar list of the effect lists, the emotion list and the browser or sharing strip.
    for (int l : {MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
        m_frame->m_pListViews[l]->ShowWindow(SW_HIDE);
    m_frame->m_pListViews[MAIN_LIST_AVATAR]->ShowWindow(SW_SHOW);
    m_frame->m_pListViews[MAIN_LIST_EMOTION]->ShowWindow(SW_SHOW);
    m_frame->SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    m_frame->RedrawWindow();
    PumpMessages(200);
    m_frame->RedrawWindow();
    PumpMessages(60);

    WindowPicture shot = CaptureWindow(m_frame->GetSafeHwnd());
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    // Outside the window region nothing of the frame is drawn; compare inside it only.
    HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    bool haveShape = ::GetWindowRgn(m_frame->GetSafeHwnd(), shape) != ERROR;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (haveShape && !::PtInRegion(shape, x, y))
                shot.pixels[(size_t)y * shot.width + x] = 0xFF000000;
    ::DeleteObject(shape);
    EXPECT_TRUE(MatchesReferencePicture(shot, std::wstring(c.reference) + L".png", 100));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainLayoutEachTest,
                         ::testing::Values(LayoutCase{0, 323, 638, 0, 35, L"MainFrame_IM2Row"},
                                           LayoutCase{1, 262, 588, 2, 28, L"MainFrame_IM3Row"},
                                           LayoutCase{2, 323, 698, 1, 35, L"MainFrame_IM2RowScroll"},
                                           LayoutCase{3, 262, 636, 3, 28, L"MainFrame_IM3RowScroll"},
                                           LayoutCase{4, 800, 545, 4, 28, L"MainFrame_320x240"},
                                           LayoutCase{5, 1024, 736, 5, 39, L"MainFrame_640x480"}),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return "Mode" + std::to_string(i.param.mode); });

TEST_F(MainLayoutTest, DirectorStopsAtAnAbortAndReportsAFailedModeSetUp)
{
    // Set before the build: nothing runs, both flags cleared.
    m_frame->m_bSwitching = TRUE;
    m_frame->m_bSwitchAbort = TRUE;
    {
        CRecordingBuilder b(m_frame.get(), 0);
        CLayoutDirector d(m_frame.get());
        EXPECT_EQ(d.BuildLayout(&b, L""), LAYOUT_BUILD_ABORTED);
        EXPECT_TRUE(b.m_steps.empty());
        EXPECT_FALSE(m_frame->m_bSwitching);
        EXPECT_FALSE(m_frame->m_bSwitchAbort);
    }
    // Asked for during each step: the build ends after it, the steps done stay done.
    for (int step = 1; step <= 5; ++step)
    {
        m_frame->m_bSwitching = TRUE;
        CRecordingBuilder b(m_frame.get(), step);
        CLayoutDirector d(m_frame.get());
        EXPECT_EQ(d.BuildLayout(&b, L""), LAYOUT_BUILD_ABORTED) << step;
        ASSERT_EQ(b.m_steps.size(), (size_t)step);
        EXPECT_FALSE(m_frame->m_bSwitching);
        EXPECT_FALSE(m_frame->m_bSwitchAbort);
    }
    {
        CRecordingBuilder b(m_frame.get(), 0);
        CLayoutDirector d(m_frame.get());
        EXPECT_EQ(d.BuildLayout(&b, L""), LAYOUT_BUILD_DONE);
        EXPECT_EQ(b.m_steps, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    }
    // An IM layout whose rendezvous file cannot be opened: 4, logged, nothing else done.
    CLogCapture log;
    m_frame->SelectMode(0);
    CIMLayout2Row im(m_frame.get(), m_frame->m_pLayout);
    CLayoutDirector d(m_frame.get());
    EXPECT_EQ(d.BuildLayout(&im, L"C:\\no\\such\\rendezvous.dat"), LAYOUT_BUILD_INIT_FAILED);
    EXPECT_TRUE(log.Contains(L"Fail to init video effect")) << log.All();
    EXPECT_TRUE(m_frame->m_facade.m_calls.empty());
    EXPECT_EQ(m_frame->m_sheet.m_nCalls, 0);
    // No builder at all.
    EXPECT_EQ(d.BuildLayout(NULL, NULL), LAYOUT_BUILD_INIT_FAILED);
}

TEST_F(MainLayoutTest, AtStartUpTheSavedCornerIsUsedUnlessNegativeAndTheWindowStaysOnTheScreen)
{
    m_frame->m_bIsDuringInitialize = TRUE;
    // A corner saved with a negative coordinate (the high half set): ignored, the window keeps its place.
    m_frame->MoveWindow(1000, 400, 50, 50, FALSE);
    CRegDword raw(HKEY_CURRENT_USER, GetProductKeyPath(), L"StandaloneTopLeft", FALSE);
    raw.Set(0x0010FFF0); // x = -16, y = 16
    raw.Write();
    ASSERT_EQ(Build(5), LAYOUT_BUILD_DONE);
    RECT wr;
    m_frame->GetWindowRect(&wr);
    // From (1000, 400) the 1024 x 736 layout is pulled back inside the 1024 x 768 screen.
    EXPECT_EQ(wr.left, 0);
    EXPECT_EQ(wr.top, 32);
    EXPECT_EQ(wr.right - wr.left, 1024);
    // A saved corner inside the screen is used, and the layout stores its own.
    POINT at = {40, 20};
    SetStandaloneTopLeft(&at);
    ASSERT_EQ(Build(4), LAYOUT_BUILD_DONE);
    m_frame->GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 40);
    EXPECT_EQ(wr.top, 20);
    POINT stored = {-1, -1};
    GetStandaloneTopLeft(&stored);
    EXPECT_EQ(stored.x, 40);
    EXPECT_EQ(stored.y, 20);
    // After start-up the saved corner is not read.
    m_frame->m_bIsDuringInitialize = FALSE;
    m_frame->MoveWindow(100, 50, 50, 50, FALSE);
    ASSERT_EQ(Build(4), LAYOUT_BUILD_DONE);
    m_frame->GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.top, 50);
}

TEST_F(MainLayoutTest, WithAvatarsBarredTheEffectTabTakesTheAvatarTabsPlace)
{
    m_frame->m_bIsDuringInitialize = FALSE;
    m_frame->m_bAvatarDisabled = TRUE;
    CRendezvousFile rendezvous(L"layout");
    const wchar_t* info = rendezvous.path.c_str();
    ASSERT_EQ(Build(0, info), LAYOUT_BUILD_DONE);
    CRect avatar, effect, distortion;
    m_frame->m_pLayout->GetRectTag(L"IDR_2ROW_IM_BUTTON_TAB_AVATAR", avatar);
    m_frame->m_pLayout->GetRectTag(L"IDR_2ROW_IM_BUTTON_TAB_EFFECT", effect);
    m_frame->m_pLayout->GetRectTag(L"IDR_2ROW_IM_BUTTON_TAB_DISTORTION", distortion);
    EXPECT_EQ(CtrlRect(IDC_MF_TAB_EFFECT).TopLeft(), avatar.TopLeft());
    EXPECT_EQ(CtrlRect(IDC_MF_TAB_DISTORTION).TopLeft(), effect.TopLeft());
    EXPECT_EQ(CtrlRect(IDC_MF_TAB_FILE_SHARE).TopLeft(), distortion.TopLeft());
    EXPECT_FALSE(m_frame->GetButton(IDC_MF_TAB_AVATAR)->IsWindowEnabled());
    EXPECT_FALSE(Shown(m_frame->GetButton(IDC_MF_TAB_AVATAR)));
    EXPECT_TRUE(Shown(m_frame->GetButton(IDC_MF_TAB_FRAME)));
}

TEST_F(MainLayoutTest, SwitchingFrom640x480To320x240KeepsTheDragBandAndTheModeObjects)
{
    m_frame->m_bIsDuringInitialize = FALSE;
    ASSERT_EQ(Build(5), LAYOUT_BUILD_DONE);
    EXPECT_EQ(m_frame->m_nCaptionBand, 39);
    CStandalone_Mode* mode = m_frame->m_pStandAloneModeInstance;
    ASSERT_EQ(Build(4), LAYOUT_BUILD_DONE);
    EXPECT_EQ(m_frame->m_nCaptionBand, 39);
    EXPECT_EQ(m_frame->m_pStandAloneModeInstance, mode); // made once
    // The frame's hit test follows the band.
    RECT wr;
    m_frame->GetWindowRect(&wr);
    EXPECT_EQ(::SendMessageW(m_frame->GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + 300, wr.top + 38)),
              HTCAPTION);
    EXPECT_NE(::SendMessageW(m_frame->GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + 300, wr.top + 40)),
              HTCAPTION);
    // Burst and timer record change the capture buttons' pictures and texts.
    m_frame->m_bBurstMode = TRUE;
    mode->m_pCurrentHandler = mode->GetTimerRecordHandler();
    ASSERT_EQ(Build(4), LAYOUT_BUILD_DONE);
    CString snap, rec;
    m_frame->GetControl(IDC_MF_SNAPSHOT)->GetWindowText(snap);
    m_frame->GetControl(IDC_MF_CAPTURE)->GetWindowText(rec);
    CString burst, timer;
    burst.LoadString(254);
    timer.LoadString(913);
    EXPECT_EQ(snap, burst);
    EXPECT_EQ(rec, timer);
    // Then to IM: the standalone controls hidden, tab texts cleared.
    CRendezvousFile rendezvous(L"layout");
    const wchar_t* info = rendezvous.path.c_str();
    ASSERT_EQ(Build(1, info), LAYOUT_BUILD_DONE);
    EXPECT_EQ(m_frame->m_nCaptionBand, 39);
    EXPECT_FALSE(Shown(m_frame->GetControl(IDC_MF_CAPTURE)));
    CString tab;
    m_frame->GetControl(IDC_MF_TAB_FRAME)->GetWindowText(tab);
    EXPECT_TRUE(tab.IsEmpty());
    EXPECT_TRUE(Shown(m_frame->GetControl(IDC_MF_TAB_FILE_SHARE)));
}

TEST_F(MainLayoutTest, RoomsAreReadFromTheSkinAndAdjustedPerLayout)
{
    struct Room
    {
        int mode;
        const wchar_t *emotion, *effect, *browser;
        RECT emotionAdjust, effectAdjust, browserAdjust; // added to left, top, right, bottom
    } rooms[] = {
        {0, L"IDR_EMOTION_2ROW_IM_ROOM", L"IDR_EFFECT_2ROW_IM_ROOM", L"IDR_FILEBROWSER_320x240_ROOM", {}, {}, {}},
        {1, L"IDR_EMOTION_3ROW_IM_ROOM", L"IDR_EFFECT_3ROW_IM_ROOM", L"IDR_FILEBROWSER_320x240_ROOM", {4, 5, 0, -1},
         {4, 5, 0, -1}, {}},
        {4, L"IDR_EMOTION_320x240_ROOM", L"IDR_EFFECT_320x240_ROOM", L"IDR_FILEBROWSER_320x240_ROOM", {2, 7, 0, -3},
         {10, 4, 0, -2}, {2, 4, 0, 0}},
        {5, L"IDR_EMOTION_640x480_ROOM", L"IDR_EFFECT_640x480_ROOM", L"IDR_FILEBROWSER_640x480_ROOM", {}, {}, {}},
    };
    m_frame->m_bIsDuringInitialize = FALSE;
    CRendezvousFile rendezvous(L"layout");
    const wchar_t* info = rendezvous.path.c_str();
    auto adjusted = [this](const wchar_t* tag, const RECT& a) {
        CRect r;
        m_frame->m_pLayout->GetRectTag(tag, r);
        return CRect(r.left + a.left, r.top + a.top, r.right + a.right, r.bottom + a.bottom);
    };
    for (const Room& r : rooms)
    {
        ASSERT_EQ(Build(r.mode, IsIMMode(r.mode) ? info : L""), LAYOUT_BUILD_DONE) << r.mode;
        EXPECT_EQ(CRect(m_frame->m_rcEmotionRoom), adjusted(r.emotion, r.emotionAdjust)) << r.mode;
        EXPECT_EQ(CRect(m_frame->m_rcEffectRoom), adjusted(r.effect, r.effectAdjust)) << r.mode;
        EXPECT_EQ(CRect(m_frame->m_rcFileBrowserRoom), adjusted(r.browser, r.browserAdjust)) << r.mode;
        // The lists of the layout take their category's item size.
        SIZE item = m_frame->m_pListViews[MAIN_LIST_AVATAR]->GetItemSize();
        EXPECT_EQ(item.cx, r.mode == 1 ? 60 : 84) << r.mode;
        const ListCategory* cat = m_frame->m_pListViews[MAIN_LIST_AVATAR]->GetCategory();
        ASSERT_TRUE(cat);
        EXPECT_EQ(cat->name, CString(r.mode == 1 ? L"SmallIM_Icon" : L"NormalIcon")) << r.mode;
        // The icon spacing is the item size plus the layout's spacing.
        const SIZE spacing[] = {{34, 9}, {3, 4}, {0, 0}, {0, 0}, {9, 4}, {20, 8}};
        DWORD sp = (DWORD)::SendMessageW(m_frame->m_pListViews[MAIN_LIST_AVATAR]->GetSafeHwnd(), LVM_GETITEMSPACING,
                                         FALSE, 0);
        EXPECT_EQ((int)LOWORD(sp), item.cx + spacing[r.mode].cx) << r.mode;
        EXPECT_EQ((int)HIWORD(sp), item.cy + spacing[r.mode].cy) << r.mode;
    }
}

// The 640x480 layout with MJPEG support takes its own kind and the "_1" rooms and bars.
TEST_F(MainLayoutTest, The640x480LayoutFollowsTheStoredMjpegSupport)
{
    struct Case
    {
        int stored; // -1: no value
        int kind;
        const wchar_t* browser;
    } cases[] = {
        {-1, 5, L"IDR_FILEBROWSER_640x480_ROOM"},
        {0, 5, L"IDR_FILEBROWSER_640x480_ROOM"},
        {1, 6, L"IDR_FILEBROWSER_640x480_ROOM_1"},
    };
    m_frame->m_bIsDuringInitialize = FALSE;
    for (const Case& c : cases)
    {
        if (c.stored >= 0)
            SetPrefFlag(c.stored, L"IsSupportMJPEG");
        ASSERT_EQ(Build(5), LAYOUT_BUILD_DONE) << c.stored;
        EXPECT_EQ(m_frame->m_nLayoutKind, c.kind) << c.stored;
        CRect room;
        ASSERT_EQ(m_frame->m_pLayout->GetRectTag(c.browser, room), S_OK) << c.stored;
        EXPECT_EQ(CRect(m_frame->m_rcFileBrowserRoom), room) << c.stored;
    }
}

TEST_F(MainLayoutTest, AFrameWithoutSkinControlsOrListsIsLaidOutWithoutACrash)
{
    // No layout, no controls, no lists, no engine facade or settings sheet: the
    // fixture's frame before it builds anything.
    CTestMainFrame bare(NULL);
    bare.m_pFxRecWrapper = NULL;
    bare.m_pSettingSheet = NULL;
    ASSERT_TRUE(bare.CreateEx(WS_EX_TOOLWINDOW, NULL, L"", WS_POPUP, 0, 0, 100, 100, NULL, NULL));
    bare.m_bIsDuringInitialize = FALSE;
    for (int mode = 0; mode <= 5; ++mode)
    {
        bare.m_eCurMode = mode;
        std::unique_ptr<CLayoutBuilder> b(MakeBuilder(mode, &bare));
        CLayoutDirector d(&bare);
        EXPECT_EQ(d.BuildLayout(b.get(), L""), LAYOUT_BUILD_DONE) << mode;
        RECT wr;
        bare.GetWindowRect(&wr);
        EXPECT_EQ(wr.right - wr.left, b->GetWindowSize().cx) << mode;
        EXPECT_TRUE(::IsRectEmpty(&bare.m_rcEffectRoom)) << mode;
    }
    // Without a window the director still runs; a null frame is refused.
    CMainFrame none;
    std::unique_ptr<CLayoutBuilder> b(MakeBuilder(4, &none));
    EXPECT_EQ(CLayoutDirector(&none).BuildLayout(b.get(), NULL), LAYOUT_BUILD_DONE);
    EXPECT_EQ(CLayoutDirector(NULL).BuildLayout(b.get(), NULL), LAYOUT_BUILD_INIT_FAILED);
}
