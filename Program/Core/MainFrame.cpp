// The main frame's object, creation, controls and destruction.
#include "Program/Core/MainFrame.h"

#include <ole2.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/ImageRegion.h"
#include "Program/Common/LanguageSwitch.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/SessionNotification.h"
#include "Program/Common/SharedLocks.h"
#include "Program/Common/SkinFolder.h"
#include "Program/Component/BaseListView.h"
#include "Program/Component/DragDropDecorator.h"
#include "Program/Component/HyperLink.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Definition/StagehallSite.h"

namespace
{
const UINT kListIds[MAIN_LIST_COUNT] = {163, 1021, 166, 305, 306, 304, 1011};
// The built-in address of the online effects-sharing service.
const WCHAR kStagehallURL[] = STAGEHALL_SITE_URL;


// Emptied slots are set to null, so a second pass over the same array, as when both OnDestroy and
// the destructor free the frame's objects, deletes nothing twice.
void DeleteBitmaps(HBITMAP* bitmaps, int count)
{
    for (int i = 0; i < count; ++i)
        if (bitmaps[i])
        {
            ::DeleteObject(bitmaps[i]);
            bitmaps[i] = NULL;
        }
}

TEXT_COLOR ButtonTextColors()
{
    // Slots 3 and 7 hold the same fixed colour, while the other six come from the colour getters.
    // Their results are dereferenced unchecked, so each getter must return a valid pointer.
    TEXT_COLOR c;
    c.color[0] = *GetBtnTextColor0();
    c.color[1] = *GetBtnTextColor1();
    c.color[2] = *GetBtnTextColor2();
    c.color[3] = 0x817874;
    c.color[4] = *GetBtnTextColor4();
    c.color[5] = *GetBtnTextColor5();
    c.color[6] = *GetBtnTextColor6();
    c.color[7] = 0x817874;
    return c;
}
} // namespace

// Starts with null pointers and cleared ownership flags, so that __FreeOwnedObjects can run even
// on a frame that never got a window. Whatever needs the window handle, such as controls, lists
// and the engine wrapper, waits for OnCreate.
CMainFrame::CMainFrame()
    : m_eCurMode(MODE_NONE), m_pIMModeInstance(NULL), m_pStandAloneModeInstance(NULL), m_pFxRecWrapper(NULL),
      m_pSettingSheet(NULL), m_pLayout(NULL), m_pAppLayout(NULL), m_pQuillon(NULL), m_pTrayIcon(NULL),
      m_pEffectsSiteLink(NULL), m_strEffectsSiteURL(kStagehallURL), m_bSwitching(FALSE), m_bSwitchAbort(FALSE),
      m_bBusy(FALSE), m_bIsDuringInitialize(TRUE), m_bIsQuitting(FALSE), m_bRecording(FALSE), m_rcWindow(),
      m_rcFrame{0, 0, 800, 545}, m_nLayoutKind(0), m_nCaptionBand(28), m_bAvatarDisabled(FALSE),
      m_bNoAvatarPlugin(TRUE), m_bBlackListed(FALSE), m_bBurstMode(FALSE), m_nBurstShotsLeft(0), m_nViewIndex(0),
      m_nPendingMode(MODE_NONE), m_nWaitTimer(0), m_nThumbnailTimer(0), m_bFirstPaintPending(FALSE), m_nUIStep(-1),
      m_bSuspendImages{TRUE, TRUE, TRUE}, m_bIMRelayout(FALSE),
      m_bDeviceChangePending(FALSE), m_bThumbnailGrabbed(FALSE),
      m_bEnterConnectMode(FALSE), m_nModeAtDisconnect(MODE_NONE), m_bDisplayChanged(FALSE), m_pResumeInfo(NULL),
      m_nMediaFilter(0), m_pShareSlider(NULL), m_pMediaFilterCombo(NULL), m_hDropDownIcons(), m_hOemLogo(NULL),
      m_pListViews(), m_rcEmotionRoom(), m_rcEffectRoom(), m_rcFileBrowserRoom(), m_hBarThumbs(),
      m_pFreeHandDlg(NULL), m_pUpdateChecker(NULL), m_nBurstTimer(0), m_pCountDown(NULL), m_pCountDownOverlay(NULL),
      m_bCountDownArmed(FALSE), m_bCountDownFinished(FALSE),
      m_pUpgradeDlg(NULL), m_nSlideShowTimer(0), m_nShownShareIndex(-1), m_nAppliedList(-1), m_nAppliedItem(-1),
      m_nDragCursor(2), m_bStorePage(FALSE), m_pShareList(NULL),
      m_hPaintCache(NULL), m_rcPaintCache(), m_nPaintCacheView(-1),
      m_hRegions(),
      m_bOwnsWrapper(FALSE), m_bOwnsSettingSheet(FALSE), m_bComInitialised(FALSE), m_bLocksTaken(FALSE),
      m_bSessionRegistered(FALSE), m_bInHotKey(FALSE), m_bScreenSaverWasActive(FALSE),
      m_bScreenSaverTaken(FALSE)
{
    __CreateEffectObjects();
    m_pEffectsSiteLink = new CHyperLink();
    // S_FALSE, meaning COM was already initialised on this thread, counts as success too and needs
    // its own CoUninitialize. A failure must not be balanced, hence the flag.
    m_bComInitialised = SUCCEEDED(::CoInitialize(NULL));
    m_pTrayIcon = new CTrayIcon();
    CString url;
    GetPrefString(url, L"StagehallURL", L"");
    // An empty or absent preference keeps the built-in address set in the initialiser list.
    if (!url.IsEmpty())
        m_strEffectsSiteURL = url;
}

