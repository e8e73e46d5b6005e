/*
 * Implements a source filter with one output pin that offers exactly one media type and makes no
 * samples itself; others push samples through the pin. The pin starts with a default type, which
 * SetDummyMediaType can replace before connection. GetMediaType and CheckMediaType then hold the
 * downstream pin to that type, and DecideBufferSize derives the buffers from it. The current type
 * is shared between threads and is read and replaced under the filter's state lock.
 */
#include "Tapewell/DummySource.h"

#include <ks.h>
#include <ksmedia.h>
#include <mmreg.h>

#include "Tapewell/TapewellLog.h"

namespace {

// Asked for whatever the type is, so memory grows with the frame: the default video type takes 30
// x 230400 = 6912000 bytes.
const long DUMMY_BUFFER_COUNT = 30;

// The derived fields must agree with the basic ones: 2 channels x 16 bits / 8 is a block of 4
// bytes, and 44100 blocks make 176400 bytes a second. The sample size is one block.
void __DefaultAudioType(CMediaType& mt)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 44100;
    wfx.nAvgBytesPerSec = 176400;
    wfx.nBlockAlign = 4;
    wfx.wBitsPerSample = 16;
    wfx.cbSize = 0;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    mt.SetSampleSize(4);
    mt.SetTemporalCompression(FALSE);
    mt.SetFormat(reinterpret_cast<BYTE*>(&wfx), sizeof(wfx));
}

// An RGB24 frame of 320 x 240 takes 320 x 240 x 3 = 230400 bytes; a row has 960 bytes, a multiple
// of 4, so no padding is added. The duration 333333 is in units of 100 ns, about 30 frames a
// second.
void __DefaultVideoType(CMediaType& mt)
{
    VIDEOINFOHEADER vih = {};
    vih.dwBitRate = 6912000;
    vih.AvgTimePerFrame = 333333;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 320;
    vih.bmiHeader.biHeight = 240;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = 230400;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetSampleSize(230400);
    mt.SetTemporalCompression(FALSE);
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
}

}  // namespace

// ---- DummySrcOutputPin ----

DummySrcOutputPin::DummySrcOutputPin(HRESULT* phr, CSource* pFilter, int nIndex)
    : CSourceStream(L"DummySrcOutputPin", phr, pFilter, nIndex == 0 ? L"Video" : L"Audio"),
      m_nIndex(nIndex),
      m_pFeeder(NULL)
{
    // The pin has a valid type from the start; without one, offering, checking and buffer sizing
    // all fail. Any index other than 0 means audio.
    if (nIndex == 0)
        __DefaultVideoType(m_mtCurrent);
    else
        __DefaultAudioType(m_mtCurrent);
}

DummySrcOutputPin::~DummySrcOutputPin()
{
}

STDMETHODIMP DummySrcOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IKsPropertySet))
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

// Only the stored type changes here. A connection that already exists is not renegotiated, so the
// new type counts from the next negotiation.
HRESULT DummySrcOutputPin::SetDummyMediaType(const AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    m_mtCurrent.InitMediaType();
    return m_mtCurrent.Set(*pmt);
}

HRESULT DummySrcOutputPin::GetCurrentMediaType(CMediaType* pmt)
{
    if (pmt == NULL)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    if (!m_mtCurrent.IsValid())
        return E_FAIL;
    return pmt->Set(m_mtCurrent);
}

// The input pin calls this to give its private buffers the same size and alignment as those agreed
// on here.
HRESULT DummySrcOutputPin::GetNegotiatedProperties(ALLOCATOR_PROPERTIES* pProps)
{
    if (pProps == NULL)
        return E_POINTER;
    if (m_pAllocator == NULL)
        return E_FAIL;
    return m_pAllocator->GetProperties(pProps);
}

HRESULT DummySrcOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (iPosition < 0)
        return E_INVALIDARG;
    // This is a success code, so a caller enumerating types has to compare with S_OK and not just
    // test for failure.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_mtCurrent.IsValid())
        return E_FAIL;
    return pMediaType->Set(m_mtCurrent);
}

HRESULT DummySrcOutputPin::CheckMediaType(const CMediaType* pMediaType)
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (pMediaType == NULL || !m_mtCurrent.IsValid())
        return E_FAIL;
    // The comparison includes the format block, so a downstream pin cannot get even a slightly
    // different variant accepted.
    return *pMediaType == m_mtCurrent ? S_OK : E_FAIL;
}

// Not reached in normal streaming: the pin's DoBufferProcessingLoop returns at once instead of
// fetching and filling buffers.
HRESULT DummySrcOutputPin::FillBuffer(IMediaSample* pSample)
{
    (void)pSample;
    return E_NOTIMPL;
}

