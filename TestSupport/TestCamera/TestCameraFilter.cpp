/*
 * Ties the two pins, the picture and camera controls and the test switches into one DirectShow
 * source filter. Load turns a property bag into a device description and rebuilds the pins from
 * it; Run and Pause then drive the stream time that the pins' worker threads ask for. Those
 * threads also poll the switches, through which device errors and still button presses arrive.
 * m_cStateLock guards state changes and the pins, m_csState the small shared fields; where both
 * are held, m_cStateLock is taken first.
 */
#include "TestSupport/TestCamera/TestCameraFilter.h"

#include "TestSupport/Core/TestCameraIds.h"
#include "TestSupport/TestCamera/CapturePin.h"
#include "TestSupport/TestCamera/StillPin.h"

#include <evcode.h>
#include <new>
#include <vfwmsgs.h>

namespace TestCamera
{

namespace
{

// The mode bits that SetMode accepts for the capture pin; the still pin has its own set below, and
// a bit from the other set is refused.
const long kCaptureModeCaps = VideoControlFlag_FlipHorizontal | VideoControlFlag_FlipVertical;
const long kStillModeCaps = VideoControlFlag_ExternalTriggerEnable | VideoControlFlag_Trigger;

// Returns false and leaves the output untouched when the value is missing or not a string, so
// callers can keep their defaults. A null BSTR counts as an empty string.
bool ReadBagString(IPropertyBag* bag, IErrorLog* log, const wchar_t* name, std::wstring* out)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    HRESULT hr = bag->Read(name, &v, log);
    bool ok = SUCCEEDED(hr) && v.vt == VT_BSTR;
    if (ok)
        *out = v.bstrVal ? v.bstrVal : L"";
    VariantClear(&v);
    return ok;
}

// The variant goes in as VT_EMPTY, which lets the bag return the type it has stored. The output is
// written only on success.
bool ReadBagDword(IPropertyBag* bag, IErrorLog* log, const wchar_t* name, DWORD* out)
{
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = bag->Read(name, &v, log);
    bool ok = false;
    if (SUCCEEDED(hr))
    {
        // These four types share the same 32 bits, so a signed -1 is read as 0xFFFFFFFF. Other
        // types go through a conversion, by which the string "12" becomes 12.
        if (v.vt == VT_I4 || v.vt == VT_UI4 || v.vt == VT_INT || v.vt == VT_UINT)
        {
            *out = (DWORD)v.lVal;
            ok = true;
        }
        else if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_UI4)))
        {
            *out = v.ulVal;
            ok = true;
        }
    }
    VariantClear(&v);
    return ok;
}

} // namespace

CUnknown* WINAPI CTestCameraFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    HRESULT hr = S_OK;
    // The constructor can only report failure through hr, so a filter that is half built is
    // deleted here and the caller gets null with the error code.
    CTestCameraFilter* filter = new (std::nothrow) CTestCameraFilter(pUnk, &hr);
    if (!filter)
        hr = E_OUTOFMEMORY;
    else if (FAILED(hr))
    {
        delete filter;
        filter = nullptr;
    }
    if (phr)
        *phr = hr;
    return filter;
}

// Starts as the default device, so a filter that is never given a property bag still has pins.
// m_controls is initialised from m_spec, which therefore has to stay declared before it.
CTestCameraFilter::CTestCameraFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CSource(NAME("Valdrex Test Camera"), pUnk, CLSID_ValdrexTestCamera), m_spec(DefaultDevice()),
      m_pCapture(nullptr), m_pStill(nullptr), m_controls(m_spec.features, m_spec.controls), m_cameraControl(this),
      m_dwSwitchTick(0), m_bSwitchesRead(false), m_dwLastStillButton(0), m_bDeviceFailed(false),
      m_lCaptureMode(0), m_lStillMode(0), m_dwLastFrame(0), m_bHaveFrame(false), m_qpcFrequency(1),
      m_qpcRunStart(0), m_rtRunAccumulated(0), m_bTimerRunning(false)
{
    LARGE_INTEGER f;
    // The frequency keeps its initial 1 if this fails, so the divisions by it stay defined.
    if (QueryPerformanceFrequency(&f) && f.QuadPart > 0)
        m_qpcFrequency = f.QuadPart;
    HRESULT hr = __BuildPins(m_spec);
    if (FAILED(hr) && phr)
        *phr = hr;
}

