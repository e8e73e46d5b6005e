/*
 * Runs the camera side of the standalone mode: a preview window for the engine's video, snapshots,
 * effects, device changes and recording. The constructor creates a static control and replaces its
 * window procedure, which finds the mode through g_pInstance, so one live instance at a time is
 * assumed. PlacePreviewWindow hands that window to the engine and positions it from the layout.
 * Recording goes through m_pCurrentHandler, either the manual or the timer handler, while motion
 * clips use the manual one directly. Device arrival and loss stop the engine before another
 * camera, or none, is selected.
 */
#include "Program/Core/StandaloneMode.h"

#include <gdiplus.h>

#include "Outside/Tessary/Tessary.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Core/Cursors.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/FreeHand/FreeHandDrawDlg.h"
#include "Program/Definition/DefFunction.h"

namespace
{
// The one live standalone mode, read by the preview window's procedure.
CStandalone_Mode* g_pInstance = NULL;

// Logo.jpg of the program folder, loaded once per process (NULL: not readable).
Gdiplus::Image* LogoImage()
{
    static BOOL s_bLoaded = FALSE;
    static Gdiplus::Image* s_pLogo = NULL;
    if (!s_bLoaded)
    {
        // Set before the attempt, so a missing or broken file is tried once and not again at each
        // repaint.
        s_bLoaded = TRUE;
        StartGdiplus();
        Gdiplus::Image* image = Gdiplus::Image::FromFile(GetExeFolder() + L"Logo.jpg");
        // FromFile can return an object that failed to load, so the status is checked as well as
        // the pointer.
        if (image && image->GetLastStatus() == Gdiplus::Ok)
            s_pLogo = image;
        else
            delete image;
    }
    return s_pLogo;
}

} // namespace

CStandalone_Mode::CStandalone_Mode(CMainFrame* frame, CFxRecWrapper* wrapper, CTessary* frameLayout,
                                   CTessary* appLayout, CSettingSheetDlg* settings, int mode)
    : CModeBase(frame, frameLayout), m_pWrapper(wrapper), m_pAppLayout(appLayout),
      m_pSettings(settings), m_eMode(mode), m_manualHandler(wrapper, frame, settings),
      m_timerHandler(wrapper, frame, settings, appLayout), m_pCurrentHandler(&m_manualHandler), m_hPreview(NULL),
      m_pfnOldProc(NULL), m_rcPreview(), m_bFullscreen(FALSE), m_hThumbLarge(NULL), m_pThumbLargeBits(NULL),
      m_hThumbSmall(NULL), m_pThumbSmallBits(NULL)
{
    // Set before the window procedure is replaced below, because PreviewWndProc answers 1 to every
    // message while there is no instance.
    g_pInstance = this;
    // The engine's camera filter learns the class of the window it reports to.
    if (m_pWrapper)
        m_pWrapper->SetStandAloneApp(L"VIDEOEFFECT", NULL);
    HWND parent = m_pFrame ? m_pFrame->GetSafeHwnd() : NULL;
    DWORD style = (__IsPopup() ? WS_POPUP : WS_CHILD) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_OWNERDRAW;
    if (parent)
        m_hPreview = ::CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"Static", L"Vistelle Video", style,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, NULL,
                                       NULL, NULL);
    // The old procedure is kept for the messages PreviewWndProc does not handle and is put back by
    // the destructor.
    if (m_hPreview)
        m_pfnOldProc = (WNDPROC)::SetWindowLongPtrW(m_hPreview, GWLP_WNDPROC, (LONG_PTR)PreviewWndProc);
    PaintLogo();
    PlacePreviewWindow(mode);
    CreateDIB32(80, 60, &m_hThumbLarge, &m_pThumbLargeBits);
    CreateDIB32(53, 39, &m_hThumbSmall, &m_pThumbSmallBits);
}

CStandalone_Mode::~CStandalone_Mode()
{
    if (m_hPreview)
    {
        // The old procedure returns before the window is destroyed, so the messages sent during
        // destruction do not reach a mode that is being torn down.
        if (m_pfnOldProc)
            ::SetWindowLongPtrW(m_hPreview, GWLP_WNDPROC, (LONG_PTR)m_pfnOldProc);
        if (::IsWindow(m_hPreview))
            ::DestroyWindow(m_hPreview);
        m_hPreview = NULL;
    }
    // A newer mode may already have registered itself; its entry must stay.
    if (g_pInstance == this)
        g_pInstance = NULL;
    if (m_hThumbLarge)
        ::DeleteObject(m_hThumbLarge);
    if (m_hThumbSmall)
        ::DeleteObject(m_hThumbSmall);
}

