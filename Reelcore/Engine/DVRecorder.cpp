// The engine object: construction, interfaces, registry values, log, Init and Uninit, state
// getters and the pass-through methods to the camera filter and the dump filter.
#include "Reelcore/Engine/DVRecorder.h"

#include <new>
#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Veilcast/VeilcastIds.h"

// Builds a DirectShow capture engine around one filter graph and connects it to a camera filter
// and a dump filter. The constructor loads the registry switches, then creates the graph and
// registers the window class; Init later obtains both filters and opens the hidden window that
// receives their events. Device calls are forwarded through interface pointers that stay null
// until Init fills them, so a null pointer means "not available" and gives E_FAIL. Uninit detaches
// the event sources before destroying the window and drops the filters, but keeps the graph so
// that Init can run again. This pointer links the process-wide log callback to the engine
// constructed last.
DVRecorder* g_pReelcoreEngine = NULL;

namespace {

// {65E8773D-8F56-11D0-A3B9-00A0C9223196}
const GUID kKsCategoryCapture = {0x65e8773d, 0x8f56, 0x11d0, {0xa3, 0xb9, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};

// Finds the module by the address of a function inside it, so when the engine lives in a DLL the
// result is that DLL and not the host executable. The reference count is left unchanged, so no
// FreeLibrary is owed.
HINSTANCE ThisModule()
{
    HMODULE hModule = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&DVRecorder::MessageWndProc), &hModule);
    return hModule;
}

// DumpMediaType lines go to the log of the engine the process serves.
void CALLBACK GraphHelperLog(LPCWSTR pszLine)
{
    // The pointer is null before the first engine exists and after the registered one is
    // destroyed. The line is passed as an argument to %s so that percent signs in it are not read
    // as format codes.
    if (g_pReelcoreEngine != NULL)
        g_pReelcoreEngine->LogMessage(L"%s", pszLine);
}

}  // namespace

CUnknown* WINAPI DVRecorder::CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr)
{
    // With nothrow, a failed allocation gives NULL and is turned into E_OUTOFMEMORY here, so no
    // C++ exception crosses the COM boundary.
    DVRecorder* pEngine = new (std::nothrow) DVRecorder(pUnkOuter, phr);
    if (pEngine == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return pEngine;
}

// The facades are declared last in the class, so they are built after the interface pointers they
// are given and destroyed before them. Those pointers are all still null at this point.
DVRecorder::DVRecorder(LPUNKNOWN pUnkOuter, HRESULT* phr)
    : CUnknown(L"Reelcore", pUnkOuter, phr),
      m_dwRotCookie(0),
      m_dwStartTick(GetTickCount()),
      m_dwHoldDevice(0),
      m_dwUseSmartTee(0),
      m_bUseColorSpaceConverter(0),
      m_hRegRootGiven(NULL),
      m_hRegRoot(HKEY_LOCAL_MACHINE),
      m_nRegPathType(0),
      m_dwDumpMsg(0),
      m_dwExposeGraph(0),
      m_nRegPreferedVideoRenderer(-1),
      m_nState(FXR_STATE_IDLE),
      m_nSubState(FXR_SUBSTATE_NONE),
      m_hVideoWnd(NULL),
      m_hNotifyWnd(NULL),
      m_nVideoLeft(0), m_nVideoTop(0), m_nVideoWidth(0), m_nVideoHeight(0),
      m_nSrcLeft(0), m_nSrcTop(0), m_nSrcWidth(-1), m_nSrcHeight(-1),
      m_nDstLeft(0), m_nDstTop(0), m_nDstWidth(-1), m_nDstHeight(-1),
      m_nVideoRendererType(FXR_RENDERER_VMR7),
      m_nCurAudioDeviceIdx(-1),
      m_nVideoCapIdx(-1),
      m_nStillCapIdx(-1),
      m_fPreferredFrameRate(-1.0f),
      m_hMessageWnd(NULL),
      m_hDevNotify(NULL),
      m_nRecordingTimer(0),
      m_bDiskLowSent(FALSE),
      m_bDataReadySent(FALSE),
      m_llFreeSpaceBoundary(FXR_DEFAULT_FREE_SPACE_BOUNDARY),
      m_llSplitSize(0),
      m_dwConvertRotCookie(0),
      m_nConvertingTimer(0),
      m_bConvertDiskLowSent(FALSE),
      m_pfnFreeSpace(NULL),
      m_PropertyFacade(this, GetOwner(), m_pSetWebCameraProperty),
      m_EffectSettingFacade(GetOwner(), m_pWebCamEffectSetting),
      m_StillStreamFacade(GetOwner(), m_pIZVWebCamStillStream),
      m_TimeStampFacade(GetOwner(), m_pTimeStampMaker),
      m_FreeHandFacade(GetOwner(), m_pFreeHandDrawer),
      m_MotionFacade(GetOwner(), m_pMotionDetect)
{
    wcscpy(m_wszSilentWavPath, L"Silent.wav");
    ZeroMemory(&m_RecordProfile, sizeof(m_RecordProfile));
    m_wszCurOutputPath[0] = L'\0';
    m_wszConvertOutputPath[0] = L'\0';
    m_wszVideoFrontEnd[0] = L'\0';
    m_wszAudioFrontEnd[0] = L'\0';

    wcscpy(m_wszBaseKey, L"SoftWare\\Norvane\\Vistelle\\");
    wcscpy(m_wszModuleKey, L"SoftWare\\Norvane\\Common\\Reelcore\\");
    // Needs m_wszModuleKey, set just above, and must come before the graph is created:
    // m_dwExposeGraph is tested there, and LogMessage drops everything while m_dwDumpMsg is 0.
    __ReadRegistryValues();

    // Set before the callback is installed, because the callback finds its engine through this
    // pointer. A second engine in the process takes the role over.
    g_pReelcoreEngine = this;
    SetGraphHelperLog(GraphHelperLog);

    // On failure m_pGraph and m_pMediaEvent stay null; Init, Uninit and the destructor test for
    // that before using them.
    HRESULT hr = m_pGraph.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) {
        m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pMediaEvent));
        // An entry in the Running Object Table lets a graph viewing tool in another process attach
        // to this graph. The cookie is kept because it is needed to remove the entry.
        if (m_dwExposeGraph != 0) {
            hr = AddGraphToRot(m_pGraph, &m_dwRotCookie);
            LogMessage(L"AddGraphToRot return 0x%x", hr);
        }
    }

    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MessageWndProc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = FXR_MESSAGE_WINDOW_CLASS;
    RegisterClassW(&wc);  // already registered by an earlier engine: fine
}

