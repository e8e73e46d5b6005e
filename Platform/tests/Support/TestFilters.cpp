/*
 * Supplies a push source, whose worker fills numbered RGB24 frames, and a sink that records what
 * reaches it. Each frame carries its index both in its bytes and in its times, so the recorded
 * samples reveal lost, repeated or altered frames. The sink's input pin does the recording: it
 * appends to the vectors of its CTestSink under m_csData and signals m_evTarget or m_evEos, on
 * which a test waits before it takes copies through Samples and Events.
 */
#include "Platform/tests/Support/TestFilters.h"

#include <initguid.h>

DEFINE_GUID(CLSID_PlatformTestSource, 0x5a1c7e10, 0x3b2d, 0x4f61, 0x9c, 0x1a, 0x0d, 0x4e, 0x2b, 0x7f, 0x6a, 0x01);
DEFINE_GUID(CLSID_PlatformTestSink, 0x5a1c7e10, 0x3b2d, 0x4f61, 0x9c, 0x1a, 0x0d, 0x4e, 0x2b, 0x7f, 0x6a, 0x02);
DEFINE_GUID(CLSID_PlatformTestTransform, 0x5a1c7e10, 0x3b2d, 0x4f61, 0x9c, 0x1a, 0x0d, 0x4e, 0x2b, 0x7f, 0x6a, 0x03);

namespace testfilters {

void MakeRgb24Type(CMediaType* pmt, LONG width, LONG height)
{
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&MEDIASUBTYPE_RGB24);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    VIDEOINFOHEADER* pvi = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(pvi, sizeof(*pvi));
    pvi->AvgTimePerFrame = kFrameDuration;
    pvi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    pvi->bmiHeader.biWidth = width;
    pvi->bmiHeader.biHeight = height;
    pvi->bmiHeader.biPlanes = 1;
    pvi->bmiHeader.biBitCount = 24;
    pvi->bmiHeader.biCompression = BI_RGB;
    // DIBSIZE reads the width, height and bit count, so those come first. 32 x 24 at 24 bits gives
    // rows of 96 bytes, already a multiple of 4, and 2304 bytes in all, the same as kImageSize.
    pvi->bmiHeader.biSizeImage = DIBSIZE(pvi->bmiHeader);
    pmt->SetSampleSize(pvi->bmiHeader.biSizeImage);
}

// ---------------------------------------------------------------------------------------------

CTestStream::CTestStream(HRESULT* phr, CTestSource* pSource, LPCWSTR pName)
    : CSourceStream(NAME("Test stream"), phr, pSource, pName)
{
}

HRESULT CTestStream::FillBuffer(IMediaSample* pSample)
{
    // S_FALSE ends the stream. With a limit of 5, frames 0 to 4 go out and the sixth call stops; a
    // limit of 0 ends it at once.
    if (m_lFrameLimit >= 0 && m_lFrames >= m_lFrameLimit)
        return S_FALSE;
    if (m_dwFillSleep)
        Sleep(m_dwFillSleep);
    BYTE* p = NULL;
    pSample->GetPointer(&p);
    LONG n = m_lFrames;
    LONG cb = pSample->GetSize() < kImageSize ? pSample->GetSize() : kImageSize;
    // The fill value wraps: frame 256 is filled with 0 again.
    FillMemory(p, cb, static_cast<BYTE>(n & 0xFF));
    pSample->SetActualDataLength(cb);
    // Each stop time is the next start time: frame 3 runs from 300000 to 400000, in units of 100
    // ns.
    REFERENCE_TIME tStart = n * kFrameDuration;
    REFERENCE_TIME tStop = tStart + kFrameDuration;
    pSample->SetTime(&tStart, &tStop);
    pSample->SetSyncPoint(TRUE);
    InterlockedIncrement(&m_lFrames);
    return S_OK;
}

HRESULT CTestStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    pProp->cBuffers = m_lBuffers;
    pProp->cbBuffer = kImageSize;
    if (pProp->cbAlign == 0)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed and still grant less than was asked, so the granted size decides
    // whether a frame fits.
    return actual.cbBuffer < kImageSize ? E_FAIL : S_OK;
}

HRESULT CTestStream::GetMediaType(CMediaType* pMediaType)
{
    MakeRgb24Type(pMediaType);
    return S_OK;
}

HRESULT CTestStream::OnThreadCreate()
{
    m_dwWorkerId = GetCurrentThreadId();
    // Restarting the index here, on the worker, makes each run begin at frame 0 and time 0.
    m_lFrames = 0;
    InterlockedIncrement(&m_lThreadCreates);
    return m_hrThreadCreate;
}

HRESULT CTestStream::OnThreadDestroy()
{
    InterlockedIncrement(&m_lThreadDestroys);
    return S_OK;
}

HRESULT CTestStream::OnThreadStartPlay()
{
    return S_OK;
}

