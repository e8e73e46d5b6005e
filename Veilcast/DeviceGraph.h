// The private capture graph that runs the real camera behind the virtual one. No camera is opened
// yet: every graph operation answers as a graph that has no device.
#pragma once
#include <windows.h>
#include <strmif.h>

class CCameraSettings;

typedef void (*StillSavedCallback)(void* context, HRESULT result, LPCWSTR path);
typedef DWORD (*SampleCallback)(void* context, void* frameRecord);

class CDeviceGraph
{
public:
    enum GraphState { kRunning = 0, kStopped = 1, kPaused = 2 };

    CDeviceGraph();
    ~CDeviceGraph();

    CDeviceGraph(const CDeviceGraph&) = delete;
    CDeviceGraph& operator=(const CDeviceGraph&) = delete;

    void SetCameraSettings(const CCameraSettings* settings);
    void SetStillSavedCallback(StillSavedCallback callback, void* context);
    void SetSampleCallbacks(SampleCallback video, SampleCallback second, SampleCallback mjpg, void* context);

    HRESULT OpenCaptureDevice(LPCWSTR friendlyName, LPCWSTR devicePath, LPCWSTR monikerName);
    void CloseDevice();
    HRESULT BuildCaptureGraph(BOOL imMode);
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    void TearDown();
    void Release();

    // The capture pin's current type (caller frees it with DeleteMediaType); NULL without a camera.
    AM_MEDIA_TYPE* GetCurrentFormat();
    HRESULT SetSyncSource(IReferenceClock* clock);
    HRESULT UseDefaultSyncSource();
    HRESULT GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2]);
    HRESULT GetFrameRate(float* fps);
    HRESULT SetSupportMJPEG(BYTE prefer);

    // Mirror and flip flags, kept also while no renderer exists (S_FALSE then).
    HRESULT SetHorizontalFlip(BOOL flip);
    HRESULT GetHorizontalFlip(BYTE* flip);
    HRESULT SetVerticalFlip(BOOL flip);
    HRESULT GetVerticalFlip(BYTE* flip);

    HRESULT EnableStillPin(BOOL enable);
    BYTE IsStillBranchEnabled() const { return m_bStillEnabled; }

    int State() const { return m_nState; }

private:
    const CCameraSettings* m_pSettings;
    StillSavedCallback m_pfnStillSaved;
    void* m_pStillSavedContext;
    BYTE m_bStillEnabled;
    int m_nState;
    IGraphBuilder* m_pGraph;
    SampleCallback m_pfnVideoSample;
    SampleCallback m_pfnSecondSample;
    SampleCallback m_pfnMjpgSample;
    void* m_pSampleContext;
    float m_fExposureRatio;
    float m_fIrisRatio;
    BYTE m_bHorizontalFlip;
    BYTE m_bVerticalFlip;
    BYTE m_bConnectWithVR;
    BYTE m_bPreferMjpg;
};