CTestCameraFilter::~CTestCameraFilter()
{
    __DeletePins();
}

HRESULT CTestCameraFilter::__BuildPins(const DeviceSpec& spec)
{
    HRESULT hr = S_OK;
    // The pin constructor adds the pin to CSource's list. After a failure the pins made so far
    // stay in the members, where __DeletePins finds them.
    m_pCapture = new (std::nothrow) CCapturePin(&hr, this, spec.caps, spec.capsSize);
    if (!m_pCapture)
        return E_OUTOFMEMORY;
    if (FAILED(hr))
        return hr;
    // A device without still capabilities has no still pin, so m_pStill may be null for the whole
    // life of the filter.
    if (!spec.stillCaps.empty())
    {
        m_pStill = new (std::nothrow) CStillPin(&hr, this, spec.stillCaps, spec.capsSize);
        if (!m_pStill)
            return E_OUTOFMEMORY;
    }
    return hr;
}

void CTestCameraFilter::__DeletePins()
{
    // Each pin's destructor takes it off CSource's list.
    delete m_pStill;
    m_pStill = nullptr;
    delete m_pCapture;
    m_pCapture = nullptr;
}

STDMETHODIMP CTestCameraFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // An interface that the device lacks is not answered here, so the request falls through to
    // CSource; callers can thus probe what the camera supports.
    DWORD f = m_spec.features;
    if (IsEqualIID(riid, IID_IAMVideoProcAmp) && m_controls.HasKind(CCameraControls::kProcAmp))
        return GetInterface(static_cast<IAMVideoProcAmp*>(this), ppv);
    // Handed out from the facet object, whose reference counting and QueryInterface lead back to
    // this filter, so COM identity is kept.
    if (IsEqualIID(riid, IID_IAMCameraControl) && m_controls.HasKind(CCameraControls::kCameraControl))
        return GetInterface(static_cast<IAMCameraControl*>(&m_cameraControl), ppv);
    if (IsEqualIID(riid, IID_IAMVideoControl) && (f & kFeatureVideoControl))
        return GetInterface(static_cast<IAMVideoControl*>(this), ppv);
    if (IsEqualIID(riid, IID_IPersistPropertyBag))
        return GetInterface(static_cast<IPersistPropertyBag*>(this), ppv);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages) && (f & kFeaturePropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// ----- state -----

STDMETHODIMP CTestCameraFilter::Stop()
{
    CAutoLock lock(&m_cStateLock);
    // Stops and waits for the worker threads, so it must come before m_csState is taken: the
    // workers take that lock themselves and could otherwise never finish.
    HRESULT hr = CSource::Stop();
    CAutoLock state(&m_csState);
    m_bTimerRunning = false;
    m_rtRunAccumulated = 0;
    m_bHaveFrame = false;
    m_bDeviceFailed = false;
    return hr;
}

STDMETHODIMP CTestCameraFilter::Pause()
{
    CAutoLock lock(&m_cStateLock);
    if (m_State == State_Stopped)
    {
        // Read fresh, since a cached value could miss a "FailRun" set just before the start.
        Switches s = CurrentSwitches(true);
        if (s.failRun)
            return HRESULT_FROM_WIN32(ERROR_BUSY);
        CAutoLock state(&m_csState);
        m_bDeviceFailed = false;
        m_bHaveFrame = false;
        m_rtRunAccumulated = 0;
        // The current value becomes the baseline, so a button press made before the start does not
        // produce a picture.
        m_dwLastStillButton = s.stillButton;
    }
    else if (m_State == State_Running)
    {
        CAutoLock state(&m_csState);
        if (m_bTimerRunning)
        {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            // Adds the finished running period in 100 ns units: 1500000 ticks at 3000000 per
            // second give 5000000, half a second. Using double avoids overflow in the
            // multiplication.
            m_rtRunAccumulated +=
                (REFERENCE_TIME)((double)(now.QuadPart - m_qpcRunStart) * 10000000.0 / (double)m_qpcFrequency);
            m_bTimerRunning = false;
        }
    }
    // Comes last because it starts the worker threads when the filter was stopped, and they must
    // find the fields above already reset.
    return CSource::Pause();
}

STDMETHODIMP CTestCameraFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(&m_cStateLock);
    // From the stopped state the base class calls Pause first, so the "FailRun" check applies here
    // too.
    HRESULT hr = CSource::Run(tStart);
    if (SUCCEEDED(hr))
    {
        CAutoLock state(&m_csState);
        // A repeated Run while running keeps the old start point; resetting it would lose the time
        // since then.
        if (!m_bTimerRunning)
        {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            m_qpcRunStart = now.QuadPart;
            m_bTimerRunning = true;
        }
    }
    return hr;
}

