/*
 * Makes a DirectDraw overlay surface on a worker thread and holds it until the owner lets go.
 * Start creates a heap job and a thread that fills it in; Release waits for the thread and frees
 * the job. The job's state word, changed by interlocked exchange, settles which side frees it when
 * the wait runs out. The thread holds a reference to its own module, so the code stays loaded
 * until the thread has left it.
 */
#include "Reelcore/Engine/OverlayWorker.h"

#include <ddraw.h>
#include <stdio.h>

#include <new>

#include "Platform/Com/Event.h"
#include "Reelcore/Engine/ReelcoreGraphIds.h"

namespace
{
typedef HRESULT(WINAPI* PFN_DIRECTDRAWCREATEEX)(GUID*, LPVOID*, REFIID, IUnknown*);

// The longest wait for DirectDraw's set-up at Release.
const DWORD kJoinTimeoutMs = 10000;

// The state leaves kRunning just once: the thread moves it to kDone or the owner to kAbandoned.
// Whoever comes second sees the other's value and frees the job.
enum : LONG { kRunning = 0, kDone = 1, kAbandoned = 2 };
}  // namespace

// Shared by owner and thread, and allocated on its own so that it can outlive a COverlayWorker
// that stopped waiting.
struct COverlayWorker::Job
{
    HWND hwnd;
    PFN_LOG pfnLog;
    DWORD dwLogStartTick;
    // Written by the thread until it reaches kDone; read by the owner after that.
    IDirectDrawSurface7* pSurface;
    HMODULE hDDraw;
    volatile LONG lState;

    void Log(LPCWSTR pszFormat, HRESULT hr)
    {
        if (pfnLog == NULL)
            return;
        WCHAR wszLine[128];
        _snwprintf(wszLine, 127, pszFormat, hr);
        // _snwprintf writes no terminator when the text fills the count, so the last place is set
        // by hand.
        wszLine[127] = L'\0';
        pfnLog(dwLogStartTick, wszLine);
    }
};

// Fills in the job only on full success. On failure it gives back what it has taken, and the job's
// surface and library stay NULL, which __FreeJob skips.
void COverlayWorker::__MakeSurface(Job* pJob)
{
    HMODULE hDDraw = LoadLibraryW(L"ddraw.dll");
    PFN_DIRECTDRAWCREATEEX pfnCreate =
        hDDraw != NULL ? reinterpret_cast<PFN_DIRECTDRAWCREATEEX>(GetProcAddress(hDDraw, "DirectDrawCreateEx")) : NULL;
    if (pfnCreate == NULL) {
        if (hDDraw != NULL)
            FreeLibrary(hDDraw);
        return;
    }
    IDirectDraw7* pDDraw = NULL;
    HRESULT hr = pfnCreate(NULL, reinterpret_cast<void**>(&pDDraw), FXR_IID_IDirectDraw7, NULL);
    pJob->Log(L"DirectDrawCreateEx : hr = 0x%x", hr);
    if (FAILED(hr) || pDDraw == NULL) {
        FreeLibrary(hDDraw);
        return;
    }
    pJob->Log(L"m_pOverlay = %d", 0);
    hr = pDDraw->SetCooperativeLevel(pJob->hwnd, DDSCL_NORMAL);
    pJob->Log(L"SetCooperativeLevel : hr = 0x%x", hr);
    IDirectDrawSurface7* pSurface = NULL;
    if (SUCCEEDED(hr)) {
        DDSURFACEDESC2 desc;
        ZeroMemory(&desc, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_BACKBUFFERCOUNT;
        desc.dwWidth = 720;
        desc.dwHeight = 576;
        desc.dwBackBufferCount = 4;
        desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        desc.ddpfPixelFormat.dwFourCC = MAKEFOURCC('U', 'Y', 'V', 'Y');
        // UYVY takes 2 bytes per pixel, so one 720 x 576 buffer is 829440 bytes without padding,
        // and the chain has five with the front buffer.
        desc.ddpfPixelFormat.dwYUVBitCount = 16;
        hr = pDDraw->CreateSurface(&desc, &pSurface, NULL);
        pJob->Log(L"CreateSurface : hr = 0x%x", hr);
    }
    // The surface keeps the DirectDraw object (and so the library) alive.
    pDDraw->Release();
    if (pSurface == NULL) {
        FreeLibrary(hDDraw);
        return;
    }
    pJob->pSurface = pSurface;
    pJob->hDDraw = hDDraw;
}

// The surface goes before the library, because its code lives in that library.
void COverlayWorker::__FreeJob(Job* pJob)
{
    if (pJob->pSurface != NULL)
        pJob->pSurface->Release();
    if (pJob->hDDraw != NULL)
        FreeLibrary(pJob->hDDraw);
    delete pJob;
}

DWORD WINAPI COverlayWorker::__ThreadProc(void* pParam)
{
    Job* pJob = static_cast<Job*>(pParam);
    __MakeSurface(pJob);
    // An owner that stopped waiting left the surface to this thread.
    if (InterlockedCompareExchange(&pJob->lState, kDone, kRunning) == kAbandoned)
        __FreeJob(pJob);
    // The reference Start took keeps this code loaded until here.
    HMODULE hSelf = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&COverlayWorker::__ThreadProc), &hSelf);
    // Drops the module reference and ends the thread in one call. After a separate FreeLibrary the
    // module could be gone before the thread had returned from its code.
    FreeLibraryAndExitThread(hSelf, 0);
    return 0;
}

void COverlayWorker::Start(HWND hwnd, PFN_LOG pfnLog, DWORD dwLogStartTick)
{
    Release();
    Job* pJob = new (std::nothrow) Job{hwnd, pfnLog, dwLogStartTick, NULL, NULL, kRunning};
    if (pJob == NULL)
        return;
    HMODULE hSelf = NULL;
    // Takes a counted reference for the thread. If the thread cannot be created the reference is
    // given back below.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(&COverlayWorker::__ThreadProc), &hSelf)) {
        m_hThread = CreateThread(NULL, 0, &COverlayWorker::__ThreadProc, pJob, 0, NULL);
        if (m_hThread == NULL)
            FreeLibrary(hSelf);
    }
    if (m_hThread == NULL) {
        __MakeSurface(pJob);
        // No thread knows this job, so a plain store is enough.
        pJob->lState = kDone;
    }
    m_pJob = pJob;
}

void COverlayWorker::Release()
{
    if (m_pJob == NULL)
        return;
    Job* pJob = m_pJob;
    // Cleared before the wait, since the wait serves sent messages: a handler that calls Release
    // again finds no job and returns.
    m_pJob = nullptr;
    if (m_hThread != NULL) {
        const BOOL bEnded = WaitDispatchingSentMessages(m_hThread, kJoinTimeoutMs);
        CloseHandle(m_hThread);
        m_hThread = NULL;
        // If the exchange finds kRunning, the thread now owns the job and will free it. If it
        // finds kDone, the thread finished just after the wait ran out, and the job is freed here.
        if (!bEnded && InterlockedCompareExchange(&pJob->lState, kAbandoned, kRunning) == kRunning)
            return;
    }
    __FreeJob(pJob);
}
