/*
 * Sends a copy of each sample arriving on one input to the connected outputs, and adds outputs as
 * they are used up. The input's type rules: outputs offer and accept just that type, and the input
 * refuses a type that a connected branch rejects. Samples and end of stream are passed on under
 * m_csReceive, while flushes and pin lookups take m_csFilter. __EnsureSpareOutput runs at
 * construction and after each successful connection, to leave a free output for the next branch.
 */
#include "TestSupport/Doubles/InfTee/InfTee.h"

#include <new>
#include <stdio.h>
#include <string.h>

CInfTeeInput::CInfTeeInput(CInfTee* pTee, HRESULT* phr)
    : CBaseInputPin(TEXT("Tee input"), pTee, &pTee->m_csFilter, phr, L"Input"), m_pTee(pTee)
{
}

HRESULT CInfTeeInput::CheckMediaType(const CMediaType* pmt)
{
    if (pmt->majortype == GUID_NULL) return VFW_E_TYPE_NOT_ACCEPTED;
    // Matters when the input is reconnected with branches in place: they would go on to receive
    // the new type.
    for (CInfTeeOutput* o : m_pTee->m_outputs)
        if (o->IsConnected() && o->GetConnected()->QueryAccept(pmt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CInfTeeInput::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr)) m_pTee->__EnsureSpareOutput();
    return hr;
}

STDMETHODIMP CInfTeeInput::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_pTee->m_csReceive);
    // The base class refuses samples while flushing or stopped; anything but S_OK must reach no
    // branch.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    for (CInfTeeOutput* o : m_pTee->m_outputs)
        if (o->IsConnected()) o->DeliverCopy(pSample);   // a failing branch does not stop the others
    return S_OK;
}

STDMETHODIMP CInfTeeInput::EndOfStream()
{
    CAutoLock lock(&m_pTee->m_csReceive);
    for (CInfTeeOutput* o : m_pTee->m_outputs)
        if (o->IsConnected()) o->DeliverEndOfStream();
    return S_OK;
}

STDMETHODIMP CInfTeeInput::BeginFlush()
{
    // Takes m_csFilter, not m_csReceive: a Receive blocked in a branch holds m_csReceive, and
    // waiting for it here would deadlock the flush that is to free it.
    CAutoLock lock(&m_pTee->m_csFilter);
    // The base goes first, so new samples are refused before the branches drop theirs; EndFlush
    // runs the other way round.
    CBaseInputPin::BeginFlush();
    for (CInfTeeOutput* o : m_pTee->m_outputs)
        if (o->IsConnected()) o->DeliverBeginFlush();
    return S_OK;
}

STDMETHODIMP CInfTeeInput::EndFlush()
{
    CAutoLock lock(&m_pTee->m_csFilter);
    for (CInfTeeOutput* o : m_pTee->m_outputs)
        if (o->IsConnected()) o->DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CInfTeeInput::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    for (CInfTeeOutput* o : m_pTee->m_outputs)
        if (o->IsConnected()) o->DeliverNewSegment(tStart, tStop, dRate);
    return S_OK;
}

CInfTeeOutput::CInfTeeOutput(CInfTee* pTee, HRESULT* phr, LPCWSTR pName)
    : CBaseOutputPin(TEXT("Tee output"), pTee, &pTee->m_csFilter, phr, pName), m_pTee(pTee)
{
}

HRESULT CInfTeeOutput::CheckMediaType(const CMediaType* pmt)
{
    if (!m_pTee->m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    return *pmt == m_pTee->m_pInput->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CInfTeeOutput::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pTee->m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_pTee->m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT CInfTeeOutput::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    long size = static_cast<long>(m_pTee->m_pInput->CurrentMediaType().GetSampleSize());
    ALLOCATOR_PROPERTIES in = {};
    IMemAllocator* upstream = NULL;
    if (SUCCEEDED(m_pTee->m_pInput->GetAllocator(&upstream)) && upstream) {
        upstream->GetProperties(&in);
        upstream->Release();
    }
    // The larger of the type's sample size and the upstream buffer wins. Both can be 0, for a
    // variable sample size with no upstream figures, and then 1 MB is used.
    if (in.cbBuffer > size) size = in.cbBuffer;
    if (size <= 0) size = 1 << 20;
    if (pProp->cbBuffer < size) pProp->cbBuffer = size;
    if (pProp->cBuffers < 2) pProp->cBuffers = 2;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CInfTeeOutput::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr)) m_pTee->__EnsureSpareOutput();
    return hr;
}