CMainFrame::~CMainFrame()
{
    // A frame whose window never ran its destruction still frees what it holds.
    if (IsWindow())
        DestroyWindow();
    // After a regular destruction OnDestroy has already done this, and the second run finds only
    // null pointers and cleared flags. The cached regions are freed here and not there, and COM is
    // closed last, after the wrapper with its interface pointers is gone.
    __FreeOwnedObjects();
    for (HRGN& r : m_hRegions)
        if (r)
        {
            ::DeleteObject(r);
            r = NULL;
        }
    if (m_bComInitialised)
        ::CoUninitialize();
}

// Frees everything the window's life needed, in an order where users go before what they use. It
// may run twice, so each step must leave a null pointer or a cleared flag behind; keep that up
// when adding a member.
void CMainFrame::__FreeOwnedObjects()
{
    delete m_pResumeInfo;
    m_pResumeInfo = NULL;
    // The drawing dialog goes before the modes its target drives.
    DestroyFreeHandDialog();
    __FreeCaptureObjects();
    // The modes stop what they run before the lists, controls and layout they use go.
    delete m_pIMModeInstance;
    m_pIMModeInstance = NULL;
    delete m_pStandAloneModeInstance;
    m_pStandAloneModeInstance = NULL;
    // The share list goes before the strip's list and its order.
    __FreeSharingObjects();
    // The lists go while the controls and the layout still exist.
    CreateLists(FALSE);
    __FreeEffectObjects();
    // Only drops the borrowed control pointers; the controls themselves are destroyed in
    // InitUI(FALSE). This order leaves no moment in which m_pShareSlider or the map points at a
    // dead control.
    InitControls(FALSE);
    InitUI(FALSE);
    DeleteBitmaps(m_hDropDownIcons, 4);
    DeleteBitmaps(&m_hOemLogo, 1);
    // A sheet that came from elsewhere is merely forgotten; the frame deletes only the one it made
    // in OnCreate.
    if (m_bOwnsSettingSheet)
    {
        delete m_pSettingSheet;
        m_bOwnsSettingSheet = FALSE;
    }
    m_pSettingSheet = NULL;
    if (m_pTrayIcon)
    {
        // The icon is taken out of the notification area while its window still exists; otherwise
        // it could linger there after the window has gone.
        m_pTrayIcon->Remove();
        if (m_pTrayIcon->IsWindow())
            m_pTrayIcon->DestroyWindow();
        delete m_pTrayIcon;
        m_pTrayIcon = NULL;
    }
    delete m_pEffectsSiteLink;
    m_pEffectsSiteLink = NULL;
    __FreeCommandObjects();
    // The wrapper goes last because the modes and the drawing dialog freed above may still call it
    // while they stop.
    if (m_bOwnsWrapper)
    {
        delete m_pFxRecWrapper;
        m_bOwnsWrapper = FALSE;
    }
    m_pFxRecWrapper = NULL;
}