BOOL CStandalone_Mode::__IsPopup() const
{
    BOOL transparent = FALSE;
    GetPrefFlag(&transparent, L"EnableTransparentWindow", FALSE);
    return GetOSVersionCode() == 8 && transparent;
}

void CStandalone_Mode::__StopEngine()
{
    if (m_pWrapper && m_pWrapper->GetEngine())
    {
        // Recording is stopped before the preview, here as in StopPreview.
        m_pWrapper->GetEngine()->StopSeamlessRecord();
        m_pWrapper->GetEngine()->StopSeamlessPreview();
    }
}

int CStandalone_Mode::GetPreviewLayoutMode(int width, int)
{
    // Worked out at the first call and kept for the process: a later change of the preference or
    // the screen size has no effect. Entry 0 serves widths below 640, entry 1 the rest.
    static int s_modes[2] = {-1, -1};
    if (s_modes[0] < 0)
    {
        BOOL large = TRUE;
        GetPrefFlag(&large, L"LargeSkinAlways", TRUE);
        if (large)
            s_modes[0] = s_modes[1] = MODE_STANDALONE_640x480;
        else
        {
            // The frame's 800 x 545 and the largest video, 100000 x 100000: no screen holds both.
            const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
            const BOOL holds = cx >= 800 && cy >= 545 && cx >= 100000 && cy >= 100000;
            s_modes[0] = MODE_STANDALONE_320x240;
            s_modes[1] = holds ? MODE_STANDALONE_640x480 : MODE_STANDALONE_320x240;
        }
    }
    return width < 640 ? s_modes[0] : s_modes[1];
}

