// The Fast Access face log-in product as the virtual camera meets it: the tray window
// "FATrayAlert" that answers the registered message, and the values under
// HKEY_LOCAL_MACHINE "SOFTWARE\Sensible Vision\Fast Access" that name the camera it holds and its
// own virtual camera. On wParam 6 it gives the camera up (empties the WebCam_ values), on
// wParam 1 it takes it back (writes them again), each after a short delay, as the product would.
//
//   TestSupport::CFastAccessStandIn fa(L"Cam", L"\\\\?\\usb#vid_1234&pid_5678#1");
//   ASSERT_TRUE(fa.Start());
//   ... the filter asks for the camera ...
//   EXPECT_EQ(fa.Requests(), std::vector<WPARAM>({6, 1}));
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace TestSupport
{

class CFastAccessStandIn
{
public:
    CFastAccessStandIn(const std::wstring& webCamName, const std::wstring& webCamPath);
    ~CFastAccessStandIn();

    CFastAccessStandIn(const CFastAccessStandIn&) = delete;
    CFastAccessStandIn& operator=(const CFastAccessStandIn&) = delete;

    // Writes the values (holding the camera) and opens the window on its own thread.
    bool Start(bool withWindow = true);
    // Writes the values as they are when it holds the camera, or empties the WebCam_ ones.
    void WriteValues(bool holding);
    // wParam of every registered message received, in order.
    std::vector<WPARAM> Requests();
    bool Holding();
    // Milliseconds it waits before it answers a request.
    void SetDelay(DWORD ms) { m_dwDelay = ms; }

private:
    static DWORD WINAPI ThreadProc(LPVOID parameter);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::wstring m_webCamName;
    std::wstring m_webCamPath;
    UINT m_uMessage;
    HANDLE m_hThread;
    HANDLE m_hReady;
    DWORD m_dwThreadId;
    HWND m_hWindow;
    DWORD m_dwDelay;
    CRITICAL_SECTION m_cs;
    std::vector<WPARAM> m_requests;
    bool m_bHolding;
};

} // namespace TestSupport
