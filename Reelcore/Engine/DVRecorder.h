// The capture engine object: IReelcore, the facades of its camera filter and IZVRegPath.
// Every method runs on the thread that called Init; the engine takes no locks.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dbt.h>
#include <ddraw.h>
#include <vector>
#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/Com/Unknown.h"
#include "Platform/DShow/GraphStreamStart.h"
#include "Reelcore/Engine/OverlayWorker.h"
#include "Reelcore/Facade/Facades.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"
#include "Tapewell/ITapewell.h"
#include "Tapewell/RecordProfile.h"

// Graph names of the filters the engine adds.
#define FN_WEBCAM_SOURCE      L"Norvane Web Camera Filter"
#define FN_TAPEWELL           L"Norvane WM Asf Writer Warpper"
#define FN_VIDEO_RENDERER     L"Video Renderer"
#define FN_AUDIO_SOURCE       L"Audio Capture Source"
#define FN_WMASF_WRITER       L"WM Asf Writer"

// Messages and timers of the engine's message window.
#define WM_GRAPHNOTIFY (WM_APP + 1)         // lParam 0 main graph, 1 converter graph
#define TIMER_EVENT_RECORDING 1
#define TIMER_EVENT_CONVERTING 2
#define FXR_TIMER_PERIOD_MS 500
#define ENC_DATA_READY_SIZE 6656
#define FXR_SPLIT_MARGIN 0x100000LL
#define FXR_MIN_SPLIT_SIZE 10000000LL
#define FXR_DEFAULT_FREE_SPACE_BOUNDARY 52428800LL

#define FXR_MESSAGE_WINDOW_CLASS L"Reelcore Message Receive Window"
#define FXR_MESSAGE_WINDOW_TITLE L"Reelcore Message Receiver"

// One microphone: the audio input category's device and its wave-in id.
struct FxrAudioDevice
{
    std::wstring strFriendlyName;
    int nWaveInId;
};

// One DirectSound capture device (the primary driver, with a NULL GUID, is not listed).
struct FxrDSoundDevice
{
    GUID guid;
    std::wstring strDescription;
    std::wstring strModule;
};

// Answers the free bytes of the drive whose root is given ("C:\\"); FALSE when unknown.
// Tests replace it to simulate a full disk.
typedef BOOL(CALLBACK* PFN_FXR_FREE_SPACE)(LPCWSTR pszRoot, ULONGLONG* pFreeBytes);

