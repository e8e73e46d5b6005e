// The test camera: a video capture source filter with a capture pin and a still pin, the device
// controls of a USB camera and the switches of TestCameraDevice.h.
//
// The device enumerator creates it and hands it the device's property bag
// (IPersistPropertyBag::Load), from which it learns which device it is; created directly it is
// the default device.
#pragma once

#include "Platform/DShow/Streams.h"
#include "TestSupport/Core/TestCameraDevice.h"
#include "TestSupport/TestCamera/CameraControls.h"

namespace TestCamera
{

class CCameraPin;
class CCapturePin;
class CStillPin;

class CTestCameraFilter : public CSource,
                          public IAMVideoProcAmp,
                          public IAMVideoControl,
                          public IPersistPropertyBag,
                          public ISpecifyPropertyPages
{
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CTestCameraFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMediaFilter: a live source cannot cue; the "FailRun" switch refuses to start.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;

    // IPersist (shared by IPersistPropertyBag)
    STDMETHODIMP GetClassID(CLSID* pClsID) override { return CSource::GetClassID(pClsID); }

    // IPersistPropertyBag
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
    STDMETHODIMP Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;

    // IAMVideoProcAmp
    STDMETHODIMP GetRange(long Property, long* pMin, long* pMax, long* pSteppingDelta, long* pDefault,
                          long* pCapsFlags) override;
    STDMETHODIMP Set(long Property, long lValue, long Flags) override;
    STDMETHODIMP Get(long Property, long* lValue, long* Flags) override;

    // IAMVideoControl
    STDMETHODIMP GetCaps(IPin* pPin, long* pCapsFlags) override;
    STDMETHODIMP SetMode(IPin* pPin, long Mode) override;
    STDMETHODIMP GetMode(IPin* pPin, long* Mode) override;
    STDMETHODIMP GetCurrentActualFrameRate(IPin* pPin, LONGLONG* ActualFrameRate) override;
    STDMETHODIMP GetMaxAvailableFrameRate(IPin* pPin, long iIndex, SIZE Dimensions,
                                          LONGLONG* MaxAvailableFrameRate) override;
    STDMETHODIMP GetFrameRateList(IPin* pPin, long iIndex, SIZE Dimensions, long* ListSize,
                                  LONGLONG** FrameRates) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // For the pins.
    Switches CurrentSwitches(bool fresh = true);  // fresh: read now, else at most 50 ms old
    void PollSwitches();                          // reads them when due; raises a device error
    bool IsStreaming();                           // running, delivering, no device error
    bool StreamTime(REFERENCE_TIME* now, bool* hasClock);
    TestPattern::PictureControls PictureFor(CCameraPin* pin);
    void FrameDelivered(DWORD frame);
    DWORD CurrentFrame();
    const DeviceSpec& Spec() const { return m_spec; }

private:
    // IAMCameraControl: a separate face of the filter, since its methods have the same names
    // and signatures as IAMVideoProcAmp's.
    class CCameraControlFacet : public IAMCameraControl
    {
    public:
        explicit CCameraControlFacet(CTestCameraFilter* owner) : m_pOwner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }
        STDMETHODIMP GetRange(long Property, long* pMin, long* pMax, long* pSteppingDelta, long* pDefault,
                              long* pCapsFlags) override;
        STDMETHODIMP Set(long Property, long lValue, long Flags) override;
        STDMETHODIMP Get(long Property, long* lValue, long* Flags) override;

    private:
        CTestCameraFilter* m_pOwner;
    };

    CTestCameraFilter(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT __BuildPins(const DeviceSpec& spec);
    void __DeletePins();
    CCameraPin* __OwnPin(IPin* pin);
    void __ReadSwitches(bool force);

    DeviceSpec m_spec;
    CCapturePin* m_pCapture;    // owned through CSource's pin list
    CStillPin* m_pStill;
    CCameraControls m_controls;
    CCameraControlFacet m_cameraControl;

    CCritSec m_csState;         // the fields below
    Switches m_switches;
    DWORD m_dwSwitchTick;
    bool m_bSwitchesRead;
    DWORD m_dwLastStillButton;
    bool m_bDeviceFailed;       // a device error was raised in this run
    long m_lCaptureMode;        // IAMVideoControl flip bits of the capture pin
    long m_lStillMode;          // ExternalTriggerEnable of the still pin
    DWORD m_dwLastFrame;
    bool m_bHaveFrame;
    // Stream time without a clock: running time accumulated by the system timer.
    LONGLONG m_qpcFrequency;
    LONGLONG m_qpcRunStart;
    REFERENCE_TIME m_rtRunAccumulated;
    bool m_bTimerRunning;

};

} // namespace TestCamera
