// The recording dump filter "Norvane WMV Dumper": two input pins (video, audio), no output.
// Samples that pass the delivery policy are re-timed and pushed, on the upstream streaming
// threads, through two dummy sources into a private inner graph that writes the file.
#pragma once

#include "Platform/DShow/Streams.h"
#include "Tapewell/DiskSpaceGuard.h"
#include "Tapewell/DummySource.h"
#include "Tapewell/ITapewell.h"
#include "Tapewell/SampleRegulator.h"

class DumpInputPin;

class CTapewell : public CBaseFilter, public ITapewell, public ISpecifyPropertyPages, public IPersistStream
{
    friend class DumpInputPin;

public:
    // Class factory entry; the object starts with no reference.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CTapewell() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ITapewell
    STDMETHODIMP GetDumpState(DWORD* pdwState) override;
    STDMETHODIMP SetDeliveryPolicy(DWORD dwPolicy) override;
    STDMETHODIMP GetDeliveryPolicy(DWORD* pdwPolicy) override;
    STDMETHODIMP SetRecFlags(DWORD dwRecFlags) override;
    STDMETHODIMP GetRecFlags(DWORD* pdwRecFlags) override;
    STDMETHODIMP SetProfile(const RecordProfile* pProfile) override;
    STDMETHODIMP GetProfile(RecordProfile* pProfile) override;
    STDMETHODIMP SetInterval(LONGLONG llInterval100ns) override;
    STDMETHODIMP GetInterval(LONGLONG* pllInterval100ns) override;
    STDMETHODIMP SetNotifyWindow(HWND hwnd) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // IPersistStream (stores nothing)
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* pStm) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // IPersist, IMediaFilter
    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Samples handed to the inner graph since the last start of delivery, per pin (0 video,
    // 1 audio), and those that the inner graph accepted.
    LONG DeliveredCount(int nPin) const { return nPin == 0 ? m_lDelivered[0] : m_lDelivered[1]; }
    LONG AcceptedCount(int nPin) const { return nPin == 0 ? m_lAccepted[0] : m_lAccepted[1]; }
    // The inner graph (no reference; NULL before the first state change).
    IGraphBuilder* InnerGraph() const { return m_pGraphBuilder; }
    // The registry values read at construction.
    DWORD ExposeGraph() const { return m_dwExposeGraph; }
    int RegMaxKeyFrameSpacing() const { return m_dwRegMaxKeyFrameSpacing; }
    DWORD DelaySendingVideo() const { return m_bDelaySendingVideo; }
    // The result of the last failed build or start of delivery (S_OK when none failed).
    HRESULT LastDeliveryError() const { return m_hrLastDeliveryError; }

    // Operations of the inner graph and the pins.
    HRESULT CheckGraphBuilder();
    HRESULT BuildInnerGraph(DWORD dwFlags);
    void ResetTiming();
    HRESULT PostNotify(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // A transfer of the pin's sample to the inner graph has ended. bHandedOver: the sample reached
    // the dummy source's Deliver (hrDeliver is its result); FALSE when it was dropped before.
    // The first-data flags and WM_WDC_DATA_SENT follow every handed-over sample, whatever the
    // inner graph answered: a refused first sample still means that data flows.
    void OnTransferred(int nPin, HRESULT hrDeliver, BOOL bHandedOver);

private:
    CTapewell(LPUNKNOWN pUnk, HRESULT* phr);

    void __ReadRegistryKeys();
    void __SetDefaultProfile();
    // Stops and empties the inner graph except the ASF writer; state TPWD_IDLE.
    void __TearDownInnerGraph(LPCWSTR pszWho);
    void __ReleasePinBuffers();
    // Waits until no Receive is inside the inner graph (the state is not running any more).
    void __DrainReceives();
    HRESULT __StartDelivery(DWORD dwPolicy);

    // Pin side.
    HRESULT CheckInnerMediaType(const AM_MEDIA_TYPE* pmt, int nPin);
    // FALSE once the output volume is too full to go on (the recording stops there, once
    // reported to the outer graph as EC_STREAM_ERROR_STOPPED).
    BOOL HasRoomFor(long cbSample);
    DWORD State() const { return m_tpwdState; }
    DWORD Policy() const { return m_dwPolicy; }
    DWORD RecFlags() const { return m_dwEffectiveFlags; }
    int ProfileVideoType() const { return m_Profile.VideoType; }
    LONGLONG Interval() const { return m_llInterval; }
    CSampleRegulator& Regulator() { return m_Regulator; }

    // Locks: the filter lock (the base filter's), the receive locks of the two pins, and the
    // control lock that serialises policy switches and state changes (taken before the others).
    CCritSec m_csFilter;
    CCritSec m_csVideoReceive;
    CCritSec m_csAudioReceive;
    CCritSec m_csControl;

    DumpInputPin* m_pVideoPin;
    DumpInputPin* m_pAudioPin;

    HWND m_hNotifyWnd;

    IGraphBuilder* m_pGraphBuilder;
    ICaptureGraphBuilder2* m_pCaptureBuilder;
    IMediaEventEx* m_pMediaEvent;
    IReferenceClock* m_pClock;

    CZVWMVDummySrc* m_pWMVDummyVSrc;
    CZVWMVDummySrc* m_pWMVDummyASrc;

    DWORD m_dwRotCookie;
    BOOL m_bInRot;
    DWORD m_dwExposeGraph;
    DWORD m_bDelaySendingVideo;

    volatile LONG m_bVideoDelivered;
    volatile LONG m_bAudioDelivered;
    volatile LONG m_lNotified;           // WM_WDC_DATA_SENT posted for this start
    volatile LONG m_lDelivered[2];
    volatile LONG m_lAccepted[2];

    volatile DWORD m_tpwdState;
    volatile DWORD m_dwPolicy;
    BOOL m_bChainBuilt;      // the inner graph holds a recording chain
    BOOL m_bResumable;       // the inner graph was paused in the middle of a recording

    RecordProfile m_Profile;
    DWORD m_dwRecFlags;
    volatile DWORD m_dwEffectiveFlags;   // the flags of the running chain (time-lapse adds 2)
    DWORD m_dwDefaultKeyFrameSpacing;
    int m_dwRegMaxKeyFrameSpacing;
    LONGLONG m_llInterval;

    CSampleRegulator m_Regulator;
    HRESULT m_hrLastDeliveryError;
    CDiskSpaceGuard m_DiskGuard;
    volatile LONG m_bDiskFullReported;
    volatile LONG m_cbLargestSample;
};