STDMETHODIMP CTestCameraFilter::GetState(DWORD dwMSecs, FILTER_STATE* State)
{
    HRESULT hr = CSource::GetState(dwMSecs, State);
    // Tells the graph that no sample will arrive while paused, so it does not wait for one. The
    // state itself is still returned in State.
    if (SUCCEEDED(hr) && State && *State == State_Paused)
        return VFW_S_CANT_CUE;
    return hr;
}

bool CTestCameraFilter::StreamTime(REFERENCE_TIME* now, bool* hasClock)
{
    // With a graph clock the base class computes the time. Without one it is the sum of the
    // finished running periods plus the present one, so it stands still during a pause.
    if (m_pClock)
    {
        CRefTime t;
        if (FAILED(CSource::StreamTime(t)))
            return false;
        *now = t;
        *hasClock = true;
        return true;
    }
    *hasClock = false;
    CAutoLock state(&m_csState);
    REFERENCE_TIME t = m_rtRunAccumulated;
    if (m_bTimerRunning)
    {
        LARGE_INTEGER q;
        QueryPerformanceCounter(&q);
        t += (REFERENCE_TIME)((double)(q.QuadPart - m_qpcRunStart) * 10000000.0 / (double)m_qpcFrequency);
    }
    *now = t;
    return true;
}

bool CTestCameraFilter::IsStreaming()
{
    // m_cStateLock must not be taken here: Stop holds it while waiting for the worker threads that
    // call this.
    if (m_State != State_Running)
        return false;
    CAutoLock state(&m_csState);
    return !m_switches.stopDelivering && !m_bDeviceFailed;
}

// ----- switches -----

void CTestCameraFilter::__ReadSwitches(bool force)
{
    DWORD now = GetTickCount();
    {
        CAutoLock state(&m_csState);
        // The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
        // ms, still within the 50 ms cache time.
        if (!force && m_bSwitchesRead && now - m_dwSwitchTick < 50)
            return;
    }
    // Read without holding m_csState, so that a slow read does not hold up the other thread's
    // frames.
    Switches s = ReadSwitches(m_spec.name);
    CAutoLock state(&m_csState);
    m_switches = s;
    m_dwSwitchTick = now;
    m_bSwitchesRead = true;
}

Switches CTestCameraFilter::CurrentSwitches(bool fresh)
{
    // Even when fresh is false the first call reads, because m_bSwitchesRead starts out false.
    __ReadSwitches(fresh);
    CAutoLock state(&m_csState);
    return m_switches;
}

void CTestCameraFilter::PollSwitches()
{
    __ReadSwitches(false);
    bool raise = false, button = false;
    DWORD error = 0;
    {
        CAutoLock state(&m_csState);
        // Both pins' threads may poll. Testing and setting the flag under one lock lets a single
        // thread raise the error, once per run; IsStreaming then stays false until the filter is
        // stopped.
        if (m_State == State_Running && m_switches.deviceError && !m_bDeviceFailed)
        {
            m_bDeviceFailed = true;
            raise = true;
            error = m_switches.deviceError;
        }
        // A change of value is the press, whatever the new value is. Storing it at once keeps the
        // other thread from counting the same press again.
        if (m_switches.stillButton != m_dwLastStillButton)
        {
            m_dwLastStillButton = m_switches.stillButton;
            button = true;
        }
    }
    // Events and triggers are sent after the lock is released, so m_csState is not held while
    // other code runs.
    if (raise)
    {
        if (error == kDeviceErrorLost)
            NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)), 0);
        else
            NotifyEvent(EC_ERRORABORT, HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), 0);
    }
    if (button && m_pStill)
        m_pStill->Trigger();
}