// Routes messages by number, and several controls share a handler. Each of the seven lists needs
// its own LLN_MOUSE and LLN_MOUSEWHEEL line, so a new list stays deaf to both until it is added
// here. Right click is routed for 163, 166 and 304 only, info tips for those three and 1011.
BEGIN_MESSAGE_MAP(CMainFrame, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_NCHITTEST()
    ON_WM_COPYDATA()
    ON_MESSAGE(WM_POWERBROADCAST, OnPowerBroadcast)
    ON_MESSAGE(WM_WTSSESSION_CHANGE, OnFastUserSwitch)
    ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSessionMsg)
    ON_MESSAGE(WM_ENDSESSION, OnEndSessionMsg)
    ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChangeMsg)
    ON_MESSAGE(WM_CHANGE_MODE, OnChangeMode)
    ON_MESSAGE(WM_UI_DEPENDENT_UPDATE, OnUIDependentUpdate)
    ON_MESSAGE(WM_UI_INDEPENDENT_UPDATE, OnUIIndependentUpdate)
    ON_MESSAGE(WM_ACCEPT_ARRIVAL_DEVICE, OnAcceptArrivalDevice)
    ON_MESSAGE(WM_IM_RELAYOUT_DONE, OnIMRelayoutDone)
    ON_COMMAND(ID_APP_EXIT_BUTTON, OnExitCommand)
    ON_COMMAND(ID_TRAY_EXIT, OnExitCommand)
    ON_COMMAND(ID_RESET, OnResetCommand)
    ON_COMMAND(ID_MINIMIZE, OnMinimizeCommand)
    ON_COMMAND(ID_TRAY_RESTORE, OnRestoreCommand)
    ON_COMMAND(1026, OnFreeHandDraw)
    ON_COMMAND(144, OnSnapshot)
    ON_COMMAND(351, StartRecord)
    ON_COMMAND(355, OnStopRecord)
    ON_COMMAND(1001, OnRecordMenu)
    ON_COMMAND(1006, OnRecordNormal)
    ON_COMMAND(1007, OnRecordTimer)
    ON_COMMAND(1023, OnTimeStamp)
    ON_COMMAND(1024, ToggleCountDown)
    ON_MESSAGE(WM_FXR_FILE_SPLIT, OnFileSplit)
    ON_MESSAGE(WM_STILL_IMAGE_SAVED, OnStillImageSaved)
    ON_MESSAGE(WM_STOP_RECORD_DISK_LOW, OnStopRecordDiskLow)
    ON_WM_MOVE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove)
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
    ON_MESSAGE(WM_ACTIVATE, OnActivateMsg)
    ON_COMMAND(1000, OnSnapshotMenu)
    ON_COMMAND(1003, OnSingleSnapshot)
    ON_COMMAND(1004, OnBurstSnapshot)
    ON_COMMAND(1430, OnFullScreen)
    ON_COMMAND(1181, OnSlideShowStopButton)
    ON_COMMAND(1410, OnReadme)
    ON_COMMAND(137, OnTutorial)
    ON_COMMAND(138, OnOffers)
    ON_COMMAND(140, OnStorePage)
    ON_COMMAND(141, OnHelp)
    ON_COMMAND(ID_TRAY_HELP, OnHelp)
    ON_COMMAND(139, OnSettings)
    ON_COMMAND(356, OnAbout)
    ON_COMMAND(ID_TRAY_ABOUT, OnAbout)
    ON_NOTIFY(NM_RCLICK, 163, OnEffectListRightClick)
    ON_NOTIFY(NM_RCLICK, 166, OnEffectListRightClick)
    ON_NOTIFY(NM_RCLICK, 304, OnMediaListRightClick)
    ON_NOTIFY(LVN_GETINFOTIPW, 163, OnListInfoTip)
    ON_NOTIFY(LVN_GETINFOTIPW, 166, OnListInfoTip)
    ON_NOTIFY(LVN_GETINFOTIPW, 1011, OnListInfoTip)
    ON_NOTIFY(LVN_GETINFOTIPW, 304, OnListInfoTip)
    ON_NOTIFY(LLN_MOUSE, 163, OnListMouse)
    ON_NOTIFY(LLN_MOUSE, 1021, OnListMouse)
    ON_NOTIFY(LLN_MOUSE, 166, OnListMouse)
    ON_NOTIFY(LLN_MOUSE, 305, OnListMouse)
    ON_NOTIFY(LLN_MOUSE, 306, OnListMouse)
    ON_NOTIFY(LLN_MOUSE, 304, OnListMouse)
    ON_NOTIFY(LLN_MOUSE, 1011, OnListMouse)
    ON_NOTIFY(LLN_MOUSEWHEEL, 163, OnListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, 1021, OnListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, 166, OnListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, 305, OnListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, 306, OnListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, 304, OnListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, 1011, OnListWheel)
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT)
{
    // Capture lock first, then device lock; OnDestroy releases them in reverse. The flag is set
    // before Default can fail, because a creation that returns -1 still destroys the window and
    // must give the locks back.
    AcquireCaptureLock();
    AcquireDeviceLock();
    m_bLocksTaken = TRUE;
    if (Default() == -1)
        return -1;
    CenterWindow();
    // Without these two entries the system menu offers no way to resize a frame whose layout is
    // built for a fixed 800 by 545.
    HMENU sys = ::GetSystemMenu(m_hWnd, FALSE);
    if (sys)
    {
        ::RemoveMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND);
        ::RemoveMenu(sys, SC_SIZE, MF_BYCOMMAND);
    }
    // The order matters: InitUI creates the controls, InitControls files them by id and finds the
    // slider, and the filter combo is then looked up through that map.
    InitUI(TRUE);
    InitControls(TRUE);
    InitTrayIcon();
    InitMediaFilterCombo();
    if (m_pShareSlider)
    {
        m_pShareSlider->EnableWindow(TRUE);
        m_pShareSlider->EnableIndexThumb(FALSE);
        m_pShareSlider->EnableMagnifyThumb(FALSE);
        m_pShareSlider->DrawMarkInOutLine(FALSE);
        m_pShareSlider->EnableMarkInOutThumb(FALSE);
        m_pShareSlider->EnableMove(FALSE);
        m_pShareSlider->SetSelNum(1);
        m_pShareSlider->SetSelPos(0, 0, 0);
    }
    // Returning 0 keeps the window alive although the rest of the set-up is skipped. The settings
    // sheet and the wrapper can therefore still be null in a living frame, which is why their
    // users check them.
    if (!CreateLists(TRUE))
        return 0;
    m_bSessionRegistered = RegisterSessionNotification(m_hWnd, 0);
    ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &m_bScreenSaverWasActive, 0);
    ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, NULL, SPIF_SENDCHANGE);
    // Tells OnDestroy that the user's setting was read and replaced. Without the flag, a frame
    // that stopped earlier would write back the initial FALSE and switch off a screen saver it
    // never touched.
    m_bScreenSaverTaken = TRUE;
    ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    if (!m_pSettingSheet)
    {
        m_pSettingSheet = new CSettingSheetDlg(m_pAppLayout, this, 0);
        m_bOwnsSettingSheet = TRUE;
        m_pSettingSheet->SetPagesFlag(TRUE);
    }
    if (!m_pFxRecWrapper)
    {
        // Needs the window handle, which receives the engine's messages. A wrapper comes back even
        // when the engine could not be started, so a non-null pointer does not prove there is an
        // engine.
        m_pFxRecWrapper = CFxRecWrapper::CreateWithEngine(m_hWnd);
        m_bOwnsWrapper = TRUE;
    }
    m_bNoAvatarPlugin = !IsAvatarPluginPresent();
    return 0;
}