CTestSource::CTestSource(HRESULT* phr, int nPins) : CSource(NAME("Test source"), NULL, CLSID_PlatformTestSource)
{
    // The pins are not stored here: each one is given this source, and Stream finds it again
    // through GetPin.
    for (int i = 0; i < nPins; i++)
        new CTestStream(phr, this, i == 0 ? L"Out" : L"Out2");
}

CTestStream* CTestSource::AddStream(LPCWSTR pName)
{
    HRESULT hr = S_OK;
    return new CTestStream(&hr, this, pName);
}

// ---------------------------------------------------------------------------------------------

CTestInputPin::CTestInputPin(CTestSink* pSink, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(NAME("Test input"), pSink, pLock, phr, L"In"), m_pSink(pSink)
{
}

HRESULT CTestInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!IsEqualGUID(*pmt->Type(), MEDIATYPE_Video))
        return E_INVALIDARG;
    // GUID_NULL as the wanted subtype lets every video subtype through; any other value must match
    // exactly.
    if (!IsEqualGUID(m_pSink->m_subtype, GUID_NULL) && !IsEqualGUID(*pmt->Subtype(), m_pSink->m_subtype))
        return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CTestInputPin::Receive(IMediaSample* pSample)
{
    // The base goes first: any answer but S_OK, such as S_FALSE during a flush, is returned before
    // anything is recorded.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    // Sleeping before m_csData is taken leaves the lists readable for the test meanwhile.
    if (m_pSink->m_dwReceiveSleep)
        Sleep(m_pSink->m_dwReceiveSleep);
    ReceivedSample r = {};
    r.hrTime = pSample->GetTime(&r.tStart, &r.tStop);
    r.lActual = pSample->GetActualDataLength();
    BYTE* p = NULL;
    if (SUCCEEDED(pSample->GetPointer(&p)) && p && r.lActual > 0)
        r.bFirst = p[0];
    r.dwThreadId = GetCurrentThreadId();
    r.bSync = pSample->IsSyncPoint() == S_OK;
    CAutoLock lock(&m_pSink->m_csData);
    m_pSink->m_samples.push_back(r);
    m_pSink->m_events.push_back('S');
    // The sample is stored before the signal, so a woken test finds at least m_lTarget samples.
    if (static_cast<LONG>(m_pSink->m_samples.size()) >= m_pSink->m_lTarget)
        m_pSink->m_evTarget.Set();
    return m_pSink->m_hrReceive;
}

STDMETHODIMP CTestInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed)
{
    {
        // The scope drops the lock before the base call, so it is not held over the whole batch
        // and its sleeps.
        CAutoLock lock(&m_pSink->m_csData);
        m_pSink->m_batchSizes.push_back(nSamples);
    }
    return CBaseInputPin::ReceiveMultiple(pSamples, nSamples, nSamplesProcessed);
}

STDMETHODIMP CTestInputPin::ReceiveCanBlock()
{
    return m_pSink->m_hrCanBlock;
}

STDMETHODIMP CTestInputPin::EndOfStream()
{
    {
        CAutoLock lock(&m_pSink->m_csData);
        m_pSink->m_events.push_back('E');
    }
    m_pSink->m_evEos.Set();
    m_pSink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP CTestInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CAutoLock lock(&m_pSink->m_csData);
    m_pSink->m_events.push_back('N');
    m_pSink->m_tSegStart = tStart;
    return CBaseInputPin::NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CTestInputPin::BeginFlush()
{
    {
        CAutoLock lock(&m_pSink->m_csData);
        m_pSink->m_events.push_back('B');
    }
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP CTestInputPin::EndFlush()
{
    {
        CAutoLock lock(&m_pSink->m_csData);
        m_pSink->m_events.push_back('F');
    }
    return CBaseInputPin::EndFlush();
}

CTestSink::CTestSink(HRESULT* phr) : CBaseFilter(NAME("Test sink"), NULL, &m_csFilter, CLSID_PlatformTestSink)
{
    m_pPin = new CTestInputPin(this, &m_csFilter, phr);
}

STDMETHODIMP CTestSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CTestSink::~CTestSink()
{
    delete m_pPin;
}

std::vector<ReceivedSample> CTestSink::Samples()
{
    CAutoLock lock(&m_csData);
    return m_samples;
}

std::vector<char> CTestSink::Events()
{
    CAutoLock lock(&m_csData);
    return m_events;
}

void CTestSink::Clear()
{
    // Both events are manual-reset, so an old signal would satisfy the next wait at once.
    // m_lTarget keeps its value.
    CAutoLock lock(&m_csData);
    m_samples.clear();
    m_events.clear();
    m_batchSizes.clear();
    m_evTarget.Reset();
    m_evEos.Reset();
}

}  // namespace testfilters