// Tries the size stated in the format first, then computes one, then raises the result to the
// upstream buffer size. A format type that is not handled gives -1, which stays apart from 0, a
// known format from which no size could be found.
long DummySrcOutputPin::__BufferSizeFor(const CMediaType& mt)
{
    long cb = 0;
    // The length is checked before the cast, since a shorter block would be read past its end.
    if (IsEqualGUID(*mt.FormatType(), FORMAT_VideoInfo) && mt.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
        const VIDEOINFOHEADER* pVih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
        cb = static_cast<long>(pVih->bmiHeader.biSizeImage);
        // An uncompressed frame whose header leaves the size out.
        if (cb <= 0 && (pVih->bmiHeader.biCompression == BI_RGB || pVih->bmiHeader.biCompression == BI_BITFIELDS))
            cb = static_cast<long>(DIBSIZE(pVih->bmiHeader));
        if (cb <= 0)
            cb = static_cast<long>(mt.GetSampleSize());
    } else if (IsEqualGUID(*mt.FormatType(), FORMAT_WaveFormatEx)
               && mt.FormatLength() >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
        const WAVEFORMATEX* pwfx = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
        // One second of sound, all channels (bits x rate / 8 alone would be one channel).
        cb = static_cast<long>(pwfx->nAvgBytesPerSec);
        // The larger of the stated and the computed rate wins, so a header with too low an average
        // does not lead to small buffers. For 44100 Hz and 4-byte blocks both are 176400.
        const long cbBlocks = static_cast<long>(pwfx->nBlockAlign) * static_cast<long>(pwfx->nSamplesPerSec);
        if (cbBlocks > cb)
            cb = cbBlocks;
        // Reached when neither rate is usable: 16 x 44100 / 8 = 88200 bytes for one channel,
        // doubled for stereo. A channel count of 0 is taken as 1.
        if (cb <= 0)
            cb = static_cast<long>(pwfx->wBitsPerSample) * static_cast<long>(pwfx->nSamplesPerSec) / 8
                * (pwfx->nChannels ? pwfx->nChannels : 1);
    } else {
        return -1;
    }
    // Never smaller than what arrives from upstream, so that no sample has to be cut.
    if (m_pFeeder != NULL) {
        const long cbUpstream = m_pFeeder->UpstreamBufferSize();
        if (cbUpstream > cb)
            cb = cbUpstream;
    }
    return cb;
}

HRESULT DummySrcOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    if (pAlloc == NULL || pRequest == NULL)
        return E_POINTER;
    // The type is copied so that the state lock is released before the feeder is asked for its
    // size; the input pin takes its own lock to answer.
    CMediaType mt;
    {
        CAutoLock lock(m_pFilter->pStateLock());
        if (!m_mtCurrent.IsValid())
            return E_FAIL;
        mt.Set(m_mtCurrent);
    }
    const long cb = __BufferSizeFor(mt);
    // The two failures stay distinct: an unhandled format type gives E_UNEXPECTED, a handled one
    // without a size gives E_FAIL.
    if (cb < 0)
        return E_UNEXPECTED;
    if (cb == 0)
        return E_FAIL;

    // Whatever the downstream pin asked for in pRequest is overwritten here.
    pRequest->cbAlign = 1;
    pRequest->cbPrefix = 0;
    pRequest->cBuffers = DUMMY_BUFFER_COUNT;
    pRequest->cbBuffer = cb;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    // SetProperties can succeed with values other than those requested. A larger buffer is only
    // logged; a smaller one refuses the connection, because samples would no longer fit.
    if (SUCCEEDED(hr) && actual.cbBuffer != pRequest->cbBuffer) {
        TapewellLog(L"[%d]DummySrcOutputPin::DecideBufferSize, pAlloc->SetProperties succeeded but "
                    L"ppropInputRequest->cbBuffer(%d) != apResult.cbBuffer(%d)",
                    m_nIndex, static_cast<int>(pRequest->cbBuffer), static_cast<int>(actual.cbBuffer));
        if (actual.cbBuffer < pRequest->cbBuffer)
            return E_UNEXPECTED;
    }
    return hr;
}

STDMETHODIMP DummySrcOutputPin::Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP DummySrcOutputPin::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData,
                                    DWORD cbPropData, DWORD* pcbReturned)
{
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    // The size is reported before the data pointer is looked at, so a caller can pass NULL data to
    // learn how much room the category needs.
    if (pcbReturned != NULL)
        *pcbReturned = sizeof(GUID);
    if (pPropData == NULL)
        return S_OK;
    if (cbPropData < sizeof(GUID))
        return E_UNEXPECTED;
    *static_cast<GUID*>(pPropData) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

STDMETHODIMP DummySrcOutputPin::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport)
{
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    // Only reading is announced, in line with Set, which refuses everything.
    if (pTypeSupport != NULL)
        *pTypeSupport = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// ---- CZVWMVDummySrc ----

CZVWMVDummySrc::CZVWMVDummySrc(HRESULT* phr, int nIndex)
    : CSource(L"ZVWMVDummySrc", NULL, CLSID_ZVWMVDummySrc, phr), m_pPin(NULL), m_bRunning(FALSE)
{
    // The pin reports into a local result, and phr is written only on failure, so an error already
    // stored there by the base class is not replaced by success.
    HRESULT hr = S_OK;
    m_pPin = new (std::nothrow) DummySrcOutputPin(&hr, this, nIndex);
    if (m_pPin == NULL)
        hr = E_OUTOFMEMORY;
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

CZVWMVDummySrc::~CZVWMVDummySrc()
{
    TapewellLog(L"ZVWMVDummySrc::Destructor");
    // The pin removes itself from the source.
    delete m_pPin;
    m_pPin = NULL;
}

STDMETHODIMP CZVWMVDummySrc::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IZVWMVDummySrc))
        return GetInterface(static_cast<IZVWMVDummySrc*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CZVWMVDummySrc::Stop()
{
    TapewellLog(L"ZVWMVDummySrc::Stop");
    CAutoLock lock(pStateLock());
    m_bRunning = FALSE;
    return CSource::Stop();
}

STDMETHODIMP CZVWMVDummySrc::Pause()
{
    TapewellLog(L"ZVWMVDummySrc::Pause");
    CAutoLock lock(pStateLock());
    // A paused source counts as running too: the flag is TRUE from Pause or Run until Stop.
    m_bRunning = TRUE;
    return CSource::Pause();
}

STDMETHODIMP CZVWMVDummySrc::Run(REFERENCE_TIME tStart)
{
    TapewellLog(L"ZVWMVDummySrc::Run");
    CAutoLock lock(pStateLock());
    m_bRunning = TRUE;
    return CSource::Run(tStart);
}