DVRecorder::~DVRecorder()
{
    // Released without Uninit: the window, its timers and the device notification must not
    // outlive the object they serve.
    if (m_hMessageWnd != NULL || m_pSetWebCameraProperty != NULL || m_pTapewell != NULL)
        Uninit();

    m_pCustomVideoRenderer.Release();
    if (m_pGraph != NULL) {
        ::StopGraph(m_pGraph);
        ClearGraph(m_pGraph);
        // A zero cookie means the graph was never registered. The entry is withdrawn before the
        // engine gives up its own graph reference below.
        if (m_dwExposeGraph != 0 && m_dwRotCookie != 0)
            RemoveGraphFromRot(m_dwRotCookie);
        m_dwRotCookie = 0;
    }
    m_pMediaEvent.Release();
    m_pGraph.Release();
    m_vDSoundDevices.clear();
    // The capability lists hold raw AM_MEDIA_TYPE pointers, so clearing the vectors alone would
    // leak the formats. Uninit frees only the video list, which leaves the still list to be freed
    // here.
    __FreeVideoCaps();
    __FreeStillCaps();
    m_vAudioDevices.clear();

    // Only the engine currently registered undoes the registration. If A is created and then B,
    // destroying A leaves the pointer and the log callback serving B.
    if (g_pReelcoreEngine == this) {
        g_pReelcoreEngine = NULL;
        SetGraphHelperLog(NULL);
    }
}