void CMainFrame::InitUI(BOOL create)
{
    if (!create)
    {
        // The controls were built on the layout, so they are destroyed before it.
        if (m_pQuillon)
        {
            m_pQuillon->DestroyCtrl();
            delete m_pQuillon;
            m_pQuillon = NULL;
        }
        delete m_pLayout;
        m_pLayout = NULL;
        return;
    }
    WCHAR skin[MAX_PATH] = {0}, folder[MAX_PATH] = {0}, header[MAX_PATH] = {0};
    GetSkinFolder(skin);
    // The file name is appended directly, so GetSkinFolder has to leave a trailing backslash. A
    // path that does not fit into MAX_PATH trips the runtime's parameter check instead of being
    // cut.
    wcscat_s(skin, MAX_PATH, L"skin_MainFrame.xml");
    GetSkinResolutionFolder(folder);
    GetResourceHeaderPath(header);
    m_rcFrame = {0, 0, 800, 545};
    CRect view(m_rcFrame);
    ViewTag* parent = m_pAppLayout ? m_pAppLayout->GetViewTag() : NULL;
    m_pLayout = new CTessary(folder, skin, parent, &view);
    m_pQuillon = new CQuillon(this, folder, m_pLayout, parent);
    float x = 0, y = 0, w = (float)view.Width(), h = (float)view.Height();
    // The layout is placed first, since the background painted next for the current view depends
    // on the positions.
    m_pLayout->RefreshLayout(&view, &x, &y, &w, &h, TRUE);
    HBITMAP background = NULL;
    m_pLayout->SDPaintView(NULL, &view, m_nViewIndex, &background, NULL, 0);
    LOGFONTW lf = {};
    CFont* font = GetNormalFont();
    BOOL haveFont = font && font->GetLogFont(&lf);
    // The painted background is only lent to the controls: the frame deletes it right afterwards,
    // so none of them may hold on to the handle. Without a usable font, null is passed.
    m_pQuillon->CreateCtrl(haveFont ? &lf : NULL, background, AfxGetResourceHandle(), header);
    if (background)
        ::DeleteObject(background);

    struct Category
    {
        LPCWSTR name;
        int cx, cy, margin;
        LPCWSTR prefix;
    };
    const Category categories[] = {
        {L"NormalIcon", 80, 60, 2, L"IDP_ROOM_STRIPBITMAP_"},
        {L"SmallIcon", 53, 39, 2, L"IDP_ROOM_SMALL_STRIPBITMAP_"},
        {L"SmallIM_Icon", 62, 46, 2, L"IDP_ROOM_IM_STRIPBITMAP_"},
        {L"FreeHandDraw_Color_Icon", 24, 24, 8, L"IDP_ROOM_FHD_COLORBITMAP_"},
        {L"IMFreeHandDraw_Color_Icon", 25, 22, 6, L"IDP_ROOM_IMFHD_COLORBITMAP_"},
    };
    // The order is part of the contract with RegisterListCategory, which takes the four strips by
    // position. Prefix and state make up the image tag: the first category loads
    // IDP_ROOM_STRIPBITMAP_SELECT as strips[0].
    const LPCWSTR states[4] = {L"SELECT", L"NORMAL", L"HIGHLIGHT", L"SELECT_AND_SHINE"};
    for (const Category& c : categories)
    {
        HBITMAP strips[4] = {};
        for (int i = 0; i < 4; ++i)
            m_pLayout->LoadImageTag(CString(c.prefix) + states[i], strips[i]);
        RegisterListCategory(c.name, c.cx, c.cy, c.margin, strips[0], strips[1], strips[2], strips[3]);
    }
    const LPCWSTR icons[4] = {L"IDP_DROP_DOWN_ICON_CAPTURE", L"IDP_DROP_DOWN_ICON_TIMER_CAPTURE",
                              L"IDP_DROP_DOWN_ICON_SNAPSHOT", L"IDP_DROP_DOWN_ICON_BURST"};
    // These four bitmaps stay with the frame until __FreeOwnedObjects deletes them.
    for (int i = 0; i < 4; ++i)
        m_pLayout->LoadImageTag(icons[i], m_hDropDownIcons[i]);
    CString logo = GetExeFolder() + L"OEM logo.png";
    // Off by default; the logo needs both the preference and the picture beside the program. Its
    // colours are premultiplied because Windows alpha blending expects them so.
    if (ReadPrefFlag(L"oemlogo", FALSE) && ::GetFileAttributesW(logo) != INVALID_FILE_ATTRIBUTES)
    {
        m_hOemLogo = LoadBitmapFromFile(logo, NULL, NULL);
        if (m_hOemLogo)
            PremultiplyAlpha(m_hOemLogo);
    }
}

