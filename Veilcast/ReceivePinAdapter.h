// Stands for a downstream input pin towards a delivery queue and hands every sample to the pin's
// Receive, one by one. Some input pins (Wine's Sample Grabber among them) refuse ReceiveMultiple
// while paused but take Receive, as renderers hold the first sample of a pause until they run.
#pragma once
#include <windows.h>
#include <strmif.h>

class CReceivePinAdapter : public IPin, public IMemInputPin
{
public:
    // A new adapter over pin with one reference; NULL when pin has no IMemInputPin.
    static CReceivePinAdapter* Create(IPin* pin);

    // IUnknown: the adapter's own identity; other interfaces are not answered.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPin, forwarded.
    STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IMemInputPin: samples one by one through Receive.
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    STDMETHODIMP ReceiveCanBlock() override;

private:
    CReceivePinAdapter(IPin* pin, IMemInputPin* input);
    ~CReceivePinAdapter();
    CReceivePinAdapter(const CReceivePinAdapter&) = delete;
    CReceivePinAdapter& operator=(const CReceivePinAdapter&) = delete;

    volatile LONG m_cRef;
    IPin* m_pPin;
    IMemInputPin* m_pInput;
};
