/*
 * Plays a program that holds a camera, as other code sees it through a registry key and a hidden
 * window. Start writes the key and then runs the window on its own thread, where each registered
 * message is recorded and, after a delay, 6 empties the camera values and 1 restores them. The
 * critical section guards the request list and the holding flag, which the test reads while the
 * window thread changes them. The destructor ends the thread before it removes the key and the
 * lock.
 */
#include "TestSupport/FastAccess/FastAccessStandIn.h"

namespace TestSupport
{

namespace {

const wchar_t kKey[] = L"SOFTWARE\\Sensible Vision\\Fast Access";
const wchar_t kWindowClass[] = L"FATrayAlert";
const wchar_t kMessageName[] = L"Global\\{D5864FD4-D8AD-4edd-8702-CE62CF60A8DF}";
const wchar_t kVirtualName[] = L"fa virtual cam";
const wchar_t kVirtualPath[] = L"\\\\?\\root#image#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\fa";

void SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // REG_SZ sizes are in bytes and include the terminator, so an empty string is stored as 2
    // bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

} // namespace

// The registered message number is the same for every process that registers the same string, so
// both sides agree on it. The event is manual-reset and stays signalled once the thread has set
// it.
CFastAccessStandIn::CFastAccessStandIn(const std::wstring& webCamName, const std::wstring& webCamPath)
    : m_webCamName(webCamName), m_webCamPath(webCamPath), m_uMessage(RegisterWindowMessageW(kMessageName)),
      m_hThread(NULL), m_hReady(CreateEventW(NULL, TRUE, FALSE, NULL)), m_dwThreadId(0), m_hWindow(NULL),
      m_dwDelay(100), m_bHolding(false)
{
    InitializeCriticalSection(&m_cs);
}

CFastAccessStandIn::~CFastAccessStandIn()
{
    if (m_hThread != NULL) {
        // Either message ends the loop: WM_QUIT directly, WM_CLOSE by destroying the window, which
        // posts the quit. The wait comes before the lock is deleted because the thread uses it.
        PostThreadMessageW(m_dwThreadId, WM_QUIT, 0, 0);
        if (m_hWindow != NULL)
            PostMessageW(m_hWindow, WM_CLOSE, 0, 0);
        WaitForSingleObject(m_hThread, 5000);
        CloseHandle(m_hThread);
    }
    if (m_hReady != NULL)
        CloseHandle(m_hReady);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
    DeleteCriticalSection(&m_cs);
}

void CFastAccessStandIn::WriteValues(bool holding)
{
    // The flag changes first: a reader that wakes on the first value written sees it already.
    EnterCriticalSection(&m_cs);
    m_bHolding = holding;
    LeaveCriticalSection(&m_cs);
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    SetString(key, L"VirtualCam_FriendlyName", kVirtualName);
    SetString(key, L"VirtualCam_DevicePath", kVirtualPath);
    // On release the camera values are emptied, not deleted, so a reader still finds them.
    SetString(key, L"WebCam_FriendlyName", holding ? m_webCamName : std::wstring());
    SetString(key, L"WebCam_DevicePath", holding ? m_webCamPath : std::wstring());
    RegCloseKey(key);
}

bool CFastAccessStandIn::Start(bool withWindow)
{
    // The values are written before the window exists, so whoever finds the window can already
    // read them.
    WriteValues(true);
    if (!withWindow)
        return true;
    m_hThread = CreateThread(NULL, 0, &CFastAccessStandIn::ThreadProc, this, 0, &m_dwThreadId);
    if (m_hThread == NULL)
        return false;
    // The thread signals even when it could not create the window, so success is judged by the
    // handle and not by the wait.
    WaitForSingleObject(m_hReady, 5000);
    return m_hWindow != NULL;
}

std::vector<WPARAM> CFastAccessStandIn::Requests()
{
    EnterCriticalSection(&m_cs);
    std::vector<WPARAM> copy = m_requests;
    LeaveCriticalSection(&m_cs);
    return copy;
}

bool CFastAccessStandIn::Holding()
{
    EnterCriticalSection(&m_cs);
    bool holding = m_bHolding;
    LeaveCriticalSection(&m_cs);
    return holding;
}

DWORD WINAPI CFastAccessStandIn::ThreadProc(LPVOID parameter)
{
    CFastAccessStandIn* self = static_cast<CFastAccessStandIn*>(parameter);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CFastAccessStandIn::WindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    // The window is created here because its messages go to the queue of the creating thread.
    // Without WS_VISIBLE it stays hidden, yet it can be found by class name.
    self->m_hWindow = CreateWindowExW(0, kWindowClass, kWindowClass, WS_POPUP, 0, 0, 1, 1, NULL, NULL, wc.hInstance,
                                      NULL);
    // Messages sent during creation find no object yet and get default handling. The event follows
    // this step, so requests are recorded from the moment Start returns.
    if (self->m_hWindow != NULL)
        SetWindowLongPtrW(self->m_hWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    SetEvent(self->m_hReady);
    MSG msg;
    while (self->m_hWindow != NULL && GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After WM_CLOSE the window is already gone; after a bare WM_QUIT it is still there. It must
    // be destroyed before its class can be unregistered.
    if (self->m_hWindow != NULL && IsWindow(self->m_hWindow))
        DestroyWindow(self->m_hWindow);
    UnregisterClassW(kWindowClass, wc.hInstance);
    return 0;
}

LRESULT CALLBACK CFastAccessStandIn::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CFastAccessStandIn* self = reinterpret_cast<CFastAccessStandIn*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != NULL && message == self->m_uMessage) {
        // The request is recorded before the pause, and the pause is outside the lock, so Requests
        // and Holding can be read meanwhile. A caller that used SendMessage gets its reply only
        // after the values are written. Other wParam values are recorded but change nothing.
        EnterCriticalSection(&self->m_cs);
        self->m_requests.push_back(wParam);
        LeaveCriticalSection(&self->m_cs);
        Sleep(self->m_dwDelay);
        if (wParam == 6)
            self->WriteValues(false);
        else if (wParam == 1)
            self->WriteValues(true);
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace TestSupport
