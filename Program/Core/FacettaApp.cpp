/*
 * Carries the program from start to exit. InitInstance claims a named mapping, prepares OLE,
 * resources, GDI+ and the layout, checks the screen and the disk, and ends in CreateMainWindow,
 * which builds splash, frame and mask window. The command line is parsed before the windows exist,
 * because the parameter after "/p" decides on the splash and the frame's first mode. The splash
 * and the frame borrow the layout, so it is made before them and deleted after the frame.
 * ExitInstance tests pointers, handles and flags before it releases anything, so it also copes
 * with a start that broke off early.
 */
#include "Program/Core/FacettaApp.h"

#include <commctrl.h>
#include <ole2.h>
#include <tlhelp32.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/DefaultSound.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Common/LanguageSwitch.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/SkinFolder.h"
#include "Program/Component/SplashWnd.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MaskWindow.h"
#include "Program/Definition/DefFunction.h"

namespace
{
// Filled by ParseCommandLine. GetCommandLineEffectPath hands out this buffer itself, so its
// callers see the current content and must not free it.
WCHAR g_szEffectPath[MAX_PATH] = {0};
CFacettaApp* g_pFacettaApp = NULL;

const ULONGLONG kMinimumFreeSpace = 104857600ULL; // 100 MB

// The file name without folder and extension, for comparing program names.
CString BareName(LPCWSTR path)
{
    WCHAR name[MAX_PATH] = {0};
    GetFileNameWithExt(path, name, MAX_PATH);
    // Only the last dot counts: "a.b.exe" becomes "a.b", and a name without a dot stays whole.
    WCHAR* dot = wcsrchr(name, L'.');
    if (dot)
        *dot = 0;
    return CString(name);
}

// Where the arguments start: after the program's own path, quoted or not.
UINT SkipProgramPath(LPCWSTR line, UINT length)
{
    UINT i = 0;
    while (i < length && (line[i] == L' ' || line[i] == L'\t'))
        ++i;
    if (i < length && line[i] == L'"')
    {
        ++i;
        while (i < length && line[i] != L'"')
            ++i;
        // The index just past the closing quote. Without a closing quote the whole line counts as
        // program path and no arguments are found.
        return i < length ? i + 1 : length;
    }
    while (i < length && line[i] != L' ' && line[i] != L'\t')
        ++i;
    return i;
}
} // namespace

WCHAR* GetCommandLineEffectPath()
{
    return g_szEffectPath;
}

CFacettaApp* GetFacettaApp()
{
    return g_pFacettaApp;
}

CFacettaApp::CFacettaApp()
    : CWinApp(NULL), m_pLayoutMgr(NULL), m_pMainFrame(NULL), m_hResourceDll(NULL), m_hSingleInstance(NULL),
      m_pMaskWindow(NULL), m_bMaskReady(FALSE), m_bOleInitialised(FALSE), m_hRichEdit(NULL), m_hMaskBitmap(NULL)
{
    // An empty parameter is the mark of a normal start: IsIMLaunch looks only at this first
    // character.
    m_szIMParam[0] = 0;
    g_pFacettaApp = this;
}

CFacettaApp::~CFacettaApp()
{
    if (g_pFacettaApp == this)
        g_pFacettaApp = NULL;
}

