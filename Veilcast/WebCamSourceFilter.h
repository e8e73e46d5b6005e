// The virtual camera: a DirectShow video capture source that runs the real camera in a private
// graph, processes its frames and delivers them on its output pin. Before a camera is in use it
// delivers the logo picture.
//
// Lock order. A path that holds more than one of these locks takes them in this order:
//   1. m_csFilter, the filter lock: state changes, the pins' connections and formats
//   2. CVideoOutputPin::m_csPin: the format requested through IAMStreamConfig
//   3. m_csDevice: the device list, the inner graph and the camera
//   4. m_csFrameHandlers: the frame handlers, held by the camera thread around each frame
//   5. m_csEffect: effects, face tracker, drawing and overlay
//   6. the leaves, under which nothing else is taken: the flash's lock, the frame hand-over's
//      m_csFrameBuffer (CFrameHandOver; a frame consumer takes its m_hFrameMutex, a turn among
//      consumers, before it and holds nothing else), the sample clock's lock, the two image
//      formats' locks (CImageSizeSetting), the output format's lock (COutputFormat, written
//      under 1), m_csLogo (the main pin's thread holds it while it draws the logo),
//      m_csCallback, the device graph's event lock, the time-stamp maker's and the free-hand
//      drawer's locks.
// The redraw and time-stamp-changed bytes the handlers clear are atomic.
// The camera thread takes only 4 and below: Stop, a device switch and the pin's disconnection
// hold 1 or 3 while they wait for that thread to leave its callback.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <atomic>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Streams.h"
#include "Veilcast/AvatarRateMonitor.h"
#include "Veilcast/CameraSettings.h"
#include "Veilcast/ChannelServer.h"
#include "Veilcast/CaptureDeviceList.h"
#include "Veilcast/DeviceGraph.h"
#include "Veilcast/FaceTracker.h"
#include "Veilcast/FastAccessLink.h"
#include "Veilcast/FrameFlash.h"
#include "Veilcast/FrameHandOver.h"
#include "Veilcast/FreeHandDrawer.h"
#include "Veilcast/GraphUtilities.h"
#include "Veilcast/IFrameHost.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/ImageSizeSetting.h"
#include "Veilcast/IStillStreamConfig.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/IZVMotionDetect.h"
#include "Veilcast/InstanceName.h"
#include "Veilcast/OutputFormat.h"
#include "Veilcast/OutputPinHost.h"
#include "Veilcast/SampleClock.h"
#include "Veilcast/ScaleConverter.h"
#include "Veilcast/TimeStampMaker.h"
#include "Veilcast/VeilcastIds.h"

class CVideoOutputPin;
class CMjpgOutputPin;
class CFrameHandler;

// Name under which the filter is registered and listed as a video input device.
extern const WCHAR kFilterName[];
// The picture shown before a camera is in use, beside the filter module.
extern const WCHAR kLogoFileName[];
// Text drawn over the logo in IM mode (string resource 2 of the module).
const UINT IDS_NO_CAPTURE_DEVICE = 2;
extern const WCHAR kNoCaptureDeviceText[];