// The facades are members of the engine, so their interfaces can be obtained before Init has
// created a camera filter. Each cast picks the base whose vtable matches the requested IID;
// IUnknown and unknown IIDs fall through to CUnknown.
STDMETHODIMP DVRecorder::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IReelcore))
        return GetInterface(static_cast<IReelcore*>(this), ppv);
    if (IsEqualIID(riid, IID_IWebCamPropertyProxy))
        return GetInterface(static_cast<IWebCamPropertyProxy*>(&m_PropertyFacade), ppv);
    if (IsEqualIID(riid, IID_IWebCamEffectSettingProxy))
        return GetInterface(static_cast<IWebCamEffectSettingProxy*>(&m_EffectSettingFacade), ppv);
    if (IsEqualIID(riid, IID_IStillStreamConfigProxy))
        return GetInterface(static_cast<IStillStreamConfigProxy*>(&m_StillStreamFacade), ppv);
    if (IsEqualIID(riid, IID_ITimeStampMakerProxy))
        return GetInterface(static_cast<ITimeStampMakerProxy*>(&m_TimeStampFacade), ppv);
    if (IsEqualIID(riid, IID_IFreeHandDrawerProxy))
        return GetInterface(static_cast<IFreeHandDrawerProxy*>(&m_FreeHandFacade), ppv);
    if (IsEqualIID(riid, IID_IZVMotionDetect))
        return GetInterface(static_cast<IZVMotionDetect*>(&m_MotionFacade), ppv);
    if (IsEqualIID(riid, IID_IZVRegPath))
        return GetInterface(static_cast<IZVRegPath*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// ---- Registry and log ----

void DVRecorder::__ReadRegistryValues()
{
    // The default key ends with a separator, which not every registry accepts.
    WCHAR wszKey[MAX_PATH];
    // Works on a local copy so that m_wszModuleKey keeps its trailing separator.
    // "...\Common\Reelcore\" is opened as "...\Common\Reelcore"; the cch > 0 test stops the loop
    // at the start of the buffer.
    lstrcpynW(wszKey, m_wszModuleKey, MAX_PATH);
    size_t cch = wcslen(wszKey);
    while (cch > 0 && wszKey[cch - 1] == L'\\')
        wszKey[--cch] = L'\0';
    HKEY hKey = NULL;
    // A missing or unreadable key is no error: the values simply keep what they held before.
    if (RegOpenKeyExW(m_hRegRoot, wszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    struct
    {
        LPCWSTR pszName;
        DWORD* pdwValue;
    } values[] = {
        {L"DumpMsg", &m_dwDumpMsg},
        {L"ExposeGraph", &m_dwExposeGraph},
        {L"UseSmartTee", &m_dwUseSmartTee},
    };
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
        // Reset on each pass, since RegQueryValueExW overwrites the size with what it found. A
        // value is accepted only as a four-byte REG_DWORD, so a string "1" under the same name
        // leaves the field alone.
        DWORD dwType = 0, dwValue = 0, cb = sizeof(dwValue);
        if (RegQueryValueExW(hKey, values[i].pszName, NULL, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) ==
                ERROR_SUCCESS &&
            dwType == REG_DWORD && cb == sizeof(DWORD))
            *values[i].pdwValue = dwValue;
    }
    // Read apart from the table because it is signed and also selects the renderer. A stored
    // 0xFFFFFFFF becomes -1, which means no preference and leaves m_nVideoRendererType as it is;
    // another number replaces it.
    DWORD dwType = 0, dwValue = 0, cb = sizeof(dwValue);
    if (RegQueryValueExW(hKey, L"PreferedVideoRenderer", NULL, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) ==
            ERROR_SUCCESS &&
        dwType == REG_DWORD && cb == sizeof(DWORD)) {
        m_nRegPreferedVideoRenderer = static_cast<int>(dwValue);
        if (m_nRegPreferedVideoRenderer != -1)
            m_nVideoRendererType = m_nRegPreferedVideoRenderer;
    }
    RegCloseKey(hKey);
}

void DVRecorder::LogMessage(LPCWSTR pszFormat, ...)
{
    // Tested before formatting, so a disabled log costs little more than the call.
    if (m_dwDumpMsg == 0 || pszFormat == NULL)
        return;
    WCHAR wszMessage[513];
    va_list args;
    va_start(args, pszFormat);
    // At most 512 characters are written into 513. A 600-character message returns -1 and one of
    // exactly 512 returns 512; neither is terminated by the call, so the last element is set by
    // hand and the text is cut at 512.
    int n = _vsnwprintf(wszMessage, 512, pszFormat, args);
    va_end(args);
    if (n < 0 || n >= 512)
        wszMessage[512] = L'\0';
    WriteLogLine(m_dwStartTick, wszMessage);
}

void DVRecorder::WriteLogLine(DWORD dwStartTick, LPCWSTR pszMessage)
{
    WCHAR wszLine[600];
    // A 512-character message needs at most 11 + 512 + 2 + 10 + 2 = 537 characters with prefix and
    // time, so it fits; longer text from other callers is cut at 599. The unsigned subtraction
    // survives the wrap of GetTickCount: start 0xFFFFFF00 and now 0x100 give 512 ms.
    _snwprintf(wszLine, 599, L"[Reelcore] %s [%u]\n", pszMessage, GetTickCount() - dwStartTick);
    wszLine[599] = L'\0';
    OutputDebugStringW(wszLine);
}

void DVRecorder::LogFailure(LPCWSTR pszStep, HRESULT hr)
{
    LogMessage(L"%s Failed with code 0x%x", pszStep, hr);
}

// ---- Init and Uninit ----

HRESULT DVRecorder::__QueryRequired(REFIID riid, void** ppv, LPCWSTR pszName)
{
    // Requires m_pSetWebCameraProperty to be set, which Init does first. The caller decides
    // whether a failure ends Init.
    HRESULT hr = m_pSetWebCameraProperty->QueryInterface(riid, ppv);
    if (FAILED(hr))
        LogMessage(L"QueryInterface of %s from ISetWebCameraProperty failed with code 0x%x", pszName, hr);
    return hr;
}

// Discards the result: a camera without the interface leaves the pointer null, and the matching
// pass-through methods then answer E_FAIL.
void DVRecorder::__QueryOptional(REFIID riid, void** ppv, LPCWSTR pszName)
{
    __QueryRequired(riid, ppv, pszName);
}

STDMETHODIMP DVRecorder::Init()
{
    // A second Init after a successful one keeps the engine as it is (no second window, no
    // lost references). After a failed one the steps run again over what is held.
    if (m_hMessageWnd != NULL) {
        // The window handle marks a completed Init because creating the window is the last step
        // that can make Init fail.
        LogMessage(L"Init called again without Uninit");
        return S_FALSE;
    }

    HRESULT hr = ::CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_ISetWebCameraProperty,
                                    reinterpret_cast<void**>(&m_pSetWebCameraProperty));
    if (FAILED(hr)) {
        LogMessage(L"CoCreateInstance for ISetWebCameraProperty failed with code 0x%x", hr);
        return hr;
    }
    SetModuleRegPathToFilter(m_pSetWebCameraProperty, FN_WEBCAM_SOURCE);

    // Six interfaces are mandatory. The first one refused ends Init, and what was obtained so far
    // stays held until Uninit or the destructor releases it.
    if (FAILED(hr = __QueryRequired(IID_IBaseFilter, reinterpret_cast<void**>(&m_pIZVWebCamSource), L"IBaseFilter")))
        return hr;
    if (FAILED(hr = __QueryRequired(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&m_pWebCamEffectSetting),
                                    L"IWebCamEffectSetting")))
        return hr;
    if (FAILED(hr = __QueryRequired(IID_IStillStreamConfig, reinterpret_cast<void**>(&m_pIZVWebCamStillStream),
                                    L"IStillStreamConfig")))
        return hr;
    if (FAILED(hr = __QueryRequired(IID_ITimeStampMaker, reinterpret_cast<void**>(&m_pTimeStampMaker),
                                    L"ITimeStampMaker")))
        return hr;
    if (FAILED(hr = __QueryRequired(IID_IFreeHandDrawer, reinterpret_cast<void**>(&m_pFreeHandDrawer),
                                    L"IFreeHandDrawer")))
        return hr;
    if (FAILED(hr = __QueryRequired(IID_IZVMotionDetect, reinterpret_cast<void**>(&m_pMotionDetect),
                                    L"IZVMotionDetect")))
        return hr;

    CComPtr<IPin> pOutPin;
    // IAMStreamConfig belongs to an output pin and not to the filter, so the pin is looked up
    // first. A failure is only logged; m_pIZVWebCamVCap then stays null and Init goes on.
    hr = FindMatchingPin(m_pIZVWebCamSource, GUID_NULL, PINDIR_OUTPUT, &pOutPin, FALSE);
    if (FAILED(hr)) {
        LogMessage(L"Find output pin from m_pIZVWebCamSource failed with code 0x%x", hr);
    } else {
        hr = pOutPin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&m_pIZVWebCamVCap));
        if (FAILED(hr))
            LogMessage(L"QueryInterface of IAMStreamConfig from ISetWebCameraProperty failed with code 0x%x", hr);
    }
    __QueryOptional(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&m_pVideoProcAmp), L"IAMVideoProcAmp");
    __QueryOptional(IID_IAMCameraControl, reinterpret_cast<void**>(&m_pCameraControl), L"IAMCameraControl");
    __QueryOptional(IID_IAMVideoControl, reinterpret_cast<void**>(&m_pVideoControl), L"IAMVideoControl");

    hr = ::CoCreateInstance(CLSID_Tapewell, NULL, CLSCTX_INPROC_SERVER, IID_ITapewell,
                            reinterpret_cast<void**>(&m_pTapewell));
    if (FAILED(hr)) {
        LogMessage(L"CoCreateInstance for ITapewell failed with code 0x%x", hr);
        return hr;
    }
    SetModuleRegPathToFilter(m_pTapewell, FN_TAPEWELL);

    // The window is created without WS_VISIBLE and serves only to receive messages. It belongs to
    // the calling thread, which must therefore run a message loop for timers, graph events and
    // device changes to arrive. The last argument reaches the window procedure in the creation
    // messages.
    m_hMessageWnd = CreateWindowExW(WS_EX_TOOLWINDOW, FXR_MESSAGE_WINDOW_CLASS, FXR_MESSAGE_WINDOW_TITLE, WS_POPUP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL,
                                    ThisModule(), this);
    if (m_hMessageWnd == NULL) {
        // The error is read before logging, which could overwrite it. Should GetLastError give 0,
        // the conversion yields S_OK, so the return below substitutes E_FAIL.
        hr = HRESULT_FROM_WIN32(GetLastError());
        LogMessage(L"CreateWindowEx for the message window failed with code 0x%x", hr);
        return FAILED(hr) ? hr : E_FAIL;
    }

    DEV_BROADCAST_DEVICEINTERFACE_W filter;
    ZeroMemory(&filter, sizeof(filter));
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // Limits WM_DEVICECHANGE reports to interfaces in the capture category. Without the
    // registration the engine still works but is not told of such devices coming and going, so
    // failure is only logged.
    filter.dbcc_classguid = kKsCategoryCapture;
    m_hDevNotify = RegisterDeviceNotificationW(m_hMessageWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (m_hDevNotify == NULL)
        LogMessage(L"RegisterDeviceNotification failed with code 0x%x", HRESULT_FROM_WIN32(GetLastError()));

    // The final 0 comes back as lParam with each WM_GRAPHNOTIFY and tells main graph events from
    // those of the converter graph.
    if (m_pMediaEvent != NULL)
        m_pMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hMessageWnd), WM_GRAPHNOTIFY, 0);
    m_pTapewell->SetNotifyWindow(m_hMessageWnd);

    // The results of these two do not affect Init, which returns S_OK either way.
    CreateOverlay();
    CreateConverterGraph();
    return S_OK;
}

