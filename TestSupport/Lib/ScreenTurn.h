// One test at a time on the shared display: while a test reads pixels off the screen or sends
// input through it, it holds the turn, and the window it looks at is raised above every other
// window (tests run side by side under one display, and a window of another test lying over
// this one would be in the picture or take the input).
#pragma once

#include <windows.h>

class CScreenTurn
{
public:
    // window: raised to the top for the turn (any process's); NULL raises nothing.
    explicit CScreenTurn(HWND window = NULL, DWORD timeoutMs = 120000);
    ~CScreenTurn();
    CScreenTurn(const CScreenTurn&) = delete;
    CScreenTurn& operator=(const CScreenTurn&) = delete;

    // False when the turn did not come within the time given.
    bool Held() const { return m_bHeld; }

private:
    HANDLE m_hMutex;
    HWND m_hWnd;
    bool m_bHeld;
};

inline CScreenTurn::CScreenTurn(HWND window, DWORD timeoutMs)
    : m_hMutex(::CreateMutexW(NULL, FALSE, L"Local\\ValdrexTestScreenTurn")), m_hWnd(NULL), m_bHeld(false)
{
    if (!m_hMutex)
        return;
    DWORD r = ::WaitForSingleObject(m_hMutex, timeoutMs);
    // An abandoned turn (a test killed while it held it) is ours now.
    m_bHeld = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (!m_bHeld || !window || !::IsWindow(window))
        return;
    m_hWnd = window;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::RedrawWindow(m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

inline CScreenTurn::~CScreenTurn()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_bHeld)
        ::ReleaseMutex(m_hMutex);
    if (m_hMutex)
        ::CloseHandle(m_hMutex);
}
