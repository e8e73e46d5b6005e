// The engine's DirectDraw overlay surface, made on a thread of its own: DirectDraw's set-up
// (under Wine the whole Direct3D start, a few hundred milliseconds) runs beside the caller of
// Init instead of inside it. The surface is held until Release.
#pragma once

#include <windows.h>

class COverlayWorker
{
public:
    // Writes one log line of the engine whose log clock started at dwStartTick.
    typedef void (*PFN_LOG)(DWORD dwStartTick, LPCWSTR pszLine);

    COverlayWorker() = default;
    ~COverlayWorker() { Release(); }
    COverlayWorker(const COverlayWorker&) = delete;
    COverlayWorker& operator=(const COverlayWorker&) = delete;

    // Starts making the surface with the window as DirectDraw's cooperative window; when no
    // thread can be started the surface is made here. A surface held before is released first.
    // pfnLog NULL: no log lines.
    void Start(HWND hwnd, PFN_LOG pfnLog, DWORD dwLogStartTick);
    // Waits for the thread (a bounded wait that serves the messages sent to this thread's
    // windows), then releases the surface and DirectDraw's library. A thread that does not end
    // in time is left to release what it made itself.
    void Release();

private:
    struct Job;
    static void __MakeSurface(Job* pJob);
    static void __FreeJob(Job* pJob);
    static DWORD WINAPI __ThreadProc(void* pParam);

    Job* m_pJob = nullptr;
    HANDLE m_hThread = NULL;
};
