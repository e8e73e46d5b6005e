/*
 * Watches a renderer's frame rate on its own thread and reports when it falls below the threshold.
 * Start and Stop take turns through one critical section, and the stop event ends the thread. In
 * between, __Run reads a rate, lets IsDrop compare it with the previous one and calls Report on a
 * drop. The source must outlive the running thread, which calls it without holding the lock.
 */
#include "Veilcast/AvatarRateMonitor.h"

#include "Veilcast/IWebCamEffectCallback.h"

CAvatarRateMonitor::CAvatarRateMonitor(IAvatarRateSource* source, DWORD interval)
    : m_pSource(source), m_dwInterval(interval), m_hThread(NULL), m_fPreviousRate(30.0f)
{
    InitializeCriticalSection(&m_csControl);
    m_hStopEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
}

CAvatarRateMonitor::~CAvatarRateMonitor()
{
    // The thread uses the event and this object, so it must end before either goes away.
    Stop();
    if (m_hStopEvent != NULL)
        CloseHandle(m_hStopEvent);
    DeleteCriticalSection(&m_csControl);
}

HRESULT CAvatarRateMonitor::Start()
{
    EnterCriticalSection(&m_csControl);
    HRESULT hr = __Start();
    LeaveCriticalSection(&m_csControl);
    return hr;
}

void CAvatarRateMonitor::Stop()
{
    EnterCriticalSection(&m_csControl);
    __Stop();
    LeaveCriticalSection(&m_csControl);
}

HRESULT CAvatarRateMonitor::__Start()
{
    __Stop();
    if (m_pSource == NULL || m_hStopEvent == NULL)
        return E_UNEXPECTED;
    // No thread runs now, so the reset cannot hide a stop from anyone.
    ResetEvent(m_hStopEvent);
    m_fPreviousRate = 30.0f;
    DWORD id = 0;
    m_hThread = CreateThread(NULL, 0, &CAvatarRateMonitor::__ThreadProc, this, 0, &id);
    return m_hThread != NULL ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

// Must not be reached from the monitor thread, for instance out of a callback, because the join
// would then wait for its own thread.
void CAvatarRateMonitor::__Stop()
{
    if (m_hThread == NULL)
        return;
    SetEvent(m_hStopEvent);
    // The thread may be inside a notice sent to a window of this thread: sent messages are
    // handled while waiting, and the thread's own waits are bounded, so the join ends.
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        // PeekMessage delivers waiting sent messages by itself; PM_NOREMOVE leaves posted ones in
        // the queue for the normal message loop.
        PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(m_hThread);
    m_hThread = NULL;
}

bool CAvatarRateMonitor::IsDrop(float rate, float* previous, float threshold)
{
    // With threshold 15 the rates 30, 12, 10, 20, 9 report at 12 and 9: staying low is silent
    // until the rate has risen above 15 again.
    bool drop = rate < threshold && *previous > threshold;
    *previous = rate;
    return drop;
}

void CAvatarRateMonitor::Report(float rate)
{
    if (m_pSource->IsIMMode()) {
        HWND window = m_pSource->FindMainWindow();
        if (window == NULL)
            return;
        COPYDATASTRUCT data;
        data.dwData = kLowFrameRateNotice;
        data.cbData = sizeof(float);
        data.lpData = &rate;
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            kNoticeTimeout, &result);
        return;
    }
    IWebCamEffectCallback* callback = m_pSource->AcquireCallback();
    if (callback != NULL) {
        callback->OnLowFrameRate(&rate);
        callback->Release();
    }
}

DWORD WINAPI CAvatarRateMonitor::__ThreadProc(void* context)
{
    static_cast<CAvatarRateMonitor*>(context)->__Run();
    return 0;
}

void CAvatarRateMonitor::__Run()
{
    // One wait serves as both interval and stop signal, so a stop does not sit out the interval,
    // and the first reading comes after a full one.
    while (WaitForSingleObject(m_hStopEvent, m_dwInterval) == WAIT_TIMEOUT) {
        float rate = 0.0f;
        if (FAILED(m_pSource->ReadFrameRate(&rate)))
            continue;
        if (IsDrop(rate, &m_fPreviousRate, m_pSource->LowFrameRateThreshold()))
            Report(rate);
    }
}