BOOL CFacettaApp::InitInstance()
{
    // One instance per session: a second start only brings the first forward.
    HANDLE mapping =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READONLY, 0, 32, SingleInstanceName());
    // When the name is taken, the call still returns a valid handle and tells the difference only
    // through the last error. That handle has to be closed, or this process would help to keep the
    // name alive.
    if (mapping && ::GetLastError() == ERROR_ALREADY_EXISTS)
    {
        ::CloseHandle(mapping);
        mapping = NULL;
    }
    m_hSingleInstance = mapping;
    // Null here means that the name was taken or that the mapping could not be made. Both end this
    // start.
    if (!m_hSingleInstance)
    {
        ActivateRunningInstance();
        return FALSE;
    }

    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    if (FAILED(::OleInitialize(NULL)))
    {
        ShowMessage(156);
        return FALSE;
    }
    // Remembered so that ExitInstance calls OleUninitialize only to match a successful
    // OleInitialize.
    m_bOleInitialised = TRUE;
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    InitLingshift();
    m_hResourceDll = LoadResourceDll();
    if (!m_hResourceDll)
        return FALSE;
    AfxSetResourceHandle(m_hResourceDll);

    // A second guard beside the mapping: it counts processes by program name, so it also notices
    // one in another session, where the mapping's name is not visible.
    if (GetOSVersionCode() >= 7 && IsAnotherProcessRunning())
    {
        ShowMessage(744);
        return FALSE;
    }
    LPCWSTR line = ::GetCommandLineW();
    if (line && line[0])
        ParseCommandLine(line);

    StartGdiplus();
    m_hRichEdit = ::LoadLibraryW(L"riched20.dll");
    // The layout has to exist before CreateMainWindow, which passes its pointer to the splash and
    // the frame.
    CreateLayoutMgr(TRUE);

    if (!CheckScreenResolution())
    {
        ShowMessage(789);
        return FALSE;
    }
    if (!CheckFreeSpace())
    {
        ShowMessage(1259);
        return FALSE;
    }
    __CreateReserveFile();
    MuteDefaultSound(FALSE);
    return CreateMainWindow() != FALSE;
}

// Best effort: an existing file is kept, and a missing source or a failed copy is passed over in
// silence, so the start never depends on it.
void CFacettaApp::__CreateReserveFile()
{
    const CString& reserve = GetDiskMemoryFilePath();
    if (::GetFileAttributesW(reserve) != INVALID_FILE_ATTRIBUTES)
        return;
    CString source = GetExeFolder() + L"Pursio.dll";
    if (::GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES)
        return;
    if (::CopyFileW(source, reserve, FALSE))
        ::SetFileAttributesW(reserve, FILE_ATTRIBUTE_HIDDEN);
}

int CFacettaApp::ExitInstance()
{
    // The frame, its controls and the settings sheet borrow the application
    // layout: they go first, the layout after them.
    if (m_pMaskWindow)
    {
        // The window goes before its object, so that messages sent during the destruction still
        // find the object alive.
        if (m_pMaskWindow->IsWindow())
            m_pMaskWindow->DestroyWindow();
        delete m_pMaskWindow;
        m_pMaskWindow = NULL;
    }
    // Deleted only after the mask window that was given it as background. It can also be set when
    // there is no mask window, because a failed window creation leaves the bitmap for this place.
    if (m_hMaskBitmap)
    {
        ::DeleteObject(m_hMaskBitmap);
        m_hMaskBitmap = NULL;
    }
    if (m_pMainFrame)
    {
        if (m_pMainFrame->IsWindow())
            m_pMainFrame->DestroyWindow();
        delete m_pMainFrame;
        m_pMainFrame = NULL;
        // This is a second pointer to the frame just deleted, so it must not outlive it.
        m_pMainWnd = NULL;
    }
    CreateLayoutMgr(FALSE);
    MuteDefaultSound(TRUE);
    if (m_hResourceDll)
    {
        // The default resource module is reset first, so that no later lookup goes into an
        // unloaded DLL.
        AfxSetResourceHandle(NULL);
        ::FreeLibrary(m_hResourceDll);
        m_hResourceDll = NULL;
    }
    ReleaseLingshiftObject();
    if (m_hRichEdit)
    {
        ::FreeLibrary(m_hRichEdit);
        m_hRichEdit = NULL;
    }
    if (m_bOleInitialised)
    {
        ::OleUninitialize();
        m_bOleInitialised = FALSE;
    }
    // Closed late in the teardown: until then a new start still finds the name taken and does not
    // run beside the program that is ending.
    if (m_hSingleInstance)
    {
        ::CloseHandle(m_hSingleInstance);
        m_hSingleInstance = NULL;
    }
    return CWinApp::ExitInstance();
}