int CStandalone_Mode::PlacePreviewWindow(int mode)
{
    if (!m_hPreview)
        return 0;
    // A range test: it relies on the IM modes being numbered in a row between these two. The
    // window is hidden for them and left alone for any other mode that is not standalone.
    if (mode >= MODE_IM_2ROW && mode <= MODE_IM_3ROW_SCROLL)
    {
        ::ShowWindow(m_hPreview, SW_HIDE);
        return 0;
    }
    if (mode != MODE_STANDALONE_320x240 && mode != MODE_STANDALONE_640x480)
        return 0;
    CRect rc;
    if (!m_pLayout ||
        m_pLayout->GetRectTag(mode == MODE_STANDALONE_320x240 ? L"PREVIEW_WINDOW_320x240"
                                                                   : L"PREVIEW_WINDOW_640x480",
                                   rc) < 0)
        return 0;
    // Kept in the layout's coordinates, before a popup's shift to the screen.
    m_rcPreview = rc;
    // In fullscreen the engine keeps its present video window and only the control below is moved.
    if (!m_bFullscreen && m_pWrapper && m_pWrapper->GetEngine())
    {
        m_pWrapper->GetEngine()->SetVideoWindow(m_hPreview);
        m_pWrapper->SetVideoPosition(0, 0, rc.Width(), rc.Height());
        m_pWrapper->GetEngine()->ApplyVideoWindow();
    }
    HWND frame = m_pFrame ? m_pFrame->GetSafeHwnd() : NULL;
    // With a hidden or minimised frame the window is neither moved nor shown, so the placement has
    // to be repeated once the frame is visible.
    if (frame && ::IsWindowVisible(frame) && !::IsIconic(frame))
    {
        // A child is placed in the frame's client coordinates, a popup in screen coordinates. With
        // rc.left = 12 and a client area starting at screen x = 100, pt.x is 112 and the shift of
        // 100 moves the left edge to 112.
        if (__IsPopup())
        {
            POINT pt = {rc.left, rc.top};
            ::ClientToScreen(frame, &pt);
            rc.OffsetRect(pt.x - rc.left, pt.y - rc.top);
        }
        ::SetWindowPos(m_hPreview, NULL, rc.left, rc.top, rc.Width(), rc.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    return 0;
}

void CStandalone_Mode::ShowPreview(int mode)
{
    // Cleared first, since PlacePreviewWindow gives the engine its video window only outside
    // fullscreen.
    m_bFullscreen = FALSE;
    PlacePreviewWindow(mode);
}

int CStandalone_Mode::PaintLogo()
{
    if (!m_hPreview)
        return 1;
    RECT rc;
    ::GetWindowRect(m_hPreview, &rc);
    const int w = rc.right - rc.left + 1, h = rc.bottom - rc.top + 1;
    StartGdiplus();
    // Draws straight on the window and not on a paint DC, so it can also be called outside
    // WM_PAINT, as the recording and device methods do.
    Gdiplus::Graphics g(m_hPreview);
    if (Gdiplus::Image* logo = LogoImage())
        g.DrawImage(logo, Gdiplus::Rect(0, 0, w, h));
    else
    {
        Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
        g.FillRectangle(&black, 0, 0, w, h);
    }
    return 1;
}

LRESULT CALLBACK CStandalone_Mode::PreviewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CStandalone_Mode* self = g_pInstance;
    if (!self)
        return 1;
    HWND frame = self->m_pFrame ? self->m_pFrame->GetSafeHwnd() : NULL;
    switch (msg)
    {
    // Swallowed: for WM_ERASEBKGND a nonzero answer tells Windows the background is done, so it is
    // not painted over the picture.
    case WM_ACTIVATE:
    case WM_ERASEBKGND:
    case WM_NCACTIVATE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
        return 1;
    case WM_PAINT:
    {
        // PaintLogo does not use this DC, but BeginPaint marks the area as painted; without it
        // Windows would keep sending WM_PAINT.
        PAINTSTRUCT ps;
        ::BeginPaint(hwnd, &ps);
        self->PaintLogo();
        ::EndPaint(hwnd, &ps);
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        // Strokes go to the drawing dialog whenever it exists; its target decides whether they draw.
        if (CFreeHandDrawDlg* dlg = self->m_pFrame ? self->m_pFrame->m_pFreeHandDlg : NULL)
        {
            // The casts keep the sign: with the mouse captured, a point left of the window arrives
            // as 0xFFFB and must become -5, not 65531.
            POINT pt = {(short)LOWORD(lp), (short)HIWORD(lp)};
            // Capture marks a running stroke: it brings moves and the release here even outside
            // the window, and moves without it draw nothing.
            if (msg == WM_LBUTTONDOWN)
            {
                ::SetCapture(hwnd);
                dlg->BeginStroke(&pt);
            }
            else if (::GetCapture() == hwnd)
            {
                if (msg == WM_MOUSEMOVE)
                    dlg->ContinueStroke(&pt);
                else
                {
                    dlg->EndStroke(&pt);
                    ::ReleaseCapture();
                }
            }
        }
        // Moves go on to the old procedure, so merely hovering does not pull the frame to the
        // foreground as a click does.
        if (msg == WM_MOUSEMOVE)
            break;
        ::SetForegroundWindow(frame);
        return 1;
    case WM_MOUSEACTIVATE:
        ::SetForegroundWindow(frame);
        // 1 is MA_ACTIVATE, which lets the click itself still arrive.
        return 1;
    default:
        if (msg >= WM_LBUTTONDBLCLK && msg <= 0x020D)
        {
            ::SetForegroundWindow(frame);
            return 1;
        }
        break;
    }
    return self->m_pfnOldProc ? ::CallWindowProcW(self->m_pfnOldProc, hwnd, msg, wp, lp)
                              : ::DefWindowProcW(hwnd, msg, wp, lp);
}

HRESULT CStandalone_Mode::StartPreview()
{
    if (!m_pWrapper)
        return E_FAIL;
    SetWaitCursor();
    BOOL stillPin = m_pSettings ? m_pSettings->IsStillPinResolution() : FALSE;
    HRESULT hr = m_pWrapper->StartPreview(0, stillPin);
    // Only S_OK counts: after any other result, even a success code, the frame's mode keeps
    // running and the pending device and size choices stay marked.
    if (hr == S_OK)
    {
        if (m_pFrame)
            m_pFrame->StopCurrentMode();
        if (m_pSettings)
        {
            m_pSettings->ClearResolutionChanged();
            m_pSettings->ClearPendingDeviceIndex();
        }
    }
    SetArrowCursor();
    return hr;
}

HRESULT CStandalone_Mode::StopPreview()
{
    if (!m_pWrapper || !m_pWrapper->GetEngine())
        return E_FAIL;
    SetWaitCursor();
    m_pWrapper->GetEngine()->StopSeamlessRecord();
    // The result speaks for the preview alone; that of the recording is not passed on.
    HRESULT hr = m_pWrapper->GetEngine()->StopSeamlessPreview();
    SetArrowCursor();
    return hr;
}

HRESULT CStandalone_Mode::Snapshot(LPCWSTR path)
{
    if (m_pFrame && m_pFrame->GetSafeHwnd())
        __StartSnapshotTimeout();
    SetWaitCursor();
    // Two kinds of success: 1 when the still pin took the picture, 0 when SaveSnapshot wrote it.
    // SUCCEEDED holds for both, so a caller must compare the value to tell them apart. A failed
    // still is not retried through SaveSnapshot.
    if (m_pWrapper && m_pSettings && m_pSettings->IsStillPinResolution())
    {
        if (SUCCEEDED(m_pWrapper->TakeStill(path)))
            return 1;
    }
    else if (m_pWrapper && SUCCEEDED(m_pWrapper->SaveSnapshot(path, 1)))
        return 0;
    SetArrowCursor();
    return E_FAIL;
}

BOOL CStandalone_Mode::HasSelectedDevice() const { return m_pWrapper && m_pWrapper->GetCurrentDeviceIndex() != -1; }

HRESULT CStandalone_Mode::HasDevice()
{
    int count = 0;
    HRESULT hr = m_pWrapper ? m_pWrapper->GetDeviceCount(&count) : E_FAIL;
    // Without a wrapper the count stays 0, so that case shows the message too.
    if (count < 1)
    {
        CString text;
        text.LoadString(742);
        ::MessageBoxW(m_pFrame ? m_pFrame->GetSafeHwnd() : NULL, text, GetAppTitle(), MB_OK);
        return E_FAIL;
    }
    return hr;
}

void CStandalone_Mode::OnDeviceChange(LPCWSTR devicePath)
{
    if (m_pWrapper)
        m_pWrapper->OnDeviceChange(0, devicePath);
}

void CStandalone_Mode::OnDeviceArrival(WPARAM, LPARAM lParam)
{
    DUMP_MSG(L"[App]Enter OnDeviceArrival\n");
    if (!m_pWrapper)
        return;
    int index = (int)lParam;
    // A negative index with a pending change means the camera must be looked up: the list is read
    // anew and searched for the stored moniker name, ignoring case. With the names A, B, C and a
    // stored "b" the index becomes 1; without a match it stays 0, the first camera. Without a
    // pending change the negative index is passed on as it is.
    if (index < 0 && m_pFrame && m_pFrame->m_bDeviceChangePending)
    {
        m_pWrapper->EnumDevices();
        if (m_pSettings)
            m_pSettings->RefreshDevices();
        CString wanted;
        GetPrefString(wanted, L"CaptureDeviceMonikerName", L"");
        int count = 0;
        m_pWrapper->GetDeviceCount(&count);
        index = 0;
        for (int i = 0; i < count; ++i)
        {
            CString moniker;
            if (SUCCEEDED(m_pWrapper->GetDeviceMonikerName(i, moniker)) && moniker.CompareNoCase(wanted) == 0)
                index = i;
        }
        m_pFrame->m_bDeviceChangePending = FALSE;
    }
    PaintLogo();
    SetWaitCursor();
    __StopEngine();
    SetArrowCursor();
    __StopEngine();
    // The engine lets go of its camera index before SelectDevice picks the new one.
    if (m_pWrapper->GetEngine())
        m_pWrapper->GetEngine()->SetVideoCap(-1);
    m_pWrapper->SelectDevice(index);
    if (m_pSettings)
        m_pSettings->SetDeviceArrived(TRUE);
    // Posted, not sent: the frame deals with it after this method has returned.
    if (m_pFrame)
        m_pFrame->PostMessage(WM_ACCEPT_ARRIVAL_DEVICE);
}

BOOL CStandalone_Mode::OnDeviceLost()
{
    SetWaitCursor();
    int state = 0;
    if (m_pWrapper && SUCCEEDED(m_pWrapper->GetCurrentState(&state)) && state == 1)
        __StopEngine();
    if (m_pSettings)
        m_pSettings->SetDeviceArrived(FALSE);
    if (m_pWrapper && (m_pWrapper->IsRecording() || m_pWrapper->IsMotionDetectionOn()) && m_pCurrentHandler)
    {
        PaintLogo();
        // End closes the recording before the file is deleted. It can report several paths, and
        // only the last one is dropped: of A, B and C, the first two stay.
        std::vector<CString> files;
        m_pCurrentHandler->End(files);
        // A recording cut short by a lost device is not kept.
        if (!files.empty())
            ::DeleteFileW(files.back());
    }
    if (m_pWrapper)
    {
        // The device lists are read again before -1 clears the selection, so the lost camera is no
        // longer offered.
        m_pWrapper->EnumDevices();
        if (m_pWrapper->GetEngine())
            m_pWrapper->GetEngine()->EnumAudioDevice();
        m_pWrapper->SelectDevice(-1);
    }
    SetArrowCursor();
    PaintLogo();
    return TRUE;
}

HRESULT CStandalone_Mode::SaveCurrentDevice()
{
    CString name;
    HRESULT hr = m_pWrapper ? m_pWrapper->GetDeviceName(m_pWrapper->GetCurrentDeviceIndex(), name) : E_FAIL;
    // A failure also overwrites the stored name, with an empty one.
    if (FAILED(hr))
        name.Empty();
    SetPrefString(name, L"CaptureDevice");
    return hr;
}

void CStandalone_Mode::ApplyEffect(CString* path, int option, int kind)
{
    if (!m_pWrapper || !m_pWrapper->GetEffectSetting())
        return;
    // 520 bytes hold 260 wide characters. lstrcpynW cuts a longer path to 259 and ends it with a
    // zero; without a path the buffer stays all zero.
    BYTE params[520] = {0};
    if (path)
        lstrcpynW((WCHAR*)params, path->GetString(), 260);
    // The engine takes kind before option, the reverse of this method's own parameters.
    m_pWrapper->GetEffectSetting()->ApplyEffect(params, kind, option);
}

void CStandalone_Mode::RemoveEffect(int kind)
{
    if (!m_pWrapper || !m_pWrapper->GetEffectSetting())
        return;
    // -1 stands for both kinds, 1 and 0; other values are passed through.
    if (kind == -1)
    {
        m_pWrapper->GetEffectSetting()->RemoveEffect(1);
        m_pWrapper->GetEffectSetting()->RemoveEffect(0);
    }
    else
        m_pWrapper->GetEffectSetting()->RemoveEffect(kind);
}

// ---------------------------------------------------------------- recording

HRESULT CStandalone_Mode::StartRecord()
{
    PaintLogo();
    return m_pCurrentHandler ? m_pCurrentHandler->Begin() : E_FAIL;
}

HRESULT CStandalone_Mode::StopRecord(std::vector<CString>& files)
{
    PaintLogo();
    if (!m_pCurrentHandler)
        return E_FAIL;
    HRESULT hr = m_pCurrentHandler->End(files);
    // The end of a motion watch also ends the recording of a motion that runs.
    if (SUCCEEDED(hr) && m_pCurrentHandler == &m_timerHandler && m_timerHandler.IsMotionDetectionType())
    {
        // The clip comes from the manual handler's own list, so it is fetched into a separate
        // vector and added behind the timer handler's paths.
        std::vector<CString> clip;
        StopMotionRecord(clip);
        files.insert(files.end(), clip.begin(), clip.end());
    }
    return hr;
}

HRESULT CStandalone_Mode::StartMotionRecord()
{
    // Uses the manual handler whatever the current one is, so the timer handler can stay selected
    // and go on watching while a clip is recorded.
    return m_manualHandler.Begin();
}

void CStandalone_Mode::StopMotionRecord(std::vector<CString>& files)
{
    // When nothing is recording, files is left untouched.
    if (m_pWrapper && m_pWrapper->IsRecording())
        m_manualHandler.End(files);
}

void CStandalone_Mode::SelectRecordHandler(int kind)
{
    // 0 selects the manual handler and 1 the timer handler. Any other value leaves none, and
    // StartRecord and StopRecord then return E_FAIL. The casts give the branches one common type.
    m_pCurrentHandler = kind == 0 ? static_cast<CRecordHandler*>(&m_manualHandler)
                                  : kind == 1 ? static_cast<CRecordHandler*>(&m_timerHandler) : NULL;
}

HRESULT CStandalone_Mode::OnSelectOtherCaptureDevice()
{
    if (!m_pWrapper)
        return E_FAIL;
    // The wrapper is set up anew before the pending camera is selected, and the settings pages are
    // bound to it last, when the selection has been made.
    m_pWrapper->Reinitialize(TRUE);
    int index = m_pSettings ? m_pSettings->GetPendingDeviceIndex() : -2;
    HRESULT hr = m_pWrapper->SelectDevice(index);
    if (m_pSettings)
        m_pSettings->SetStandaloneMode(m_pWrapper, TRUE, TRUE);
    return hr;
}