void CMainFrame::InitControls(BOOL create)
{
    if (!create)
    {
        // Nothing is destroyed here: the map and the two pointers only refer to controls that
        // m_pQuillon manages.
        m_controls.clear();
        m_pShareSlider = NULL;
        m_pMediaFilterCombo = NULL;
        return;
    }
    if (!m_pQuillon)
        return;
    m_controls.clear();
    for (int i = 0; i < m_pQuillon->GetCtrlCount(); ++i)
    {
        CWnd* c = m_pQuillon->GetCtrlAt(i);
        if (c && c->IsWindow())
            m_controls[(UINT)c->GetDlgCtrlID()] = c;
    }
    // Removing the id makes later lookups return null, so no other method can bring the control
    // back. With full screen not enabled, for example, EnableCaptureButtons still lists 1430 but
    // passes over it.
    auto hideAndForget = [this](UINT id) {
        if (CWnd* c = GetControl(id))
            c->ShowWindow(SW_HIDE);
        m_controls.erase(id);
    };
    auto show = [this](UINT id, int cmd) {
        if (CWnd* c = GetControl(id))
            c->ShowWindow(cmd);
    };
    auto enable = [this](UINT id, BOOL on) {
        if (CQButton* b = GetButton(id))
            b->EnableWindow(on);
        else if (CWnd* c = GetControl(id))
            c->EnableWindow(on);
    };
    auto text = [this](UINT id, UINT textId) {
        CString s;
        s.LoadString(textId);
        if (CWnd* c = GetControl(id))
            c->SetWindowTextW(s);
    };
    // Hidden only; they stay in the map and can be shown again later.
    for (UINT id : {1035u, 1036u, 1037u, 1038u, 1010u, 1181u})
        show(id, SW_HIDE);
    if (!ReadPrefFlag(L"EnableFullscreen", FALSE))
        hideAndForget(1430);
    enable(138, FALSE);
    enable(356, FALSE);
    if (::GetFileAttributesW(GetTutorialFilePath()) == INVALID_FILE_ATTRIBUTES)
        hideAndForget(137);
    // The first number is the control, the second the string resource: the record button 351 gets
    // string 253.
    text(144, 145);
    text(351, 253);
    text(355, 251);
    text(1026, 1050);
    if (!ReadPrefFlag(L"IsSupportYouTube", TRUE))
        hideAndForget(350);
    // With the preference set, 358 is visible but disabled; otherwise it is hidden. In both cases
    // it stays in the map.
    if (ReadPrefFlag(L"IsSupportMJPEG", FALSE))
        enable(358, FALSE);
    else
        show(358, SW_HIDE);
    if (CQButton* tab = GetButton(135))
        tab->SetCheck(1);
    text(1449, 1449);
    if (CQStatic* caption = dynamic_cast<CQStatic*>(GetControl(1449)))
    {
        caption->SetTextColor(RGB(255, 255, 255));
        caption->EnableVCenter(TRUE);
    }
    if (CWnd* edit = GetControl(1450))
        edit->SendMessage(EM_SETREADONLY, TRUE, 0);
    m_pShareSlider = dynamic_cast<CQSelectSlider*>(GetControl(1189));
    TEXT_COLOR colours = ButtonTextColors();
    for (UINT id : {351u, 355u, 144u, 1026u, 139u, 357u, 350u, 353u, 358u, 1020u, 135u, 301u, 302u})
        if (CQButton* b = GetButton(id))
            b->SetTextColor(colours);
    CString burst;
    GetBurstCount(burst);
    // Text that is empty or no number reads as 0 and leaves the mode alone, as does "1"; "5"
    // switches burst mode on.
    if (_wtoi(burst) > 1)
        m_bBurstMode = TRUE;
}