TestPattern::PictureControls CTestCameraFilter::PictureFor(CCameraPin* pin)
{
    TestPattern::PictureControls pc = m_controls.PictureEffect();
    CAutoLock state(&m_csState);
    pc.staticBody = m_switches.staticBody != 0;
    // The flip modes belong to the capture pin, so they leave still pictures as they are.
    if (pin == m_pCapture)
    {
        pc.mirror = (m_lCaptureMode & VideoControlFlag_FlipHorizontal) != 0;
        pc.flip = (m_lCaptureMode & VideoControlFlag_FlipVertical) != 0;
    }
    return pc;
}

void CTestCameraFilter::FrameDelivered(DWORD frame)
{
    CAutoLock state(&m_csState);
    m_dwLastFrame = frame;
    m_bHaveFrame = true;
}

DWORD CTestCameraFilter::CurrentFrame()
{
    {
        CAutoLock state(&m_csState);
        // The last delivered frame is preferred, so a still matches the live picture. Before the
        // first frame the number is derived from stream time.
        if (m_bHaveFrame)
            return m_dwLastFrame;
    }
    REFERENCE_TIME now = 0;
    bool clock = false;
    if (!StreamTime(&now, &clock) || now < 0)
        return 0;
    REFERENCE_TIME interval = m_pCapture ? m_pCapture->FrameInterval() : 333333;
    // One second at the fallback interval gives 10000000 / 333333 = frame 30.
    return (DWORD)(now / interval);
}

// ----- IPersistPropertyBag -----

STDMETHODIMP CTestCameraFilter::InitNew()
{
    // Nothing to do, since the constructor has already set up the default device.
    return S_OK;
}