// Releases in the exact reverse of the order in which Init acquires. Pointers never filled are
// skipped, so this also suits an Init that stopped halfway.
void DVRecorder::__ReleaseBoundInterfaces()
{
    m_pTapewell.Release();
    m_pVideoControl.Release();
    m_pCameraControl.Release();
    m_pVideoProcAmp.Release();
    m_pIZVWebCamVCap.Release();
    m_pMotionDetect.Release();
    m_pFreeHandDrawer.Release();
    m_pTimeStampMaker.Release();
    m_pIZVWebCamStillStream.Release();
    m_pWebCamEffectSetting.Release();
    m_pIZVWebCamSource.Release();
    m_pSetWebCameraProperty.Release();
}

STDMETHODIMP DVRecorder::Uninit()
{
    // The graph is emptied first because it holds its own references to the filters added to it;
    // the releases at the end could not free those filters otherwise.
    if (m_pGraph != NULL) {
        ::StopGraph(m_pGraph);
        ClearGraph(m_pGraph);
    }
    m_nState = FXR_STATE_IDLE;
    m_nSubState = FXR_SUBSTATE_NONE;
    StopRecordingTimer();

    DestroyConverterGraph();
    StopConvertingTimer();
    ReleaseOverlay();

    // Both senders are detached while the window still exists, so neither goes on posting to a
    // handle that is dead or reused.
    if (m_pMediaEvent != NULL)
        m_pMediaEvent->SetNotifyWindow(0, 0, 0);
    if (m_pTapewell != NULL)
        m_pTapewell->SetNotifyWindow(NULL);
    if (m_hDevNotify != NULL) {
        UnregisterDeviceNotification(m_hDevNotify);
        m_hDevNotify = NULL;
    }
    if (m_hMessageWnd != NULL) {
        // The window stops serving this object first: called from another thread than Init's,
        // DestroyWindow fails and the window is closed on its own thread instead.
        SetWindowLongPtrW(m_hMessageWnd, GWLP_USERDATA, 0);
        if (!DestroyWindow(m_hMessageWnd))
            PostMessageW(m_hMessageWnd, WM_CLOSE, 0, 0);
        // Clearing the handle lets a later Init pass its guard and lets a repeated Uninit skip
        // this block.
        m_hMessageWnd = NULL;
    }

    __FreeVideoCaps();
    __ReleaseBoundInterfaces();
    return S_OK;
}