void CMainFrame::InitTrayIcon()
{
    if (!m_pTrayIcon)
        return;
    HICON icon = (HICON)::LoadImageW(::GetModuleHandleW(NULL), MAKEINTRESOURCEW(153), IMAGE_ICON, 16, 16, 0);
    // The stock application icon steps in when the program's own cannot be loaded, so the tray
    // entry is not left without a picture.
    if (!icon)
        icon = ::LoadIconW(NULL, IDI_APPLICATION);
    m_pTrayIcon->SetIcon(icon, kTrayIconId);
    m_pTrayIcon->SetTooltip(GetAppTitle());
    m_pTrayIcon->SetNotify(m_hWnd, WM_TRAY_NOTIFY);
}

void CMainFrame::InitMediaFilterCombo()
{
    m_pMediaFilterCombo = dynamic_cast<CQComboBox*>(GetControl(314));
    if (!m_pMediaFilterCombo)
        return;
    ::SetWindowPos(m_pMediaFilterCombo->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_pMediaFilterCombo->SetFont(GetNormalFont());
    TEXT_COLOR colours = ButtonTextColors();
    m_pMediaFilterCombo->SetTextColor(colours);
    m_pMediaFilterCombo->SetDropDownTextColor(colours);
    m_pMediaFilterCombo->SetDropDownBkColor(*GetDropDownBkColor());
    // Emptied first, so that a repeated call does not double the entries.
    m_pMediaFilterCombo->ResetContent();
    // The position in the combo is the filter number, not the string id: filter 1 shows string 257
    // and filter 2 string 256. Reordering these changes what m_nMediaFilter selects.
    const UINT texts[3] = {255, 257, 256};
    for (int i = 0; i < 3; ++i)
    {
        CString s;
        s.LoadString(texts[i]);
        m_pMediaFilterCombo->InsertString(i, s);
    }
    m_pMediaFilterCombo->SetCurSel(m_nMediaFilter);
}

BOOL CMainFrame::CreateLists(BOOL create)
{
    return __CreateLists(create);
}

void CMainFrame::OnDestroy()
{
    if (m_bSessionRegistered)
    {
        UnregisterSessionNotification(m_hWnd);
        m_bSessionRegistered = FALSE;
    }
    if (m_bScreenSaverTaken)
    {
        // The screen saver as the user had it, not forced on.
        ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, m_bScreenSaverWasActive, NULL, SPIF_SENDCHANGE);
        ::SetThreadExecutionState(ES_CONTINUOUS);
        m_bScreenSaverTaken = FALSE;
    }
    StopThumbnailTimer();
    if (m_nWaitTimer)
    {
        KillTimer(TIMER_ID_WAIT_UI_SWITCH_ABORT);
        m_nWaitTimer = 0;
    }
    // Runs while the window handle is still valid, because the objects freed here have timers and
    // child windows on it. The locks follow only after the capture objects and the wrapper are
    // gone.
    __FreeOwnedObjects();
    Default();
    if (m_bLocksTaken)
    {
        ReleaseDeviceLock();
        ReleaseCaptureLock();
        m_bLocksTaken = FALSE;
    }
}