HRESULT CInfTeeOutput::DeliverCopy(IMediaSample* pSample)
{
    IMediaSample* pOut = NULL;
    HRESULT hr = GetDeliveryBuffer(&pOut, NULL, NULL, 0);
    if (FAILED(hr)) return hr;
    BYTE* src = NULL;
    BYTE* dst = NULL;
    pSample->GetPointer(&src);
    pOut->GetPointer(&dst);
    long n = pSample->GetActualDataLength();
    if (n > pOut->GetSize()) n = pOut->GetSize();
    memcpy(dst, src, n);
    pOut->SetActualDataLength(n);
    REFERENCE_TIME s, e;
    HRESULT ht = pSample->GetTime(&s, &e);
    // A start without a stop is passed on as such; with no time at all, any old stamp on the
    // reused buffer is cleared.
    if (ht == S_OK) pOut->SetTime(&s, &e);
    else if (ht == VFW_S_NO_STOP_TIME) pOut->SetTime(&s, NULL);
    else pOut->SetTime(NULL, NULL);
    LONGLONG ms, me;
    if (pSample->GetMediaTime(&ms, &me) == S_OK) pOut->SetMediaTime(&ms, &me);
    // These calls answer no with S_FALSE, itself a success code, hence the comparison with S_OK.
    pOut->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    pOut->SetPreroll(pSample->IsPreroll() == S_OK);
    pOut->SetDiscontinuity(pSample->IsDiscontinuity() == S_OK);
    hr = Deliver(pOut);
    // Drops this method's own reference; a branch that keeps the sample holds another.
    pOut->Release();
    return hr;
}

CUnknown* CALLBACK CInfTee::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CInfTee* p = new (std::nothrow) CInfTee(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CInfTee::CInfTee(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(TEXT("Infinite Pin Tee"), pUnk, &m_csFilter, CLSID_InfTee), m_pInput(NULL)
{
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) CInfTeeInput(this, &hr);
    if (m_pInput == NULL) hr = E_OUTOFMEMORY;
    __EnsureSpareOutput();
    if (FAILED(hr) && phr) *phr = hr;
}

CInfTee::~CInfTee()
{
    // Pins forward AddRef and Release to the filter that owns them, so they are deleted directly.
    delete m_pInput;
    for (CInfTeeOutput* o : m_outputs) delete o;
}

void CInfTee::__EnsureSpareOutput()
{
    for (CInfTeeOutput* o : m_outputs)
        if (!o->IsConnected()) return;
    WCHAR name[32];
    // Outputs are not removed before the destructor, so size + 1 gives a fresh name: Output1,
    // Output2 and so on.
    swprintf(name, 32, L"Output%u", static_cast<unsigned>(m_outputs.size() + 1));
    HRESULT hr = S_OK;
    CInfTeeOutput* o = new (std::nothrow) CInfTeeOutput(this, &hr, name);
    if (o == NULL) return;
    m_outputs.push_back(o);
    // Tells open pin enumerators that their list is out of date.
    IncrementPinVersion();
}

int CInfTee::GetPinCount()
{
    CAutoLock lock(&m_csFilter);
    return 1 + static_cast<int>(m_outputs.size());
}

CBasePin* CInfTee::GetPin(int n)
{
    CAutoLock lock(&m_csFilter);
    // Pin 0 is the input and pin n is output n - 1: with two outputs the count is 3, and n = 3
    // gives NULL.
    if (n == 0) return m_pInput;
    if (n < 0 || n > static_cast<int>(m_outputs.size())) return NULL;
    return m_outputs[n - 1];
}