// ---- State and pass-through methods ----

STDMETHODIMP DVRecorder::GetCurrentState(int* state)
{
    // Callable at any time; before Init it reports FXR_STATE_IDLE from the constructor.
    if (state == NULL)
        return E_INVALIDARG;
    *state = m_nState;
    return S_OK;
}

STDMETHODIMP DVRecorder::GetCurrentSubState(int* subState)
{
    if (subState == NULL)
        return E_INVALIDARG;
    *subState = m_nSubState;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetNotifyWindow(HWND hwnd)
{
    // This is the host's window, distinct from the internal one handed to the graph and the dump
    // filter. Uninit leaves it set, so it carries over to the next Init.
    m_hNotifyWnd = hwnd;
    return S_OK;
}

STDMETHODIMP DVRecorder::GetVideoProcAmpRange(long property, long* min, long* max, long* step, long* defaultValue,
                                              long* flags)
{
    // Null before Init, after Uninit, or when the camera lacks IAMVideoProcAmp. Otherwise the
    // output pointers go on unchecked and the filter's own HRESULT is returned.
    if (m_pVideoProcAmp == NULL)
        return E_FAIL;
    return m_pVideoProcAmp->GetRange(property, min, max, step, defaultValue, flags);
}

STDMETHODIMP DVRecorder::GetVideoProcAmp(long property, long* value, long* flags)
{
    if (m_pVideoProcAmp == NULL)
        return E_FAIL;
    return m_pVideoProcAmp->Get(property, value, flags);
}

STDMETHODIMP DVRecorder::SetVideoProcAmp(long property, long value, long flags)
{
    if (m_pVideoProcAmp == NULL)
        return E_FAIL;
    // The flags choose automatic or manual control, as in VideoProcAmp_Flags.
    return m_pVideoProcAmp->Set(property, value, flags);
}

STDMETHODIMP DVRecorder::GetCameraControlRange(long property, long* min, long* max, long* step, long* defaultValue,
                                               long* flags)
{
    // Held separately from the picture controls, so a camera may support those and still fail
    // here.
    if (m_pCameraControl == NULL)
        return E_FAIL;
    return m_pCameraControl->GetRange(property, min, max, step, defaultValue, flags);
}

STDMETHODIMP DVRecorder::GetCameraControl(long property, long* value, long* flags)
{
    if (m_pCameraControl == NULL)
        return E_FAIL;
    return m_pCameraControl->Get(property, value, flags);
}

STDMETHODIMP DVRecorder::SetCameraControl(long property, long value, long flags)
{
    if (m_pCameraControl == NULL)
        return E_FAIL;
    // The value is not converted. CameraControl_Exposure, for example, counts in log base 2
    // seconds, so -3 asks for 1/8 second.
    return m_pCameraControl->Set(property, value, flags);
}

STDMETHODIMP DVRecorder::SetTimeLapseInterval(LONGLONG interval100ns)
{
    // The interval is in units of 100 ns, so one frame per second is 10000000. The engine keeps no
    // copy: the call has to follow Init, and Init does not reapply an earlier setting.
    if (m_pTapewell == NULL)
        return E_FAIL;
    return m_pTapewell->SetInterval(interval100ns);
}

STDMETHODIMP DVRecorder::GetTimeLapseInterval(LONGLONG* interval100ns)
{
    if (m_pTapewell == NULL)
        return E_FAIL;
    // Answered by the dump filter itself, so it reports what the filter holds and not what was
    // last requested here.
    return m_pTapewell->GetInterval(interval100ns);
}
