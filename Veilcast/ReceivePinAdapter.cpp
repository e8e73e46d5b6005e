/*
 * Wraps an input pin in a COM object of its own that holds references to the pin's IPin and
 * IMemInputPin. Create obtains the second interface, the constructor takes the adapter's own
 * references, and the last Release deletes the adapter and gives both back. Of the pin calls, only
 * ReceiveMultiple is not passed straight through: it becomes a loop over the wrapped pin's
 * Receive. The reference count is interlocked; no lock is taken around the forwarded calls.
 */
#include "Veilcast/ReceivePinAdapter.h"

#include <new>

CReceivePinAdapter* CReceivePinAdapter::Create(IPin* pin)
{
    if (pin == NULL)
        return NULL;
    IMemInputPin* input = NULL;
    if (FAILED(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))) || input == NULL)
        return NULL;
    // When memory runs out this gives NULL, so the caller sees the same result as for a pin
    // without IMemInputPin.
    CReceivePinAdapter* adapter = new (std::nothrow) CReceivePinAdapter(pin, input);
    // The constructor has added its own reference, so the one from QueryInterface is dropped; this
    // also covers a failed allocation.
    input->Release();
    return adapter;
}

// The count starts at 1, which is the reference Create hands to its caller.
CReceivePinAdapter::CReceivePinAdapter(IPin* pin, IMemInputPin* input) : m_cRef(1), m_pPin(pin), m_pInput(input)
{
    m_pPin->AddRef();
    m_pInput->AddRef();
}

CReceivePinAdapter::~CReceivePinAdapter()
{
    m_pInput->Release();
    m_pPin->Release();
}

STDMETHODIMP CReceivePinAdapter::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    // Both base interfaces derive from IUnknown, so IUnknown is answered through the IPin side
    // every time; COM compares that pointer to tell objects apart.
    if (riid == IID_IUnknown || riid == IID_IPin)
        *ppv = static_cast<IPin*>(this);
    else if (riid == IID_IMemInputPin)
        *ppv = static_cast<IMemInputPin*>(this);
    else {
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CReceivePinAdapter::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CReceivePinAdapter::Release()
{
    // The new count is kept in a local because m_cRef is gone after the delete.
    LONG n = InterlockedDecrement(&m_cRef);
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

STDMETHODIMP CReceivePinAdapter::Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt)
{
    return m_pPin->Connect(receivePin, pmt);
}

STDMETHODIMP CReceivePinAdapter::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt)
{
    return m_pPin->ReceiveConnection(connector, pmt);
}

STDMETHODIMP CReceivePinAdapter::Disconnect()
{
    return m_pPin->Disconnect();
}

STDMETHODIMP CReceivePinAdapter::ConnectedTo(IPin** pin)
{
    return m_pPin->ConnectedTo(pin);
}

STDMETHODIMP CReceivePinAdapter::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    return m_pPin->ConnectionMediaType(pmt);
}

STDMETHODIMP CReceivePinAdapter::QueryPinInfo(PIN_INFO* info)
{
    return m_pPin->QueryPinInfo(info);
}

STDMETHODIMP CReceivePinAdapter::QueryDirection(PIN_DIRECTION* direction)
{
    return m_pPin->QueryDirection(direction);
}

STDMETHODIMP CReceivePinAdapter::QueryId(LPWSTR* id)
{
    return m_pPin->QueryId(id);
}

STDMETHODIMP CReceivePinAdapter::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    return m_pPin->QueryAccept(pmt);
}

STDMETHODIMP CReceivePinAdapter::EnumMediaTypes(IEnumMediaTypes** types)
{
    return m_pPin->EnumMediaTypes(types);
}

STDMETHODIMP CReceivePinAdapter::QueryInternalConnections(IPin** pins, ULONG* count)
{
    return m_pPin->QueryInternalConnections(pins, count);
}

STDMETHODIMP CReceivePinAdapter::EndOfStream()
{
    return m_pPin->EndOfStream();
}

STDMETHODIMP CReceivePinAdapter::BeginFlush()
{
    return m_pPin->BeginFlush();
}

STDMETHODIMP CReceivePinAdapter::EndFlush()
{
    return m_pPin->EndFlush();
}

STDMETHODIMP CReceivePinAdapter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_pPin->NewSegment(start, stop, rate);
}

STDMETHODIMP CReceivePinAdapter::GetAllocator(IMemAllocator** allocator)
{
    return m_pInput->GetAllocator(allocator);
}

STDMETHODIMP CReceivePinAdapter::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    return m_pInput->NotifyAllocator(allocator, readOnly);
}

STDMETHODIMP CReceivePinAdapter::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props)
{
    return m_pInput->GetAllocatorRequirements(props);
}

STDMETHODIMP CReceivePinAdapter::Receive(IMediaSample* sample)
{
    return m_pInput->Receive(sample);
}

STDMETHODIMP CReceivePinAdapter::ReceiveMultiple(IMediaSample** samples, long count, long* processed)
{
    if (processed != NULL)
        *processed = 0;
    if (samples == NULL)
        return E_POINTER;
    HRESULT hr = S_OK;
    // Any result but S_OK, S_FALSE included, ends the loop and is returned. With three samples and
    // S_FALSE for the second, *processed is 1 and the third is not offered.
    for (long i = 0; i < count && hr == S_OK; ++i) {
        hr = m_pInput->Receive(samples[i]);
        if (hr == S_OK && processed != NULL)
            ++*processed;
    }
    return hr;
}

STDMETHODIMP CReceivePinAdapter::ReceiveCanBlock()
{
    return m_pInput->ReceiveCanBlock();
}