STDMETHODIMP CTestCameraFilter::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog)
{
    if (pPropBag == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    // The pins are about to be deleted and rebuilt, which is only possible while the filter is
    // stopped and nothing is connected to them.
    if (m_State != State_Stopped || (m_pCapture && m_pCapture->IsConnected()) ||
        (m_pStill && m_pStill->IsConnected()))
        return E_UNEXPECTED;

    // Everything is collected in a local copy, so a bag that is refused leaves the present device
    // and its pins unchanged.
    DeviceSpec spec = DefaultDevice();
    std::wstring text;
    if (ReadBagString(pPropBag, pErrorLog, L"FriendlyName", &text))
        spec.friendlyName = text;
    // The device name selects the switches to read. An absent or empty value falls back to the
    // friendly name.
    if (ReadBagString(pPropBag, pErrorLog, kValueDevice, &text) && !text.empty())
        spec.name = text;
    else if (!spec.friendlyName.empty())
        spec.name = spec.friendlyName;
    if (ReadBagString(pPropBag, pErrorLog, kValueDevicePath, &text))
        spec.devicePath = text;
    // An absent list keeps the default device's capabilities, while a list that is present but
    // cannot be parsed fails the whole load.
    if (ReadBagString(pPropBag, pErrorLog, kValueCaps, &text) && !ParseCaps(text, &spec.caps))
        return E_INVALIDARG;
    if (ReadBagString(pPropBag, pErrorLog, kValueStillCaps, &text) && !ParseCaps(text, &spec.stillCaps))
        return E_INVALIDARG;
    DWORD value = 0;
    if (ReadBagDword(pPropBag, pErrorLog, kValueFeatures, &value))
        spec.features = value;
    // Sizes outside 1 to 4096 are ignored and the default is kept, unlike a bad list, which is an
    // error.
    if (ReadBagDword(pPropBag, pErrorLog, kValueCapsSize, &value) && value > 0 && value <= 4096)
        spec.capsSize = value;
    if (ReadBagString(pPropBag, pErrorLog, kValueControls, &text) && !ParseControls(text, &spec.controls))
        return E_INVALIDARG;

    // A pin's capabilities are const members, so a new device needs new pins.
    __DeletePins();
    m_spec = spec;
    m_controls.Reset(spec.features, spec.controls);
    {
        CAutoLock state(&m_csState);
        // The cached switches belong to the previous device name, so the next poll has to read
        // again even within 50 ms.
        m_bSwitchesRead = false;
        m_lCaptureMode = 0;
        m_lStillMode = 0;
    }
    return __BuildPins(m_spec);
}

STDMETHODIMP CTestCameraFilter::Save(IPropertyBag*, BOOL, BOOL)
{
    return E_NOTIMPL;
}

// ----- IAMVideoProcAmp -----

STDMETHODIMP CTestCameraFilter::GetRange(long Property, long* pMin, long* pMax, long* pSteppingDelta,
                                         long* pDefault, long* pCapsFlags)
{
    // Both control interfaces number their properties from 0, so the kind is what tells brightness
    // from pan in the shared m_controls.
    return m_controls.GetRange(CCameraControls::kProcAmp, Property, pMin, pMax, pSteppingDelta, pDefault,
                               pCapsFlags);
}

STDMETHODIMP CTestCameraFilter::Set(long Property, long lValue, long Flags)
{
    return m_controls.Set(CCameraControls::kProcAmp, Property, lValue, Flags);
}

STDMETHODIMP CTestCameraFilter::Get(long Property, long* lValue, long* Flags)
{
    return m_controls.Get(CCameraControls::kProcAmp, Property, lValue, Flags);
}

// ----- IAMCameraControl -----

STDMETHODIMP CTestCameraFilter::CCameraControlFacet::GetRange(long Property, long* pMin, long* pMax,
                                                              long* pSteppingDelta, long* pDefault,
                                                              long* pCapsFlags)
{
    return m_pOwner->m_controls.GetRange(CCameraControls::kCameraControl, Property, pMin, pMax, pSteppingDelta,
                                         pDefault, pCapsFlags);
}

STDMETHODIMP CTestCameraFilter::CCameraControlFacet::Set(long Property, long lValue, long Flags)
{
    return m_pOwner->m_controls.Set(CCameraControls::kCameraControl, Property, lValue, Flags);
}

STDMETHODIMP CTestCameraFilter::CCameraControlFacet::Get(long Property, long* lValue, long* Flags)
{
    return m_pOwner->m_controls.Get(CCameraControls::kCameraControl, Property, lValue, Flags);
}

// ----- IAMVideoControl -----

CCameraPin* CTestCameraFilter::__OwnPin(IPin* pin)
{
    if (pin == nullptr)
        return nullptr;
    // The cast matters: a pin has several base classes, and the caller's pointer is equal only to
    // its IPin part. A pin of another filter gives null.
    if (m_pCapture && pin == static_cast<IPin*>(m_pCapture))
        return m_pCapture;
    if (m_pStill && pin == static_cast<IPin*>(m_pStill))
        return m_pStill;
    return nullptr;
}

STDMETHODIMP CTestCameraFilter::GetCaps(IPin* pPin, long* pCapsFlags)
{
    if (pCapsFlags == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    CCameraPin* pin = __OwnPin(pPin);
    if (!pin)
        return E_INVALIDARG;
    *pCapsFlags = pin == m_pStill ? kStillModeCaps : kCaptureModeCaps;
    return S_OK;
}

STDMETHODIMP CTestCameraFilter::SetMode(IPin* pPin, long Mode)
{
    CStillPin* trigger = nullptr;
    {
        CAutoLock lock(&m_cStateLock);
        CCameraPin* pin = __OwnPin(pPin);
        if (!pin)
            return E_INVALIDARG;
        long caps = pin == m_pStill ? kStillModeCaps : kCaptureModeCaps;
        // One unsupported bit refuses the whole call before any mode is changed.
        if (Mode & ~caps)
            return E_INVALIDARG;
        CAutoLock state(&m_csState);
        if (pin == m_pStill)
        {
            // The trigger bit is a one-time request and is not stored, so GetMode reports only the
            // external trigger setting.
            m_lStillMode = Mode & VideoControlFlag_ExternalTriggerEnable;
            if ((Mode & VideoControlFlag_Trigger) && !m_switches.ignoreTrigger)
                trigger = m_pStill;
        }
        else
        {
            m_lCaptureMode = Mode;
        }
    }
    // Done after both locks are released, as this reads the switches anew. An ignored trigger
    // still returns S_OK, so the caller cannot tell it from an accepted one.
    if (trigger)
    {
        // The switch may have changed since the last poll.
        if (!CurrentSwitches(true).ignoreTrigger)
            trigger->Trigger();
    }
    return S_OK;
}

STDMETHODIMP CTestCameraFilter::GetMode(IPin* pPin, long* Mode)
{
    if (Mode == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    CCameraPin* pin = __OwnPin(pPin);
    if (!pin)
        return E_INVALIDARG;
    CAutoLock state(&m_csState);
    *Mode = pin == m_pStill ? m_lStillMode : m_lCaptureMode;
    return S_OK;
}

STDMETHODIMP CTestCameraFilter::GetCurrentActualFrameRate(IPin* pPin, LONGLONG* ActualFrameRate)
{
    if (ActualFrameRate == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    CCameraPin* pin = __OwnPin(pPin);
    if (!pin)
        return E_INVALIDARG;
    // The interval comes from the connection's type, so there is nothing to report without a
    // connection. The result is a frame interval in 100 ns units, not frames per second.
    if (!pin->IsConnected())
        return VFW_E_NOT_CONNECTED;
    *ActualFrameRate = pin->FrameInterval();
    return S_OK;
}

STDMETHODIMP CTestCameraFilter::GetMaxAvailableFrameRate(IPin* pPin, long iIndex, SIZE Dimensions,
                                                         LONGLONG* MaxAvailableFrameRate)
{
    if (MaxAvailableFrameRate == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    CCameraPin* pin = __OwnPin(pPin);
    if (!pin)
        return E_INVALIDARG;
    const std::vector<CaptureCap>& caps = pin->Caps();
    // The index counts the pin's own capability list, and the dimensions must agree with that
    // entry. The highest rate is then the smallest interval.
    if (iIndex < 0 || iIndex >= (long)caps.size() || caps[iIndex].width != Dimensions.cx ||
        caps[iIndex].height != Dimensions.cy)
        return E_INVALIDARG;
    *MaxAvailableFrameRate = caps[iIndex].minInterval;
    return S_OK;
}

STDMETHODIMP CTestCameraFilter::GetFrameRateList(IPin* pPin, long iIndex, SIZE Dimensions, long* ListSize,
                                                 LONGLONG** FrameRates)
{
    if (ListSize == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    CCameraPin* pin = __OwnPin(pPin);
    if (!pin)
        return E_INVALIDARG;
    const std::vector<CaptureCap>& caps = pin->Caps();
    if (iIndex < 0 || iIndex >= (long)caps.size() || caps[iIndex].width != Dimensions.cx ||
        caps[iIndex].height != Dimensions.cy)
        return E_INVALIDARG;
    // The usual rates the capability allows, fastest first.
    static const LONGLONG kRates[] = {166667, 333333, 400000, 500000, 666667, 1000000, 1333333, 2000000, 10000000};
    const CaptureCap& c = caps[iIndex];
    std::vector<LONGLONG> list;
    // The capability's own fastest interval leads the list, and the comparison below keeps it from
    // appearing twice. A range of 333333 to 1000000 gives 333333, 400000, 500000, 666667 and
    // 1000000.
    list.push_back(c.minInterval);
    for (LONGLONG r : kRates)
        if (r > c.minInterval && r <= c.maxInterval)
            list.push_back(r);
    *ListSize = (long)list.size();
    // A caller may pass null to learn just the number of entries.
    if (FrameRates == nullptr)
        return S_OK;
    *FrameRates = static_cast<LONGLONG*>(CoTaskMemAlloc(list.size() * sizeof(LONGLONG)));
    // The array comes from the COM task allocator, so the caller frees it with CoTaskMemFree.
    if (*FrameRates == nullptr)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < list.size(); ++i)
        (*FrameRates)[i] = list[i];
    return S_OK;
}

// ----- ISpecifyPropertyPages -----

STDMETHODIMP CTestCameraFilter::GetPages(CAUUID* pPages)
{
    if (pPages == nullptr)
        return E_POINTER;
    // The camera answers the interface; it has no pages of its own.
    pPages->cElems = 0;
    pPages->pElems = nullptr;
    return S_OK;
}

} // namespace TestCamera