class DVRecorder : public CUnknown, public IReelcore, public IZVRegPath
{
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);

    DVRecorder(LPUNKNOWN pUnkOuter, HRESULT* phr);
    ~DVRecorder() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IReelcore
    STDMETHODIMP Init() override;
    STDMETHODIMP Uninit() override;
    STDMETHODIMP GetCurrentState(int* state) override;
    STDMETHODIMP GetCurrentSubState(int* subState) override;
    STDMETHODIMP EnumAudioDevice() override;
    STDMETHODIMP GetAudioDeviceCount(int* count) override;
    STDMETHODIMP GetAudioDeviceName(int index, WCHAR* name) override;
    STDMETHODIMP GetCurrentAudioDevice(int* index) override;
    STDMETHODIMP SelectAudioDevice(int index) override;
    STDMETHODIMP SetSilentWavPath(LPCWSTR path) override;
    STDMETHODIMP SetAudioCaptureVol(double level) override;
    STDMETHODIMP GetAudioCaptureVol(double* level) override;
    STDMETHODIMP EnumVideoCap() override;
    STDMETHODIMP GetVideoCapCount(int* count) override;
    STDMETHODIMP GetVideoCapInfo(int index, int nCapInfoID, int* out) override;
    STDMETHODIMP GetVideoCap(int* index) override;
    STDMETHODIMP SetVideoCap(int index) override;
    STDMETHODIMP GetVideoProcAmpRange(long property, long* min, long* max, long* step, long* defaultValue,
                                      long* flags) override;
    STDMETHODIMP GetVideoProcAmp(long property, long* value, long* flags) override;
    STDMETHODIMP SetVideoProcAmp(long property, long value, long flags) override;
    STDMETHODIMP GetCameraControlRange(long property, long* min, long* max, long* step, long* defaultValue,
                                       long* flags) override;
    STDMETHODIMP GetCameraControl(long property, long* value, long* flags) override;
    STDMETHODIMP SetCameraControl(long property, long value, long flags) override;
    STDMETHODIMP GetVideoControlCaps(long* caps) override;
    STDMETHODIMP SetVideoControlMode(long mode) override;
    STDMETHODIMP GetVideoControlMode(long* mode) override;
    STDMETHODIMP EnumStillCap() override;
    STDMETHODIMP GetStillCapCount(int* count) override;
    STDMETHODIMP GetStillCapInfo(int index, int nCapInfoID, int* out) override;
    STDMETHODIMP GetStillCap(int* index) override;
    STDMETHODIMP SetStillCap(int index) override;
    STDMETHODIMP SetPreferredFrameRate(float fps) override;
    STDMETHODIMP SetVideoWindow(HWND owner) override;
    STDMETHODIMP SetVideoPosition(int left, int top, int width, int height) override;
    STDMETHODIMP SetNotifyWindow(HWND hwnd) override;
    STDMETHODIMP SetPreferredVideoRenderer(int type) override;
    STDMETHODIMP ApplyVideoWindow() override;
    STDMETHODIMP SetSourcePosition(int left, int top, int width, int height) override;
    STDMETHODIMP SetDestinationPosition(int left, int top, int width, int height) override;
    STDMETHODIMP StartPreview(DWORD flags) override;
    STDMETHODIMP StopPreview() override;
    STDMETHODIMP RunGraph() override;
    STDMETHODIMP PauseGraph() override;
    STDMETHODIMP SetCustomVideoRenderer(IBaseFilter* renderer, DWORD reserved1, DWORD reserved2) override;
    STDMETHODIMP StartRecord(DWORD flags) override;
    STDMETHODIMP StopRecord() override;
    STDMETHODIMP SetProfile(const RecordProfile* profile) override;
    STDMETHODIMP StartSeamlessPreview(DWORD flags) override;
    STDMETHODIMP StopSeamlessPreview() override;
    STDMETHODIMP StartSeamlessRecord(DWORD recFlags) override;
    STDMETHODIMP StopSeamlessRecord() override;
    STDMETHODIMP StartTimeLapseRecord(DWORD recFlags) override;
    STDMETHODIMP StopTimeLapseRecord() override;
    STDMETHODIMP SetTimeLapseInterval(LONGLONG interval100ns) override;
    STDMETHODIMP GetTimeLapseInterval(LONGLONG* interval100ns) override;
    STDMETHODIMP SetFreeSpaceBoundary(LONGLONG bytes) override;
    STDMETHODIMP SetSplitSize(LONGLONG bytes) override;
    STDMETHODIMP SetUseSmartTee(BOOL use) override;
    STDMETHODIMP GetAudioDeviceGUID(int index, GUID* guid) override;
    STDMETHODIMP SetUseColorSpaceConverter(BYTE use) override;
    STDMETHODIMP StartConvert(int srcType, int srcAudioType, DWORD recFlags, LPCWSTR srcPath,
                              const RecordProfile* profile) override;
    STDMETHODIMP StopConvert() override;

    // IZVRegPath
    STDMETHODIMP SetModuleRegPathA(HKEY root, LPCSTR path, int length, int type) override;
    STDMETHODIMP SetModuleRegPathW(HKEY root, LPCWSTR path, int length, int type) override;
    STDMETHODIMP GetModuleRegPathA(HKEY* root, LPSTR buffer, int size, int* length, int* type) override;
    STDMETHODIMP GetModuleRegPathW(HKEY* root, LPWSTR buffer, int size, int* length, int* type) override;

    // The engine log: "[Reelcore] <message> [<ms since construction>]" while DumpMsg is set.
    void LogMessage(LPCWSTR pszFormat, ...);
    // Writes one finished message as a line of that log.
    static void WriteLogLine(DWORD dwStartTick, LPCWSTR pszMessage);
    // "<step> Failed with code 0x<hr>".
    void LogFailure(LPCWSTR pszStep, HRESULT hr);

    // Test seams: the free-space provider of the disk checks (NULL: GetDiskFreeSpaceExW).
    void SetFreeSpaceProvider(PFN_FXR_FREE_SPACE pfn) { m_pfnFreeSpace = pfn; }
    HWND GetMessageWindow() const { return m_hMessageWnd; }
    // The window procedure of the message window (serves the process's engine).
    static LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Pure rules, exposed for tests.
    static int GetMediaTypeMatchScore(const AM_MEDIA_TYPE* a, const AM_MEDIA_TYPE* b);
    // The split file name: path without extension + first free number + extension.
    // FALSE when the result would not fit cchOut characters.
    typedef BOOL(CALLBACK* PFN_FXR_EXISTS)(LPCWSTR pszPath);
    static BOOL MakeSplitPath(LPCWSTR pszProfilePath, PFN_FXR_EXISTS pfnExists, WCHAR* pszOut, size_t cchOut);

    // Facades reach the engine's held filter interfaces and hold-device value.
    friend class CWebCamPropertyFacade;