// ---------------------------------------------------------------- regions

HRGN CMainFrame::__SetRegion(int layout, LPCWSTR backgroundTag, BOOL apply)
{
    // With apply the window gets the region and the result is NULL, whether or not that worked.
    // Without it the caller receives a copy and must delete it; NULL then means a bad number or a
    // region that could not be built.
    if (layout < 0 || layout >= 7)
        return NULL;
    // Each region is built once and cached under its number until the destructor. The tag counts
    // only on that first call, so one number must always go with the same tag.
    if (!m_hRegions[layout] && m_pLayout)
    {
        CLayoutRegion region(m_pLayout, backgroundTag);
        m_hRegions[layout] = region.Copy();
    }
    if (!m_hRegions[layout])
        return NULL;
    // SetWindowRgn takes over the handle it is given, so the window gets a copy and the cached
    // region stays usable for the next switch.
    HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(copy, m_hRegions[layout], NULL, RGN_COPY);
    if (!apply)
        return copy;
    // The window owns the region from here on.
    if (!IsWindow() || !::SetWindowRgn(m_hWnd, copy, FALSE))
        ::DeleteObject(copy);
    return NULL;
}

HRGN CMainFrame::SetRegionIM2Row(BOOL apply) { return __SetRegion(0, L"IDP_BACKGROUND_IM_2ROW", apply); }
HRGN CMainFrame::SetRegionIM3Row(BOOL apply) { return __SetRegion(1, L"IDP_BACKGROUND_IM_3ROW", apply); }
HRGN CMainFrame::SetRegionIM2RowEx(BOOL apply) { return __SetRegion(2, L"IDP_BACKGROUND_IM_2ROW_EX", apply); }
HRGN CMainFrame::SetRegionIM3RowEx(BOOL apply) { return __SetRegion(3, L"IDP_BACKGROUND_IM_3ROW_EX", apply); }
HRGN CMainFrame::SetRegion320x240(BOOL apply) { return __SetRegion(4, L"IDP_BACKGROUND_320X240", apply); }
HRGN CMainFrame::SetRegion640x480(BOOL apply)
{
    // The two backgrounds have separate numbers, 5 and 6, so a changed preference does not pick up
    // the region cached for the other one.
    return ReadPrefFlag(L"IsSupportMJPEG", FALSE) ? __SetRegion(6, L"IDP_BACKGROUND_640X480_1", apply)
                                          : __SetRegion(5, L"IDP_BACKGROUND_640X480", apply);
}

HRGN CMainFrame::__RegionFor(int viewIndex, BOOL apply)
{
    // View indexes and region numbers differ: view 1 is the extended two-row region with number 2,
    // and view 2 is the plain three-row region with number 1. Any other value, negative ones
    // included, falls to 640 by 480.
    switch (viewIndex)
    {
    case 0: return SetRegionIM2Row(apply);
    case 1: return SetRegionIM2RowEx(apply);
    case 2: return SetRegionIM3Row(apply);
    case 3: return SetRegionIM3RowEx(apply);
    case 4: return SetRegion320x240(apply);
    default: return SetRegion640x480(apply);
    }
}

// ---------------------------------------------------------------- controls and button states

CWnd* CMainFrame::GetControl(UINT id) const
{
    // Uses find because indexing the map would add a null entry for every unknown id. Null is a
    // normal answer, for instance for controls dropped in InitControls.
    auto it = m_controls.find(id);
    return it == m_controls.end() ? NULL : it->second;
}

CQButton* CMainFrame::GetButton(UINT id) const
{
    return dynamic_cast<CQButton*>(GetControl(id));
}

CListViewDecorator* CMainFrame::GetListDecorator(int list) const
{
    // The static cast below is valid only because real lists are ruled out here; they answer NULL
    // like a missing list or a number out of range.
    if (list < 0 || list >= MAIN_LIST_COUNT || !m_pListViews[list] || m_pListViews[list]->IsRealList())
        return NULL;
    return static_cast<CListViewDecorator*>(m_pListViews[list]);
}

void CMainFrame::__EnableButtons(const UINT* ids, size_t count, BOOL enable)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Ids without a control are skipped, so callers can pass fixed tables whatever the skin
        // and the preferences left in place.
        if (CQButton* b = GetButton(ids[i]))
            b->EnableWindow(enable);
        else if (CWnd* c = GetControl(ids[i]))
            c->EnableWindow(enable);
    }
}

