// The private capture graph that runs the real camera behind the virtual one: the camera, the
// connectors chosen by its format and the frame-callback renderer whose callbacks feed the frame
// pipeline.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <control.h>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/GraphStreamStart.h"
#include "Veilcast/IZVMotionDetect.h"
#include "Veilcast/StillGrabberCallback.h"

#include <vector>

class CCameraSettings;

typedef void (*StillSavedCallback)(void* context, HRESULT result, LPCWSTR path);
typedef DWORD (*SampleCallback)(void* context, void* frameRecord);

// Source kinds, also the connector kinds.
enum SourceKind { kKindRgb24 = 0, kKindRgb32 = 1, kKindYuy2 = 2, kKindMjpg = 3, kKindUnsupported = 4 };

// Motion-detection settings kept for the Track Filter.
struct MotionParameters
{
    MotionCallback callback;
    void* context;
    DWORD sensitivity;
    DWORD interval;
    float rectangle[4];
    const DWORD* extra;
    DWORD extraPair[2];
};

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

    // The graph and its capture graph builder, when either is missing.
    HRESULT CreateGraph();
    HRESULT OpenCaptureDevice(LPCWSTR friendlyName, LPCWSTR devicePath, LPCWSTR monikerName);
    void CloseDevice();
    HRESULT BuildCaptureGraph(BOOL imMode);
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    void TearDown();
    // Tears the graph down, closes the camera and lets the graph and its builder go.
    void DestroyGraph();
    // Reads the graph's events without waiting until a completion or abort; S_FALSE without events.
    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2);

    // The capture pin's current type (caller frees it with DeleteMediaType); NULL without a camera.
    AM_MEDIA_TYPE* GetCurrentFormat();
    HRESULT SetSyncSource(IReferenceClock* clock);
    HRESULT UseDefaultSyncSource();
    HRESULT GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2]);
    HRESULT GetFrameRate(float* fps);
    HRESULT SetSupportMJPEG(BYTE prefer);
    IBaseFilter* GetMjpgRenderer() const { return m_pMjpgRenderer != NULL ? m_pMjpgRenderer->filter : NULL; }

    // Capability lists and the capture-format choice.
    HRESULT BuildVideoCapsList(int* count, int* size);
    HRESULT BuildResolutionList(int* count, int* size);
    HRESULT SelectCaptureFormat(int width, int height, REFERENCE_TIME frameDuration);
    HRESULT GetOutputStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps);
    HRESULT GetOutputMediaType(int index, AM_MEDIA_TYPE* type);
    // The capture pin's own capabilities (for the MJPG pin).
    IAMStreamConfig* CaptureStreamConfig() const { return m_pStreamConfig; }
    int ResolutionCount() const { return m_nResolutionCount; }
    int ResolutionCapsSize() const { return m_nResolutionCapsSize; }
    const int* ResolutionList() const { return m_pResolutionList; }

    HRESULT EnableMotionDetection(BOOL on);
    HRESULT SetMotionDetectParameters(MotionCallback callback, void* context, DWORD sensitivity, DWORD interval,
                                      const float rectangle[4], const DWORD* extra);

    // Mirror and flip flags, kept also while no renderer exists (S_FALSE then).
    HRESULT SetHorizontalFlip(BOOL flip);
    HRESULT GetHorizontalFlip(BYTE* flip);
    HRESULT SetVerticalFlip(BOOL flip);
    HRESULT GetVerticalFlip(BYTE* flip);

    HRESULT EnableStillPin(BOOL enable);
    BYTE IsStillBranchEnabled() const { return m_bStillEnabled; }

    int State() const { return m_nState; }
    DWORD RendererMode() const { return m_dwRendererMode; }
    IGraphBuilder* Graph() const { return m_pGraph; }
    IBaseFilter* Device() const { return m_pDevice; }
    IBaseFilter* FrameRenderer() const { return m_pRenderer; }
    IBaseFilter* TrackFilter() const { return m_pTrackFilter; }
    BYTE ConnectWithVR() const { return m_bConnectWithVR; }
    LPCWSTR FriendlyName() const { return m_szFriendlyName; }

    // Connector steps: what a connector strategy needs to build its branch in this graph.
    HRESULT CreateTrackFilter(IBaseFilter** out);
    // The Track Filter member takes a reference on filter (NULL empties it).
    void SetTrackFilter(IBaseFilter* filter);
    HRESULT ConnectFilters(IBaseFilter* upstream, IBaseFilter* downstream);
    HRESULT ConnectPinToFilter(IPin* pin, IBaseFilter* downstream);
    // from to downstream, through a new Track Filter when motion detection is on.
    HRESULT ConnectCameraTo(IBaseFilter* from, IBaseFilter* downstream);