private:
    // ---- Part of the engine object and its initialisation (DVRecorder.cpp) ----
    void __ReadRegistryValues();
    // The main graph's run: a stopped graph starts its stream now, a paused one goes
    // on from the stream time it paused at.
    HRESULT __RunMainGraph();
    HRESULT __PauseMainGraph();
    HRESULT __QueryRequired(REFIID riid, void** ppv, LPCWSTR pszName);
    void __QueryOptional(REFIID riid, void** ppv, LPCWSTR pszName);
    HRESULT SetModuleRegPathToFilter(IUnknown* pFilter, LPCWSTR pszGraphName);
    void __ReleaseBoundInterfaces();

    // ---- Devices and capabilities (DVRecorderDevices.cpp) ----
    HRESULT ApplyCaptureFormats();
    HRESULT GetAudioDevice(int index, IBaseFilter** ppFilter);
    void __FreeVideoCaps();
    void __FreeStillCaps();
    HRESULT __AudioMixLevel(BOOL bSet, double* pLevel);
    HRESULT __VideoControlPin(IPin** ppPin);
    const FxrDSoundDevice* __DSoundEntryOf(int index) const;
    HRESULT __EnumAudioInputs(IEnumMoniker** ppEnum);

    // ---- Message window, timers, split and notifications (DVRecorderMessages.cpp) ----
    LRESULT __OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void __OnDeviceChange(WPARAM wParam, LPARAM lParam);
    void __OnGraphNotify(LPARAM lParam);
    void __OnRecordingTimer();
    void __OnConvertingTimer();
    BOOL __SplitRecording();
    BOOL __GetFreeBytes(LPCWSTR pszPath, ULONGLONG* pFreeBytes);
    LRESULT __Notify(UINT msg, WPARAM wParam, LPARAM lParam);
public:
    // Used by the graph builders: arm (flags cleared) and kill the recording timer; the same
    // for the conversion timer (its disk-low flag cleared).
    void StartRecordingTimer();
    void StopRecordingTimer();
    void StartConvertingTimer();
    void StopConvertingTimer();
    // Sends a WM_FXR_ message to the notify window (nothing without one).
    LRESULT SendFxrMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return __Notify(msg, wParam, lParam); }
