// Base of a pin: IPin and IQualityControl with the connection protocol.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/Com/ComBase.h"
#include "Platform/DShow/BaseFilter.h"
#include "Platform/DShow/MediaType.h"
#include "Platform/DShow/RefTime.h"

// A pin is owned by its filter: AddRef and Release of a pin count on the filter.
class AM_NOVTABLE CBasePin : public CUnknown, public IPin, public IQualityControl
{
public:
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
             PIN_DIRECTION dir);
    CBasePin(LPCSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
             PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    // Output side: tries pmt (may be partial), then the receiver's types, then ours (or ours
    // first with m_bTryMyTypesFirst). VFW_E_ALREADY_CONNECTED, VFW_E_NOT_STOPPED,
    // VFW_E_NO_ACCEPTABLE_TYPES (or the last specific failure).
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // Input side: CheckConnect, CheckMediaType, SetMediaType, CompleteConnect.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    // BeginFlush and EndFlush stay pure: input and output pins differ.
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl: E_NOTIMPL here; input pins pass quality messages upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    BOOL IsConnected() const { return m_Connected != NULL; }
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped() const { return m_pFilter->m_State == State_Stopped; }

    virtual LONG GetMediaTypeVersion();
    void IncrementTypeVersion();

    // Called by the filter on state changes (connected pins only).
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);

    // S_OK when the pin accepts the type.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // Stores the type as the connection's type (m_mt).
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // Checks the other pin before a connection (direction is checked here).
    virtual HRESULT CheckConnect(IPin* pPin);
    // Undoes CheckConnect/CompleteConnect work.
    virtual HRESULT BreakConnect();
    // Last step of a connection on both sides.
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // The preferred type at iPosition: S_OK, VFW_S_NO_MORE_ITEMS past the end, E_INVALIDARG below 0.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);

    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    double CurrentRate() const { return m_dRate; }

    LPWSTR Name() { return m_pName; }

    BOOL CanReconnectWhenActive() { return m_bCanReconnectWhenActive; }
    void SetReconnectWhenActive(bool bCanReconnect) { m_bCanReconnectWhenActive = bCanReconnect; }

protected:
    // Drops the connection: BreakConnect, release of m_Connected. S_FALSE when not connected.
    virtual HRESULT DisconnectInternal();
    // One type against the receiver: CheckConnect, CheckMediaType, ReceiveConnection, CompleteConnect.
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    // Every type of pEnum that matches pmt partially.
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    // The type search of Connect.
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);

    WCHAR* m_pName;                 // Owned copy of the pin name.
    IPin* m_Connected;              // Held while connected.
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;              // The filter's lock, or one given by the derived class.
    bool m_bRunTimeError;           // A runtime error was signalled; cleared by Active.
    bool m_bCanReconnectWhenActive;
    bool m_bTryMyTypesFirst;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink;      // Not held.
    LONG m_TypeVersion;
    CMediaType m_mt;                // The connection's type.
    CRefTime m_tStart;              // From NewSegment.
    CRefTime m_tStop;
    double m_dRate;

private:
    void __Init(CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName, PIN_DIRECTION dir);
};