private:
    struct MjpgRenderer
    {
        CComPtr<IBaseFilter> filter;
        CComPtr<IFrameRendererControl> control;
    };

    void __ClearCapsLists();
    // A flip flag kept here and on the renderer when there is one; the renderer's value wins.
    typedef HRESULT (STDMETHODCALLTYPE IFrameRendererControl::*FlipSetter)(BYTE);
    typedef HRESULT (STDMETHODCALLTYPE IFrameRendererControl::*FlipGetter)(BYTE*);
    HRESULT __SetFlip(BYTE* kept, BOOL flip, FlipSetter set);
    HRESULT __GetFlip(BYTE* kept, BYTE* flip, FlipGetter get);
    // Flips to the renderer, motion settings to the Track Filter.
    HRESULT __ApplyRendererSettings();
    static DWORD __VideoTrampoline(void* context, void* record);
    static DWORD __SecondTrampoline(void* context, void* record);
    static DWORD __MjpgTrampoline(void* context, void* record);

    const CCameraSettings* m_pSettings;
    StillSavedCallback m_pfnStillSaved;
    void* m_pStillSavedContext;
    CComPtr<IAMStreamConfig> m_pStillConfig;
    CComPtr<IPin> m_pStillPin;
    BYTE m_bStillEnabled;
    int m_nState;
    CComPtr<ICaptureGraphBuilder2> m_pBuilder;
    CComPtr<IGraphBuilder> m_pGraph;
    CComPtr<IBaseFilter> m_pDevice;
    CComPtr<IBaseFilter> m_pRenderer;
    CComPtr<IFrameRendererControl> m_pRendererControl;
    CComPtr<IBaseFilter> m_pTrackFilter;
    BYTE m_bMotionEnabled;
    MotionParameters m_motion;
    CComPtr<IMediaControl> m_pControl;
    // The stream start of the graph's runs: the camera's first frames come at once.
    CGraphStreamStart m_streamStart;
    CComPtr<IMediaEventEx> m_pEvents;
    CRITICAL_SECTION m_csEvents;   // keeps the events interface valid during a poll
    CComPtr<IAMStreamConfig> m_pStreamConfig;
    WCHAR m_szFriendlyName[256];
    WCHAR m_szDevicePath[256];
    SampleCallback m_pfnVideoSample;
    SampleCallback m_pfnSecondSample;
    SampleCallback m_pfnMjpgSample;
    void* m_pSampleContext;
    DWORD m_dwRendererMode;
    int* m_pVideoCapsList;
    int m_nVideoCapsCount;
    int m_nVideoCapsSize;
    int* m_pResolutionList;
    int m_nResolutionCount;
    int m_nResolutionCapsSize;
    float m_fExposureRatio;
    float m_fIrisRatio;
    BYTE m_bHorizontalFlip;
    BYTE m_bVerticalFlip;
    BYTE m_bConnectWithVR;
    BYTE m_bPreferMjpg;
    MjpgRenderer* m_pMjpgRenderer;

public:
    // Still-image branch (DeviceGraphStill.cpp): the camera's still pin through a Sample Grabber
    // into a Null Renderer, triggered on request; each picture saved on a thread of its own.
    bool HasStillPin() const { return m_pStillPin != NULL; }
    bool IsStillPinConnected();
    bool IsStillTriggerSupported();
    HRESULT BuildStillCapsList(int* count, int* size);
    HRESULT GetStillStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps);
    HRESULT GetStillStreamFormat(AM_MEDIA_TYPE** type);
    HRESULT SetStillStreamFormat(const AM_MEDIA_TYPE* type);
    HRESULT BuildStillBranch();
    // Triggers the still pin and saves the next still picture to path; the still-saved callback
    // reports the result exactly once.
    HRESULT TakeSnapshot(LPCWSTR path);
    HRESULT TriggerStill();
    CStillGrabberCallback& StillCallback() { return m_stillCallback; }
    // Wakes every waiting save (which reports E_FAIL) and waits for all of them to end; the
    // owner calls it before the still-saved callback's context goes away.
    void EndStillSaves();
    // Longest wait of a still save for its picture.
    static const DWORD kStillWaitMs = 5000;

    // Device controls (DeviceGraphControls.cpp): the camera's property pages and controls, and
    // the exposure fixed at a manual value and undone again.
    HRESULT ShowDevicePropertyPages(HWND owner, BOOL show);
    HRESULT CameraControlGetRange(long property, long* min, long* max, long* step, long* def, long* caps);
    HRESULT CameraControlSet(long property, long value, long flags);
    HRESULT CameraControlGet(long property, long* value, long* flags);
    HRESULT VideoProcAmpGetRange(long property, long* min, long* max, long* step, long* def, long* caps);
    HRESULT VideoProcAmpSet(long property, long value, long flags);
    HRESULT VideoProcAmpGet(long property, long* value, long* flags);
    HRESULT AdjustExposure();
    HRESULT RestoreExposure();
    BYTE IsExposureAdjusted() const { return m_bExposureAdjusted; }
    float ExposureRatio() const { return m_fExposureRatio; }
    float IrisRatio() const { return m_fIrisRatio; }

private:
    struct StillSave;
    void __ClearStillCaps();
    void __TearDownStill();
    void __ClearExposureState();
    static DWORD WINAPI __StillSaveThread(void* parameter);

    int* m_pStillCapsList = NULL;
    int m_nStillCapsCount = 0;
    int m_nStillCapsSize = 0;
    CComPtr<IBaseFilter> m_pStillGrabber;
    CComPtr<IBaseFilter> m_pStillRenderer;
    CStillGrabberCallback m_stillCallback;
    CCritSec m_csStillSaves;
    std::vector<HANDLE> m_stillSaves;     // threads of pending saves
    HANDLE m_hStillCancel = NULL;         // manual reset: the graph goes away

    BYTE m_bExposureAdjusted = 0;
    int m_nExposureProperty = -1;
    long m_lExposureValue = 0;            // the value before the change
    long m_lExposureFlags = 0;            // the flags before the change
    long m_lExposureRange[5] = { 0, 0, 0, 0, 0 };
};

// Whether a camera offers RGB24, RGB32, YUY2 or MJPG: S_OK, else E_FAIL or the failure met.
HRESULT HasUsableVideoFormat(IBaseFilter* device);