private:

    // ---- Preview and recording graphs (ReelcoreGraphs.cpp) ----
    HRESULT BuildPurePreviewGraph(DWORD flags);
    HRESULT BuildSeamlessWMVGraph(DWORD flags);
    HRESULT BuildDirectRecordGraph(DWORD flags);
    HRESULT AddVideoRenderer();
    HRESULT AddTee(LPCWSTR* ppszTeeName, LPCWSTR* ppszFirstPin, LPCWSTR* ppszSecondPin, BOOL bAudio);
    HRESULT AddAudioSource();
    HRESULT ConnectVideoRenderer(LPCWSTR pszSrcName, LPCWSTR pszSrcPinId);
    HRESULT ConnectVideoRendererByMediaType(LPCWSTR pszSrcName, GUID majorType);
    HRESULT ConfigVideoRenderer(HWND hwnd, int left, int top, int width, int height);
    HRESULT ReconnectVideoRenderer();
    HRESULT GetWebCamSecondPin(IPin* pins[2]);
    HRESULT CreateOverlay();
    HRESULT ReleaseOverlay();

    // ---- Converter graph (ReelcoreConvert.cpp) ----
    HRESULT CreateConverterGraph();
    HRESULT DestroyConverterGraph();
    HRESULT BuildAVIFrontEnd(DWORD recFlags, LPCWSTR srcPath);
    HRESULT BuildMJPEGFrontEnd(DWORD recFlags, LPCWSTR srcPath);
    HRESULT BuildWMBackEnd(DWORD recFlags, const RecordProfile* profile);

    // ---- Graph-side declarations added by the graph code (keep in this block) ----
    // BEGIN graph block
    HRESULT __AddCameraFilter();
    HRESULT __ConnectPinToFilter(IPin* pSrcPin, LPCWSTR pszDstName);
    HRESULT __ConnectFilters(LPCWSTR pszSrcName, LPCWSTR pszDstName);
    HRESULT __ConnectRendererLadder(IPin* pSrcPin, LPCWSTR pszSrcName, BOOL bConverterFirst,
                                    BOOL bConverterAfterRegulator);
    HRESULT __ConnectConverterToRenderer();
    HRESULT __ConnectToWriter(LPCWSTR pszSrcName, LPCWSTR pszSrcPinId, GUID majorType, LPCWSTR pszStep);
    // The video tee and the video renderer, with the camera connected to the tee.
    HRESULT __AddCameraTeeAndRenderer(LPCWSTR* ppszTee, LPCWSTR* ppszFirstPin, LPCWSTR* ppszSecondPin);
    HRESULT __AddAudioPreviewTee(LPCWSTR* ppszTee, LPCWSTR* ppszFirstPin, LPCWSTR* ppszSecondPin);
    HRESULT __ConnectTeeToAudioRenderer(LPCWSTR pszTee, LPCWSTR pszPin);
    DWORD __SeamlessRecFlags(DWORD recFlags) const;
    HRESULT __StartPreviewGraph(HRESULT (DVRecorder::*pfnBuild)(DWORD), LPCWSTR pszBuildStep, DWORD flags,
                                int subState);
    HRESULT __StartDumpRecording(DWORD recFlags, DWORD policy, int subState);
    void __EmptyMainGraph();
    HRESULT __BuildAviSource(LPCWSTR srcPath);
    void __SetFrontEnds(DWORD recFlags, LPCWSTR pszVideo, LPCWSTR pszAudio);
    void __EmptyConverterGraph();
    // The seamless graph built last has an audio branch into the dump filter.
    BOOL m_bSeamlessGraphHasAudio = FALSE;
    // The DirectDraw overlay surface, made on a thread of its own.
    COverlayWorker m_Overlay;
    // The video window rectangle last applied to the renderer (left, top, width, height; -1 none).
    long m_lAppliedVideoRect[4] = {-1, -1, -1, -1};
    // END graph block

