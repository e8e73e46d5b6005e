// The avatar frame-rate monitor: a thread that reads the renderer's frame rate every 3000 ms and
// reports once each time it falls below the threshold (WM_COPYDATA 22 to the main program in IM
// mode, the client callback's OnLowFrameRate otherwise).
#pragma once
#include <windows.h>

struct IWebCamEffectCallback;

// dwData of the low-frame-rate notice; its 4 bytes are the measured rate as a float.
const ULONG_PTR kLowFrameRateNotice = 22;

// What the monitor asks its owner; called on the monitor thread.
class IAvatarRateSource
{
public:
    // The renderer's current rate; a failure skips this reading.
    virtual HRESULT ReadFrameRate(float* fps) = 0;
    // LowAvatarFPSValue of the settings.
    virtual float LowFrameRateThreshold() = 0;
    virtual BOOL IsIMMode() = 0;
    // The main program's window in IM mode, or NULL.
    virtual HWND FindMainWindow() = 0;
    // The registered client callback with a reference the monitor releases, or NULL.
    virtual IWebCamEffectCallback* AcquireCallback() = 0;

protected:
    ~IAvatarRateSource() {}
};

class CAvatarRateMonitor
{
public:
    // interval: milliseconds between readings (3000 for the filter).
    explicit CAvatarRateMonitor(IAvatarRateSource* source, DWORD interval = 3000);
    ~CAvatarRateMonitor();   // stops the thread

    CAvatarRateMonitor(const CAvatarRateMonitor&) = delete;
    CAvatarRateMonitor& operator=(const CAvatarRateMonitor&) = delete;

    // Stops a running thread, then starts a new one with the previous rate 30.0.
    HRESULT Start();
    // Signals the thread and waits until it has ended (sent messages are handled meanwhile).
    void Stop();
    BOOL IsRunning() const { return m_hThread != NULL; }

    // One reading: whether it is a drop (rate below threshold after a previous rate above it);
    // previous takes the rate in any case.
    static bool IsDrop(float rate, float* previous, float threshold);
    // Sends the notice for a measured rate as the owner's mode asks.
    void Report(float rate);

    // Longest wait of the notice to the main program's window.
    static const UINT kNoticeTimeout = 2000;

private:
    HRESULT __Start();
    void __Stop();
    static DWORD WINAPI __ThreadProc(void* context);
    void __Run();

    IAvatarRateSource* m_pSource;
    DWORD m_dwInterval;
    CRITICAL_SECTION m_csControl;   // Start and Stop from different threads
    HANDLE m_hThread;
    HANDLE m_hStopEvent;   // manual reset; reset only when no thread runs
    float m_fPreviousRate;
};