class CWebCamSourceFilter : public CBaseFilter,
                            public CPersistStream,
                            public IPersistPropertyBag,
                            public ISpecifyPropertyPages,
                            public ISetWebCameraProperty,
                            public IWebCamEffectSetting,
                            public IZVMotionDetect,
                            public IStillStreamConfig,
                            public ITimeStampMaker,
                            public IFreeHandDrawer
{

public:
    // The class factory's creation function; E_OUTOFMEMORY in *phr when the object cannot be made.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN owner, HRESULT* phr);

    CWebCamSourceFilter(LPUNKNOWN owner, HRESULT* phr);
    ~CWebCamSourceFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // CBaseFilter
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return NULL; }

    // IPersist (IBaseFilter, IPersistStream and IPersistPropertyBag)
    STDMETHODIMP GetClassID(CLSID* clsid) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;

    // IPersistStream (contents empty)
    HRESULT WriteToStream(IStream* stream) override;
    HRESULT ReadFromStream(IStream* stream) override;
    int SizeMax() override { return 0; }
    DWORD GetSoftwareVersion() override { return 0; }

    // IPersistPropertyBag
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) override;
    STDMETHODIMP Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    using CPersistStream::Load;
    using CPersistStream::Save;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // ISetWebCameraProperty
    STDMETHODIMP GetDeviceCount(int* count) override;
    STDMETHODIMP GetDeviceName(int index, WCHAR* name) override;
    STDMETHODIMP GetCurrentDevice(int* index) override;
    STDMETHODIMP SelectVideoDevice(int index) override;
    STDMETHODIMP ShowDevicePropertyPage() override;
    STDMETHODIMP SelectDevice(int index) override;
    STDMETHODIMP SetIMMode(BOOL imMode) override;
    STDMETHODIMP SetStandAloneApp(LPCWSTR windowClass, LPCWSTR windowTitle) override;
    STDMETHODIMP ShowDevicePropertyPageEx(HWND parent, BOOL show) override;
    STDMETHODIMP GetDeviceNameAndPath(int index, WCHAR* name, WCHAR* path) override;
    STDMETHODIMP EnumVideoDevice() override;
    STDMETHODIMP SetDeviceForAllApplications(int index) override;
    STDMETHODIMP SetHoldDevice(BOOL hold) override;
    STDMETHODIMP SetOptionFlag(DWORD value) override;
    STDMETHODIMP GetOptionFlag(DWORD* value) override;
    STDMETHODIMP SetLeftShiftFrames(int frames) override;
    STDMETHODIMP GetLeftShiftFrames(int* frames) override;
    STDMETHODIMP SetSkipFrames(int frames) override;
    STDMETHODIMP GetSkipFrames(int* frames) override;
    STDMETHODIMP AdjustExposure() override;
    STDMETHODIMP RestoreExposure() override;
    STDMETHODIMP SetMirrorImage(BOOL mirror) override;
    STDMETHODIMP GetMirrorImage(BYTE* mirror) override;
    STDMETHODIMP StopIPC() override;
    STDMETHODIMP SetHorizontalFlip(BOOL flip) override;
    STDMETHODIMP GetHorizontalFlip(BYTE* flip) override;
    STDMETHODIMP SetVerticalFlip(BOOL flip) override;
    STDMETHODIMP GetVerticalFlip(BYTE* flip) override;
    STDMETHODIMP SetSupportMJPEG(BOOL support) override;
    STDMETHODIMP SetAllowHighResolution(BOOL allow) override;
    STDMETHODIMP GetDeviceMonikerName(int index, WCHAR* name) override;
    STDMETHODIMP SetRestoreFastAccess(BOOL restore) override;

    // IWebCamEffectSetting
    STDMETHODIMP ApplyEffect(const BYTE params[520], int kind, int option) override;
    STDMETHODIMP RemoveEffect(int kind) override;
    STDMETHODIMP GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2]) override;
    STDMETHODIMP SaveTimeStampSnapshot(LPCWSTR path, int width, int height, const TimeStampFormat* format,
                                       const TimeStampFont* font, const float pos[2]) override;
    STDMETHODIMP SaveScaledSnapshot(LPCWSTR path, int width, int height) override;
    STDMETHODIMP SaveSnapshot(LPCWSTR path) override;
    STDMETHODIMP SaveSnapshotEx(LPCWSTR path, int flash) override;
    STDMETHODIMP GetSnapshot(BYTE* dst, const ImageDesc* desc) override;
    STDMETHODIMP GetSnapshotEx(BYTE* dst, const ImageDesc* desc, int flash) override;
    STDMETHODIMP_(void) EnableFreeHandDraw(BYTE enable) override;
    STDMETHODIMP_(BYTE) IsFreeHandDrawEnabled() override;
    STDMETHODIMP_(void) EnableOverlayImage(BYTE enable) override;
    STDMETHODIMP_(BYTE) IsOverlayImageEnabled() override;
    STDMETHODIMP SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown) override;
    STDMETHODIMP_(void) EnableFileSharing(BYTE enable) override;
    STDMETHODIMP_(BYTE) IsFileSharingEnabled() override;
    STDMETHODIMP_(void) SetFileSharingMode(int mode) override;
    STDMETHODIMP_(int) GetFileSharingMode() override;
    STDMETHODIMP_(void) SetSharingExtraRect(float left, float right, float top, float bottom) override;
    STDMETHODIMP_(void) GetSharingExtraRect(float* left, float* right, float* top, float* bottom) override;
    STDMETHODIMP_(void) SetSharingImageRect(float left, float right, float top, float bottom) override;
    STDMETHODIMP_(void) GetSharingImageRect(float* left, float* right, float* top, float* bottom) override;
    STDMETHODIMP SetFileSharingImage(int width, int height, const BYTE* bits, BYTE topDown,
                                     Gdiplus::PixelFormat format) override;
    STDMETHODIMP_(void) SetSharingVideoRect(float left, float right, float top, float bottom) override;
    STDMETHODIMP_(void) GetSharingVideoRect(float* left, float* right, float* top, float* bottom) override;
    STDMETHODIMP_(void) SetVideoRect(float left, float right, float top, float bottom) override;
    STDMETHODIMP_(void) GetVideoRect(float* left, float* right, float* top, float* bottom) override;
    STDMETHODIMP StartAvatar(const BYTE params[520]) override;
    STDMETHODIMP StopAvatar() override;
    STDMETHODIMP_(void) EnableSpeedupAvatar(BYTE enable) override;
    STDMETHODIMP_(BYTE) IsSpeedupAvatarEnabled() override;
    STDMETHODIMP_(void) SetEffectsDisabled(int value) override;
    STDMETHODIMP_(int) GetEffectsDisabled() override;
    STDMETHODIMP RegisterCallback(IWebCamEffectCallback* callback, DWORD* cookie) override;
    STDMETHODIMP UnregisterCallback(DWORD cookie) override;
    STDMETHODIMP_(void) SetSpeedupAvatarSmallFrameSize(int width, int height) override;
    STDMETHODIMP_(void) GetSpeedupAvatarSmallFrameSize(int* width, int* height) override;
    STDMETHODIMP SaveTimeStampSnapshotEx(LPCWSTR path, int width, int height, const TimeStampFormat* format,
                                         const TimeStampFont* font, const float pos[2], int flash) override;
    STDMETHODIMP SaveScaledSnapshotEx(LPCWSTR path, int width, int height, int flash) override;

    // IZVMotionDetect
    STDMETHODIMP EnableMotionDetect(BOOL enable) override;
    STDMETHODIMP SetMotionDetectParameters(MotionCallback callback, void* context, BYTE sensitivity, int interval,
                                           float left, float right, float top, float bottom,
                                           const DWORD* pair) override;

    // IStillStreamConfig
    STDMETHODIMP IsStillPinSupported(BYTE* supported) override;
    STDMETHODIMP SetStillStreamFormat(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetStillStreamFormat(AM_MEDIA_TYPE** type) override;
    STDMETHODIMP GetStillNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStillStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;
    STDMETHODIMP TakeStill(LPCWSTR path) override;
    STDMETHODIMP IsStillPinConnected(BYTE* connected) override;
    STDMETHODIMP EnableStillPin(BOOL enable) override;

    // ITimeStampMaker, forwarded to the embedded maker
    STDMETHODIMP_(void) Enable(BOOL enable) override;
    STDMETHODIMP_(BYTE) IsEnabled() override;
    STDMETHODIMP_(void) SetFormat(const TimeStampFormat* format) override;
    STDMETHODIMP_(void) GetFormat(TimeStampFormat* format) override;
    STDMETHODIMP SetFont(const TimeStampFont* font) override;
    STDMETHODIMP_(void) GetFont(TimeStampFont* font) override;
    STDMETHODIMP_(float*) GetPosition(float pos[2]) override;
    STDMETHODIMP SetPosition(const float pos[2]) override;
    STDMETHODIMP Draw(BYTE* bits, int width, int height, Gdiplus::PixelFormat format, DWORD flags,
                      BYTE force) override;
    STDMETHODIMP UpdateText() override;
    STDMETHODIMP_(void) GetText(WCHAR* dst) override;

    // IFreeHandDrawer, forwarded to the embedded drawer
    STDMETHODIMP CreateCanvas(int width, int height) override;
    STDMETHODIMP GetCanvasSize(int* width, int* height) override;
    STDMETHODIMP ClearCanvas() override;
    STDMETHODIMP GetCanvasBufferSize(DWORD* bytes) override;
    STDMETHODIMP GetCanvasBits(BYTE* dst) override;
    STDMETHODIMP SaveCanvas(LPCWSTR path) override;
    STDMETHODIMP SetPenWidth(float width) override;
    STDMETHODIMP GetPenWidth(float* width) override;
    STDMETHODIMP SetPenColor(const Gdiplus::ARGB* colour) override;
    STDMETHODIMP GetPenColor(Gdiplus::ARGB* colour) override;
    STDMETHODIMP SetEraserWidth(float width) override;
    STDMETHODIMP GetEraserWidth(float* width) override;
    STDMETHODIMP PenDown(float x, float y) override;
    STDMETHODIMP PenUp(float x, float y) override;
    STDMETHODIMP EraserDown(float x, float y) override;
    STDMETHODIMP EraserUp(float x, float y) override;
    STDMETHODIMP MoveTo(float x, float y) override;
    STDMETHODIMP SetStampImage(LPCWSTR path) override;
    STDMETHODIMP SetStampSize(float widthFactor, float heightFactor) override;
    STDMETHODIMP DrawStamp(float x, float y, const Gdiplus::ARGB* colour) override;

    // Read by tests.
    BOOL IsInitialized() const { return m_bInitialized; }
    int ColourFactor() const { return m_outputFormat.ColourFactor(); }
    LPCWSTR FilterFolder() const { return m_szFilterFolder; }
    LPCWSTR HostName() const { return m_szHostName; }
    LPCWSTR InstanceName() const { return m_pInstanceName != NULL ? m_pInstanceName->Name() : L""; }
    Gdiplus::Bitmap* Logo() const { return m_pLogo; }

private:
    // IAMVideoProcAmp and IAMCameraControl have methods of the same signatures; each lives in a
    // part of its own that hands IUnknown to the filter and routes its calls (__RouteControl).
    template <class I>
    class CControlPart : public I
    {
    public:
        explicit CControlPart(CWebCamSourceFilter* filter) : m_pFilter(filter) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
        {
            return m_pFilter->GetOwner()->QueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_pFilter->GetOwner()->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_pFilter->GetOwner()->Release(); }
        STDMETHODIMP GetRange(long property, long* min, long* max, long* step, long* defaultValue,
                              long* flags) override;
        STDMETHODIMP Set(long property, long value, long flags) override;
        STDMETHODIMP Get(long property, long* value, long* flags) override;

    private:
        CWebCamSourceFilter* m_pFilter;
    };
    typedef CControlPart<IAMVideoProcAmp> CProcAmpPart;
    typedef CControlPart<IAMCameraControl> CCameraControlPart;

    // Start of capture on the first pause (under m_csDevice).
    HRESULT __StartCapture();
    // First use of the device list.
    HRESULT __InitDevices();
    // read (const CaptureDeviceRecord&) on the entry at index under the device lock; E_FAIL
    // without one.
    template <typename Read>
    HRESULT __ReadDevice(int index, Read read);
    // Opens the entry at index in the inner graph.
    HRESULT __OpenDevice(int index);
    // Rebuilds the device list under the host-program rules; TRUE when it holds a device.
    BOOL __EnumDevices();
    // The opened camera's current format becomes the output format.
    void __TakeOutputFormatFromDevice();
    // The host program's saved device choice.
    void __LoadAppDevice();
    HRESULT __SaveAppDevice(const CaptureDeviceRecord* record);
    // A camera of the video input category by its device path.
    HRESULT __FindDeviceByPath(LPCWSTR path, IBaseFilter** filter);
    HRESULT __ShowDevicePages(IBaseFilter* device, HWND owner, BOOL show);
    HRESULT __DevicePagesByPath(LPCWSTR path, HWND owner, BOOL show);
    // Whether the selected device is Fast Access's virtual camera.
    BOOL __SelectedIsFastAccessCamera();
    // Closes a device whose graph did not build.
    void __CloseFailedDevice();
    // Polls the inner graph for camera errors while the filter lives.
    void __StartGraphEventThread();
    static DWORD WINAPI GraphEventThreadProc(LPVOID parameter);
    // The inner graph's sample callbacks and the frame pipeline.
    static DWORD __OnFrame24Callback(void* context, void* record);
    static DWORD __OnFrame32Callback(void* context, void* record);
    static DWORD __OnMjpgCallback(void* context, void* record);
    // A frame of the first (24-bit) or second (32-bit) renderer callback to its handler.
    int __OnFrame(int slot, void* record);
    int __OnMjpgFrame(void* record);
    BOOL __RebaseSampleTime(REFERENCE_TIME* start, REFERENCE_TIME* stop);
    void __DeliverFrame(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop);
    HRESULT __GetOutputBuffer(IMediaSample** sample, int* size, BYTE** bits);
    void __CreateFrameHandlers();
    // The face tracker for the output size (capped at 640 x 480), under the effect lock.
    void __SetupTracker();
    void __DeleteFrameHandlers();
    // Loads the logo picture from beside the filter module.
    HRESULT __LoadLogo();
    // The client callback, with a reference for the caller (NULL without one).
    CComPtr<IWebCamEffectCallback> __AcquireCallback();
    // Forwarder of the inner graph's still-saved callback to the client callback.
    static void __OnStillSaved(void* context, HRESULT result, LPCWSTR path);
    // One of the face tracker's layout rectangles, clamped when set, under the effect lock.
    void __SetLayoutRect(LayoutRect CFaceTracker::*rect, float left, float right, float top, float bottom);
    void __GetLayoutRect(LayoutRect CFaceTracker::*rect, float* left, float* right, float* top, float* bottom);

    CTimeStampMaker m_timeStamp;
    std::atomic<BYTE> m_bTimeStampChanged;   // set on the callers' threads, cleared on the camera thread
    CFreeHandDrawer m_drawer;
    std::atomic<BYTE> m_bCanvasRedraw;       // likewise
    ULONG_PTR m_gdiplusToken;
    std::atomic<BOOL> m_bInitialized;   // a camera is in use; read on the pins' threads
    CDeviceGraph m_deviceGraph;
    // The frame pipeline's handlers: made when the output pin connects with a camera in use,
    // deleted when it disconnects, under m_csFrameHandlers, which the camera thread holds while
    // it hands a frame to one.
    CFrameHandler* m_pFrameHandlers[2];
    CCritSec m_csFrameHandlers;
    CFaceTracker m_faceTracker;
    std::atomic<BOOL> m_bDeviceListBuilt;
    Gdiplus::Bitmap* m_pLogo;           // 24 bits per pixel, owned
    CFrameHandOver m_handOver;          // the output frame for the snapshots and channel 3
    std::atomic<BOOL> m_bDeviceOpen;
    CVideoOutputPin* m_pOutputPin;
    CCaptureDeviceList m_devices;
    std::shared_ptr<CCrossbarProbe> m_pCrossbarProbe;   // the enumeration's scratch graph
    int m_nSelectedDevice;
    std::atomic<BOOL> m_bCapturing;     // read on the camera thread
    CCritSec m_csFilter;
    CCritSec m_csDevice;
    CCritSec m_csEffect;
    CImageSizeSetting m_outputFrameFormat{ 80, 60 };   // channel 3's image
    BOOL m_bIPCStop;
    HANDLE m_hIPCStopEvent;
    HANDLE m_hGraphEventThread;
    CCameraSettings m_settings;
    WCHAR m_szHostName[MAX_PATH];
    WCHAR m_szFilterFolder[MAX_PATH];
    WCHAR m_szMainProgramPath[MAX_PATH];
    WCHAR m_szChannelInfoPath[MAX_PATH];
    WCHAR m_szInstanceSuffix[MAX_PATH];
    WCHAR m_szSuffixFile[MAX_PATH];
    CImageSizeSetting m_snapshotFormat{ 80, 60 };      // channel 2's image
    COutputFormat m_outputFormat;       // what the output pin delivers
    std::atomic<BOOL> m_bIMMode;
    CMediaType m_mtStill;
    DWORD m_dwOptionFlag;
    CSnapshotFlash m_flash;             // the flash after a snapshot
    REFERENCE_TIME m_rtReferenceBase;
    std::atomic<REFERENCE_TIME> m_rtLastDelivered;   // written on the camera thread
    std::atomic<BYTE> m_bSyncWithOuterRC;   // read on the camera thread
    BYTE m_bSpeedupAvatar;
    int m_nAvatarSmallWidth;
    int m_nAvatarSmallHeight;
    std::atomic<BOOL> m_bHoldDevice;    // read on the camera thread and in the pins
    CSampleClock m_sampleClock;         // the camera's sample times on the outer graph's clock
    CInstanceName* m_pInstanceName;
    std::atomic<int> m_nLeftShiftFrames;   // set at any time, read on the camera thread
    std::atomic<int> m_nSkipFrames;        // likewise
    CComPtr<IWebCamEffectCallback> m_pCallback;   // under m_csCallback
    BYTE m_bDumpInfo;
    BYTE m_bDisplayTracking;
    DWORD m_dwOutputFrameInterval;
    BYTE m_bUseFixedFrameRateInIM;
    CFastAccessLink m_fastAccess;
    CMjpgOutputPin* m_pMjpgPin;
    std::atomic<BYTE> m_bAllowHighResolution;
    std::atomic<BYTE> m_bSupportMJPEG;
    std::atomic<BYTE> m_bMjpgPinInUse;
    CProcAmpPart m_procAmp;
    CCameraControlPart m_cameraControl;

    // Snapshots, flash, still pictures, avatar frame rate and camera controls
    // (WebCamSourceFilterSnapshot.cpp, WebCamSourceFilterEffects.cpp, WebCamSourceFilterControls.cpp).
    // The flash on an output frame (bottom-up RGB24) while one runs; TRUE when it was applied.
    BOOL __ApplyFlash(BYTE* bits, int width, int height, int stride);
    // The output frame (bottom-up RGB24 of the output size) for a waiting frame consumer.
    void __HandOverFrame(const BYTE* bits, int size, BYTE stampFlag);
    // Starts the flash that follows a snapshot (0: none).
    void __StartFlash(int flash);
    // The real camera behind Fast Access's virtual camera while that is selected: S_OK with it,
    // S_FALSE when the calls go to the inner graph's camera.
    HRESULT __FastAccessCamera(IBaseFilter** device);
    // A camera-control call: on the real camera's interface I (iid) through onReal while Fast
    // Access's virtual camera is selected, else onInner on the inner graph under the device lock.
    template <typename I, typename OnReal, typename OnInner>
    HRESULT __RouteControl(REFIID iid, OnReal onReal, OnInner onInner);
    // Without still support and without an open camera the selected camera is opened first.
    HRESULT __OpenForStill();
    // The inner graph's clock before it runs: the outer graph's when asked to follow it outside
    // IM mode, else the inner graph's own.
    void __ChooseDeviceClock();
    // The avatar frame-rate monitor's view of the filter.
    class CRateSource : public IAvatarRateSource
    {
    public:
        explicit CRateSource(CWebCamSourceFilter* filter) : m_pFilter(filter) {}
        HRESULT ReadFrameRate(float* fps) override;
        float LowFrameRateThreshold() override;
        BOOL IsIMMode() override;
        HWND FindMainWindow() override;
        IWebCamEffectCallback* AcquireCallback() override;

    private:
        CWebCamSourceFilter* m_pFilter;
    };
    CCritSec m_csLogo;               // the logo bitmap between snapshot callers
    CCritSec m_csCallback;           // the client callback slot against its users' threads
    CRateSource m_rateSource{ this };
    // The frame handlers' view of the filter (WebCamSourceFilterFrames.cpp).
    class CFrameHostPart : public IFrameHost
    {
    public:
        explicit CFrameHostPart(CWebCamSourceFilter* filter) : m_pFilter(filter) {}
        OutputFrameSize OutputFormat() override;
        CCritSec& EffectLock() override { return m_pFilter->m_csEffect; }
        CFaceTracker& Tracker() override { return m_pFilter->m_faceTracker; }
        std::atomic<BYTE>& CanvasRedraw() override { return m_pFilter->m_bCanvasRedraw; }
        std::atomic<BYTE>& TimeStampChanged() override { return m_pFilter->m_bTimeStampChanged; }
        CFreeHandDrawer& Drawer() override { return m_pFilter->m_drawer; }
        CTimeStampMaker& TimeStamp() override { return m_pFilter->m_timeStamp; }
        BOOL ApplyFlash(BYTE* bits, int width, int height, int stride) override;
        HRESULT GetOutputBuffer(IMediaSample** sample, int* size, BYTE** bits) override;
        void DeliverFrame(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop) override;
        void HandOverFrame(const BYTE* bits, int size, BYTE stampFlag) override;

    private:
        CWebCamSourceFilter* m_pFilter;
    };
    CFrameHostPart m_frameHost{ this };
    CAvatarRateMonitor m_rateMonitor{ &m_rateSource };

    // The output pins' view of the filter (WebCamSourceFilterPins.cpp).
    class CPinHost : public IOutputPinHost
    {
    public:
        explicit CPinHost(CWebCamSourceFilter* filter) : m_pFilter(filter) {}
        CCritSec* FilterLock() override;
        COutputFormat& OutputFormat() override;
        HRESULT PrepareDeviceList() override;
        BOOL IsDeviceListBuilt() override;
        BOOL IsCameraInUse() override;
        BOOL IsDeviceOpen() override;
        HRESULT OpenSelectedDevice() override;
        HRESULT GetCameraType(int position, CMediaType* type) override;
        HRESULT GetCameraCapabilityCount(int* count, int* size) override;
        HRESULT GetCameraCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;
        AM_MEDIA_TYPE* GetCameraFormat() override;
        IAMStreamConfig* CameraStreamConfig() override;
        BOOL IsIMMode() override;
        BOOL IsFixedFrameRate() override;
        BOOL IsHighResolutionAllowed() override;
        void UseLogo(const std::function<void(Gdiplus::Bitmap* logo)>& use) override;
        void OnFrameDelivered(REFERENCE_TIME start) override;
        HRESULT OnOutputConnected() override;
        void OnOutputDisconnected() override;
        BOOL IsOutputConnected() override;

    private:
        CWebCamSourceFilter* m_pFilter;
    };
    // The main pin's connection made: the camera opened unless held, frame handlers, face
    // tracker and canvas for the output size, the MJPG pin offered for outputs it serves.
    HRESULT __OnOutputConnected();
    // The main pin's connection broken: all of it undone, the camera closed unless held.
    void __OnOutputDisconnected();
    CPinHost m_pinHost{ this };

    // Shared-memory server and main-program coupling (WebCamSourceFilterIpc.cpp).
    // The channel server's image threads' view of the filter.
    class CFilterChannelPublisher final : public IChannelPublisher
    {
    public:
        explicit CFilterChannelPublisher(CWebCamSourceFilter* filter) : m_pFilter(filter) {}
        void PublishSnapshotImage(CChannelSet& channels) override;
        void PublishOutputFrame(CChannelSet& channels) override;
        DWORD OutputFrameInterval() override;

    private:
        CWebCamSourceFilter* m_pFilter;
    };
    HRESULT __StartIPC();
    HRESULT __StopIPC();
    void __RegisterCommands(CCommandDispatcher& dispatcher);
    typedef std::function<void(uint32_t, CommandHandler)> CommandRegistrar;
    void __RegisterEffectCommands(CCommandDispatcher& dispatcher, const CommandRegistrar& on);
    void __RegisterDeviceCommands(const CommandRegistrar& on);
    void __RegisterControlCommands(const CommandRegistrar& on);
    void __RegisterDrawerCommands(const CommandRegistrar& on);
    void __RegisterImageCommands(const CommandRegistrar& on);
    WcsReplyResolution __ResolutionReply();
    // Channel-2 notice of a selection: index, or -1 when it failed or left the graph stopped.
    void __PostSelectNotice(int index, HRESULT result);
    void __PostDeviceList();
    void __SetStandAloneApp(const WcsStandAloneAppRecord& record, LPCWSTR valueName);
    HWND __FindMainWindow(LPCWSTR valueName);
    void __ReadAppName(LPCWSTR folder);
    BOOL __NotifyIMMode(BOOL* windowFound, LPCWSTR valueName);
    BOOL __NotifyQuit();
    void __LaunchMainProgram();
    void __PublishSnapshotImage(CChannelSet& channels);
    void __PublishOutputFrame(CChannelSet& channels);
    CChannelServer m_ipc;
    CFilterChannelPublisher* m_pPublisher;
    std::atomic<BYTE> m_bOutputFrameEnabled;         // read on the output-frame thread
    CScaleConverter m_outputScaler;    // the output-frame thread's
public:
    // Read by tests: the rendezvous file and the main program's path.
    LPCWSTR ChannelInfoPath() const { return m_ipc.ChannelInfoPath(); }
    LPCWSTR MainProgramPath() const { return m_szMainProgramPath; }
};