private:
    // The main graph.
    CComPtr<IGraphBuilder> m_pGraph;
    CComPtr<IMediaEventEx> m_pMediaEvent;

    // The camera filter.
    CComPtr<IBaseFilter> m_pIZVWebCamSource;
    CComPtr<ISetWebCameraProperty> m_pSetWebCameraProperty;
    CComPtr<IWebCamEffectSetting> m_pWebCamEffectSetting;
    CComPtr<IStillStreamConfig> m_pIZVWebCamStillStream;
    CComPtr<ITimeStampMaker> m_pTimeStampMaker;
    CComPtr<IFreeHandDrawer> m_pFreeHandDrawer;
    CComPtr<IZVMotionDetect> m_pMotionDetect;
    CComPtr<IAMStreamConfig> m_pIZVWebCamVCap;
    CComPtr<IAMVideoProcAmp> m_pVideoProcAmp;
    CComPtr<IAMCameraControl> m_pCameraControl;
    CComPtr<IAMVideoControl> m_pVideoControl;

    // The dump filter.
    CComPtr<ITapewell> m_pTapewell;

    // The custom video renderer.
    CComPtr<IBaseFilter> m_pCustomVideoRenderer;

    DWORD m_dwRotCookie;
    DWORD m_dwStartTick;
    DWORD m_dwHoldDevice;
    DWORD m_dwUseSmartTee;
    BYTE m_bUseColorSpaceConverter;

    // Registry.
    HKEY m_hRegRootGiven;
    HKEY m_hRegRoot;
    WCHAR m_wszBaseKey[MAX_PATH];
    WCHAR m_wszModuleKey[MAX_PATH];
    int m_nRegPathType;
    DWORD m_dwDumpMsg;
    DWORD m_dwExposeGraph;
    int m_nRegPreferedVideoRenderer;

    // State.
    int m_nState;
    int m_nSubState;
    // The main graph's stream start across its runs and pauses.
    CGraphStreamStart m_streamStart;

    // Windows and the picture.
    HWND m_hVideoWnd;
    HWND m_hNotifyWnd;
    int m_nVideoLeft, m_nVideoTop, m_nVideoWidth, m_nVideoHeight;
    int m_nSrcLeft, m_nSrcTop, m_nSrcWidth, m_nSrcHeight;
    int m_nDstLeft, m_nDstTop, m_nDstWidth, m_nDstHeight;
    int m_nVideoRendererType;

    // Devices and capabilities.
    int m_nCurAudioDeviceIdx;
    int m_nVideoCapIdx;
    int m_nStillCapIdx;
    float m_fPreferredFrameRate;
    std::vector<FxrAudioDevice> m_vAudioDevices;
    WCHAR m_wszSilentWavPath[MAX_PATH];
    std::vector<AM_MEDIA_TYPE*> m_vVideoCaps;
    std::vector<AM_MEDIA_TYPE*> m_vStillCaps;

    // Message window and notifications.
    HWND m_hMessageWnd;
    HDEVNOTIFY m_hDevNotify;

    // Recording.
    RecordProfile m_RecordProfile;
    UINT_PTR m_nRecordingTimer;
    BOOL m_bDiskLowSent;
    BOOL m_bDataReadySent;
    LONGLONG m_llFreeSpaceBoundary;
    LONGLONG m_llSplitSize;
    WCHAR m_wszCurOutputPath[MAX_PATH];

    // Conversion.
    CComPtr<IGraphBuilder> m_pConvertGraph;
    CComPtr<IMediaEventEx> m_pConvertEvent;
    DWORD m_dwConvertRotCookie;
    WCHAR m_wszConvertOutputPath[MAX_PATH];
    WCHAR m_wszVideoFrontEnd[MAX_PATH];
    WCHAR m_wszAudioFrontEnd[MAX_PATH];
    UINT_PTR m_nConvertingTimer;
    BOOL m_bConvertDiskLowSent;

    // DirectSound capture devices.
    std::vector<FxrDSoundDevice> m_vDSoundDevices;

    // Not in the stored layout: test seam and the facades.
    PFN_FXR_FREE_SPACE m_pfnFreeSpace;
    CWebCamPropertyFacade m_PropertyFacade;
    CWebCamEffectSettingFacade m_EffectSettingFacade;
    CStillStreamConfigFacade m_StillStreamFacade;
    CTimeStampMakerFacade m_TimeStampFacade;
    CFreeHandDrawerFacade m_FreeHandFacade;
    CMotionDetectFacade m_MotionFacade;
};

// The engine the message window serves (set by the constructor, cleared by the destructor).
extern DVRecorder* g_pReelcoreEngine;