namespace
{
const UINT kCaptureButtons[] = {144, 1000, 351, 1001, 1026, 357, 139, 1430};
}

void CMainFrame::EnableCaptureButtons()
{
    __EnableButtons(kCaptureButtons, sizeof(kCaptureButtons) / sizeof(kCaptureButtons[0]), TRUE);
}

void CMainFrame::DisableCaptureButtons()
{
    __EnableButtons(kCaptureButtons, sizeof(kCaptureButtons) / sizeof(kCaptureButtons[0]), FALSE);
    // 358 is not in kCaptureButtons, so EnableCaptureButtons does not switch it back on.
    const UINT converter[] = {358};
    __EnableButtons(converter, 1, FALSE);
}

void CMainFrame::DisableCaptureButtonsKeepSettings()
{
    DisableCaptureButtons();
    // The settings button 139 was just disabled with the rest and comes back only when there is a
    // capture device and no mode switch is running.
    if (m_pSettingSheet && m_pSettingSheet->HasCaptureDevice() && !m_bSwitching)
    {
        const UINT settings[] = {139};
        __EnableButtons(settings, 1, TRUE);
    }
}

void CMainFrame::__ShowRecordButtons(BOOL recording)
{
    // Record and stop take turns; stop waits for the record command to enable it.
    if (CQButton* b = GetButton(351))
    {
        b->ShowWindow(recording ? SW_HIDE : SW_SHOW);
        b->EnableWindow(!recording);
    }
    if (CQButton* b = GetButton(355))
    {
        b->ShowWindow(recording ? SW_SHOW : SW_HIDE);
        b->EnableWindow(FALSE);
    }
    const UINT others[] = {1001, 144, 1000, 1026, 357, 139};
    __EnableButtons(others, sizeof(others) / sizeof(others[0]), !recording);
}

void CMainFrame::ResetRecordButtons()
{
    __ShowRecordButtons(FALSE);
}

void CMainFrame::SetRecordingButtons()
{
    __ShowRecordButtons(TRUE);
    const UINT converter[] = {358};
    __EnableButtons(converter, 1, FALSE);
}

void CMainFrame::EnableCategoryButtons()
{
    const UINT tabs[] = {1020, 135, 301, 302};
    __EnableButtons(tabs, 4, TRUE);
    const UINT im[] = {1010, 1035, 1036};
    const UINT standalone[] = {1035, 1036, 1037, 1038};
    // Depends on m_eCurMode, so the mode must be set before the call. Together with the tabs this
    // covers seven buttons in an IM mode and eight otherwise, the same sets DisableCategoryButtons
    // turns off, though it groups 1035 and 1036 with the tabs.
    if (IsIMMode(m_eCurMode))
        __EnableButtons(im, 3, TRUE);
    else
        __EnableButtons(standalone, 4, TRUE);
}

void CMainFrame::DisableCategoryButtons()
{
    const UINT tabs[] = {1020, 135, 301, 302, 1035, 1036};
    __EnableButtons(tabs, 6, FALSE);
    const UINT im[] = {1010};
    const UINT standalone[] = {1037, 1038};
    if (IsIMMode(m_eCurMode))
        __EnableButtons(im, 1, FALSE);
    else
        __EnableButtons(standalone, 2, FALSE);
}

void CMainFrame::UpdateTimeStampButton()
{
    CQButton* b = GetButton(1023);
    if (!b)
        return;
    // Without a settings sheet the time stamp is allowed. When it is not, the check mark is
    // cleared as well, so a disabled button never shows the option as chosen.
    BOOL ok = !m_pSettingSheet ||
              (!m_pSettingSheet->IsStillPinResolution() && !m_pSettingSheet->IsBeyondRecordingBound());
    if (!ok)
        b->SetCheck(0);
    b->EnableWindow(ok);
}

void CMainFrame::UpdateCountDownButton()
{
    CQButton* b = GetButton(1024);
    if (!b)
        return;
    b->EnableWindow(TRUE);
    // Enabled first, then taken back only when the size is beyond the recording bound and
    // high-resolution recording is supported, which is the default.
    if (m_pSettingSheet && m_pSettingSheet->IsBeyondRecordingBound() &&
        ReadPrefFlag(L"IsSupportHighResolutionRecording", TRUE))
    {
        b->SetCheck(0);
        b->EnableWindow(FALSE);
    }
}

CString& CMainFrame::RememberedInstanceName()
{
    // One string for the whole process, created on the first call. The reference lets callers
    // change it, and it outlives any single frame.
    static CString s_name;
    return s_name;
}