// The frame sees each message first. TRUE means that a hot key used it up and that it is not to be
// dispatched further.
BOOL CFacettaApp::PreTranslateMessage(MSG* msg)
{
    if (m_pMainFrame && m_pMainFrame->PreTranslateHotKey(msg))
        return TRUE;
    return CWinApp::PreTranslateMessage(msg);
}

void CFacettaApp::ShowMaskWindow(int cmd)
{
    // m_bMaskReady is set only when the window got its opacity, so a mask without it is not shown.
    if (!m_pMaskWindow || !m_bMaskReady || !m_pMaskWindow->IsWindow())
        return;
    // Every command is reduced to two outcomes: SW_HIDE and SW_MINIMIZE hide the mask, while
    // others such as SW_RESTORE show it without taking the activation from the frame.
    BOOL show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    ::ShowWindow(m_pMaskWindow->GetSafeHwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (show)
        ::SetWindowPos(m_pMaskWindow->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// TRUE creates the layout once and keeps an existing one; FALSE deletes it and may be repeated,
// since deleting null does nothing.
BOOL CFacettaApp::CreateLayoutMgr(BOOL create)
{
    if (!create)
    {
        delete m_pLayoutMgr;
        m_pLayoutMgr = NULL;
        return TRUE;
    }
    if (m_pLayoutMgr)
        return TRUE;
    WCHAR folder[MAX_PATH] = {0}, style[MAX_PATH] = {0};
    GetSkinResolutionFolder(folder);
    GetSkinFolder(style);
    // The file name is appended without a separator, so the folder text has to bring its own
    // trailing backslash.
    wcscat_s(style, MAX_PATH, L"DefaultStyle.xml");
    m_pLayoutMgr = new CTessary(folder, style, NULL, NULL);
    return TRUE;
}

void CFacettaApp::ParseCommandLine(LPCWSTR line)
{
    if (!line)
        return;
    UINT length = (UINT)wcslen(line);
    // Starting behind the program's own path keeps a slash in that path from being read as a
    // switch.
    for (UINT i = SkipProgramPath(line, length); i < length; ++i)
    {
        if (line[i] != L'/' || i + 1 >= length)
            continue;
        if (line[i + 1] == L'e')
        {
            // "/e" + blank + quoted path to the end of the line: the closing quote is dropped.
            g_szEffectPath[0] = 0;
            if (length >= i + 5)
            {
                // For the line x.exe /e "C:\a" the slash is at 6 and the length is 15, so count is
                // 15 - 6 - 5 = 4 and the copy starts at 10: C:\a. Nothing after "/e" is parsed, so
                // "/p" has to come before it.
                UINT count = length - i - 5;
                // Room is kept for the terminating null; a longer path is cut to MAX_PATH - 1
                // characters.
                if (count > MAX_PATH - 1)
                    count = MAX_PATH - 1;
                wcsncpy_s(g_szEffectPath, MAX_PATH, line + i + 4, count);
            }
            DUMP_MSG(L"Effect path: %s\n", g_szEffectPath);
            return;
        }
        if (line[i + 1] == L'p')
            i = ParseIMParam(line, length, i);
    }
}

UINT CFacettaApp::ParseIMParam(LPCWSTR line, UINT length, UINT slash)
{
    m_szIMParam[0] = 0;
    // The value starts three characters after the slash: the slash, the letter and one separator
    // are skipped.
    UINT i = slash + 3;
    // With "/p" at the very end, i is length + 1. The parameter stays empty and the caller's loop
    // ends.
    if (i > length)
        return length;
    // Counts the characters stored, apart from i. Characters beyond MAX_PATH - 1 are still read
    // but dropped, so the returned index is the true end of the value.
    UINT n = 0;
    if (i < length && line[i] == L'"')
    {
        // The virtual camera quotes the path, so that a folder with a blank survives.
        for (++i; i < length && line[i] != L'"'; ++i)
            if (n < MAX_PATH - 1)
                m_szIMParam[n++] = line[i];
        m_szIMParam[n] = 0;
        return i;
    }
    for (; i < length && line[i] != L'/' && line[i] != L' ' && line[i] != L'\r' && line[i] != L'\n'; ++i)
        if (n < MAX_PATH - 1)
            m_szIMParam[n++] = line[i];
    m_szIMParam[n] = 0;
    return i;
}

SIZE CFacettaApp::QueryScreenSize()
{
    SIZE s = {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return s;
}

ULONGLONG CFacettaApp::QueryFreeSpace(LPCWSTR path)
{
    return GetFixedDriveFreeSpace(path);
}

BOOL CFacettaApp::CheckScreenResolution()
{
    SIZE s = QueryScreenSize();
    DUMP_MSG(L"[App]Screen Resoultion: %d, and %d", s.cx, s.cy);
    // Both sides must reach the minimum: 1366 x 768 passes, 1280 x 720 fails on its height.
    return s.cx >= 1024 && s.cy >= 768;
}

BOOL CFacettaApp::CheckFreeSpace()
{
    return QueryFreeSpace(GetExeFolder()) >= kMinimumFreeSpace;
}

void CFacettaApp::ShowMessage(UINT textId)
{
    CString text;
    text.LoadString(textId);
    ::MessageBoxW(NULL, text, GetAppTitle(), MB_OK);
}

BOOL CFacettaApp::IsAnotherProcessRunning()
{
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Without a snapshot nothing can be counted, and the start goes on as if no other process ran.
    if (snap == INVALID_HANDLE_VALUE)
        return FALSE;
    WCHAR self[MAX_PATH] = {0};
    ::GetModuleFileNameW(NULL, self, MAX_PATH);
    CString own = BareName(self);
    int count = 0;
    // The structure's size must be filled in before the first call, or Process32FirstW fails.
    PROCESSENTRY32W pe = {sizeof(pe)};
    for (BOOL ok = ::Process32FirstW(snap, &pe); ok; ok = ::Process32NextW(snap, &pe))
        if (_wcsnicmp(BareName(pe.szExeFile), own, 256) == 0 && BareName(pe.szExeFile).GetLength() == own.GetLength())
            ++count;
    ::CloseHandle(snap);
    // The snapshot contains this process too, so a count of 1 is the normal case.
    return count > 1;
}

void CFacettaApp::ActivateRunningInstance()
{
    HWND frame = ::FindWindowW(FrameClassName(), NULL);
    if (!frame)
        return;
    // If the running program has a dialog open, that popup gets the foreground; otherwise the call
    // returns the frame itself.
    HWND popup = ::GetLastActivePopup(frame);
    if (::IsIconic(frame))
        ::ShowWindow(frame, SW_RESTORE);
    ::SetForegroundWindow(popup ? popup : frame);
}

// On success the caller owns the splash and has to destroy and delete it; on failure *out is NULL
// and nothing is left behind.
BOOL CFacettaApp::ShowSplash(CSplashWnd** out)
{
    *out = NULL;
    CSplashWnd* splash = new CSplashWnd(NULL, m_pLayoutMgr);
    if (!splash->Create(CSplashWnd::IDD, NULL))
    {
        delete splash;
        DUMP_MSG(L"Splash initial error\n");
        return FALSE;
    }
    // The dialog's default focus activated the splash; the frame is the window the user works in.
    if (::GetActiveWindow() == splash->GetSafeHwnd())
        ::SetActiveWindow(NULL);
    ::SetWindowPos(splash->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    splash->ShowWindow(SW_SHOWNOACTIVATE);
    // Paints at once, because the start-up work that follows does not return to the message loop.
    splash->UpdateWindow();
    *out = splash;
    return TRUE;
}

BOOL CFacettaApp::CreateMainWindow()
{
    HINSTANCE instance = m_hInstance ? m_hInstance : ::GetModuleHandleW(NULL);
    WNDCLASSW wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(128));
    wc.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = FrameClassName();
    // A class registered earlier under this name is good enough; any other error ends the start.
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return FALSE;

    CSplashWnd* splash = NULL;
    // The preference is asked only for a start with "/p"; a normal start shows the splash.
    BOOL wantSplash = TRUE;
    if (IsIMLaunch())
        GetPrefFlag(&wantSplash, L"ShowSplashLogoInIM_Mode", TRUE);
    if (wantSplash && !ShowSplash(&splash))
        return FALSE;

    m_pMainFrame = new CMainFrame();
    // Set before CreateEx, so that the frame already has the layout while its window is being
    // created.
    m_pMainFrame->m_pAppLayout = m_pLayoutMgr;
    if (!m_pMainFrame->CreateEx(0, FrameClassName(), GetAppTitle(),
                                WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 800, 545, NULL, NULL))
    {
        // Only the splash is cleaned up here. m_pMainFrame keeps the frame object for
        // ExitInstance, which checks for a window before destroying it.
        if (splash)
        {
            splash->DestroyWindow();
            delete splash;
        }
        return FALSE;
    }
    // Needs the frame object, which the mask window's constructor takes. A failure here does not
    // stop the start.
    __CreateTransparentWnd();
    m_pMainWnd = m_pMainFrame;

    BOOL transparent = FALSE;
    GetPrefFlag(&transparent, L"EnableTransparentWindow", FALSE);
    // An opacity of 242 out of 255 leaves the frame about 95 percent opaque.
    if (transparent && GetOSVersionCode() == 8)
    {
        m_pMainFrame->ModifyStyleEx(0, WS_EX_LAYERED);
        ::SetLayeredWindowAttributes(m_pMainFrame->GetSafeHwnd(), 0, 242, LWA_ALPHA);
    }

    // The mode is set while the frame is still hidden and the splash covers the wait, so the frame
    // first appears in its chosen mode.
    if (IsIMLaunch())
        m_pMainFrame->SwitchMode(MODE_IM_2ROW, m_szIMParam);
    else
        m_pMainFrame->SwitchMode(MODE_STANDALONE_320x240, NULL);

    if (splash)
    {
        splash->ShowWindow(SW_HIDE);
        splash->DestroyWindow();
        delete splash;
    }
    m_pMainFrame->ShowFrame(SW_SHOW);
    return TRUE;
}

// Reports no result: after a failure m_pMaskWindow is NULL or m_bMaskReady is FALSE, and
// ShowMaskWindow then does nothing.
void CFacettaApp::__CreateTransparentWnd()
{
    if (m_pMaskWindow)
        return;
    HINSTANCE instance = m_hInstance ? m_hInstance : ::GetModuleHandleW(NULL);
    WNDCLASSW wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(m_hResourceDll, MAKEINTRESOURCEW(128));
    if (!wc.hIcon)
        wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(128));
    wc.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = MaskClassName();
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;
    int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    m_hMaskBitmap = CreateSolidBitmap(RGB(0xD2, 0xD2, 0xD2), cx, cy, FALSE, 0);
    m_pMaskWindow = new CMaskWindow(m_pMainFrame);
    DUMP_MSG(L"__CreateTransparentWnd():before create w:%d, h:%d\n", cx, cy);
    // Created hidden, as WS_VISIBLE is absent. WS_DISABLED keeps mouse and keyboard input away,
    // and WS_EX_TOOLWINDOW keeps the mask off the taskbar.
    BOOL created = m_pMaskWindow->CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, MaskClassName(), L"",
                                           WS_POPUP | WS_DISABLED | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, cx, cy,
                                           NULL, NULL);
    DUMP_MSG(L"__CreateTransparentWnd():create return %d\n", created);
    if (!created)
    {
        delete m_pMaskWindow;
        m_pMaskWindow = NULL;
        return;
    }
    m_pMaskWindow->SetBkHBitmap(m_hMaskBitmap);
    // 178 out of 255 makes the grey mask about 70 percent opaque, so what lies beneath shines
    // through.
    BOOL layered = ::SetLayeredWindowAttributes(m_pMaskWindow->GetSafeHwnd(), 0, 178, LWA_ALPHA);
    DUMP_MSG(L"SetLayeredWindowAttributes() return %d\n", layered);
    ::SetWindowPos(m_pMaskWindow->GetSafeHwnd(), NULL, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_bMaskReady = layered;
}
