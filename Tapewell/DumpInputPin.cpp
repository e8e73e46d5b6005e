/*
 * Receives upstream samples and passes copies into the inner graph through the dummy source's
 * output pin, on the caller's thread. SetMediaType hands the type on to that pin. Receive lets the
 * regulator accept a sample and set its times, then TransferSample copies it into private buffers,
 * in several parts if audio is too long, and delivers them. Flushes, segments and stream ends are
 * forwarded only while the owner's state is TPWD_RUNNING. The receive lock keeps samples, end of
 * stream and the release of the private allocator apart.
 */
#include "Tapewell/DumpInputPin.h"

#include <evcode.h>
#include <mmreg.h>
#include <string.h>

#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/ITapewell.h"
#include "Tapewell/Tapewell.h"
#include "Tapewell/TapewellLog.h"

namespace {

const long PRIVATE_BUFFER_COUNT = 30;
// Together these limit how long Receive holds a video sample back for audio: 10 rounds of 5 ms,
// nominally 50 ms.
const int DELAY_ROUNDS = 10;
const DWORD DELAY_STEP_MS = 5;

// A NULL type answers FALSE, so the callers refuse it with the same error as a wrong major type.
BOOL __IsMajor(const CMediaType* pmt, const GUID& major)
{
    return pmt != NULL && IsEqualGUID(*pmt->Type(), major);
}

}  // namespace

// The block size starts at 1 because TransferSample divides by it. Without a dummy source the pin
// has nothing to forward to, and the stream calls reach only the base class.
DumpInputPin::DumpInputPin(CTapewell* pOwner, CCritSec* pFilterLock, CCritSec* pReceiveLock, HRESULT* phr, int nIndex)
    : CBaseInputPin(L"DumpInputPin", pOwner, pFilterLock, phr, nIndex == 0 ? L"Video" : L"Audio"),
      m_pOwnerFilter(pOwner),
      m_pReceiveLock(pReceiveLock),
      m_nIndex(nIndex),
      m_pDummySource(NULL),
      m_pMemAllocator(NULL),
      m_llFrameTime(REG_DEFAULT_FRAME_TIME),
      m_nBlockAlign(1),
      m_llBytesPerSecond(0),
      m_bAtEndOfStream(FALSE),
      m_bCompleteSent(FALSE)
{
}

DumpInputPin::~DumpInputPin()
{
    // This takes the receive lock passed to the constructor, so that lock must outlive the pin.
    ReleaseBuffer();
}

// NULL while no dummy source is set, so a caller has to test the result before using it.
DummySrcOutputPin* DumpInputPin::__DummyPin()
{
    return m_pDummySource ? m_pDummySource->OutputPin() : NULL;
}

HRESULT DumpInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!__IsMajor(pmt, m_nIndex == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio))
        return E_INVALIDARG;
    return m_pOwnerFilter->CheckInnerMediaType(pmt, m_nIndex);
}

HRESULT DumpInputPin::SetMediaType(const CMediaType* pmt)
{
    if (!__IsMajor(pmt, m_nIndex == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio))
        return E_INVALIDARG;

    // Changes go into a copy, because the caller's type is const and describes the real upstream
    // connection. The dummy pin gets the completed copy while the base class stores the original,
    // so their frame durations can differ.
    CMediaType mt(*pmt);
    if (m_nIndex == 0) {
        // Reset first, so that a type without a usable video header does not keep the duration of
        // the type before it.
        m_llFrameTime = REG_DEFAULT_FRAME_TIME;
        if (IsEqualGUID(*mt.FormatType(), FORMAT_VideoInfo) && mt.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
            VIDEOINFOHEADER* pVih = reinterpret_cast<VIDEOINFOHEADER*>(mt.Format());
            // A type without a frame duration gets the default one: the regulation and the
            // multiplexers need it.
            if (pVih->AvgTimePerFrame <= 0)
                pVih->AvgTimePerFrame = REG_DEFAULT_FRAME_TIME;
            m_llFrameTime = pVih->AvgTimePerFrame;
        }
    } else {
        m_nBlockAlign = 1;
        m_llBytesPerSecond = 0;
        // A format block without the trailing cbSize field, 16 bytes long, is accepted as well;
        // the fields read below lie before it.
        if (IsEqualGUID(*mt.FormatType(), FORMAT_WaveFormatEx)
            && mt.FormatLength() >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
            const WAVEFORMATEX* pwfx = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
            m_nBlockAlign = pwfx->nBlockAlign ? pwfx->nBlockAlign : 1;
            m_llBytesPerSecond = pwfx->nAvgBytesPerSec;
        }
    }
    DummySrcOutputPin* pDummy = __DummyPin();
    if (pDummy != NULL)
        pDummy->SetDummyMediaType(&mt);
    return CBaseInputPin::SetMediaType(pmt);
}

LONGLONG DumpInputPin::FrameTime()
{
    return m_llFrameTime > 0 ? m_llFrameTime : REG_DEFAULT_FRAME_TIME;
}

// Reports the buffer size of the upstream allocator, not of the private one in m_pMemAllocator.
// The result 0 leaves the dummy pin's own size calculation unchanged.
long DumpInputPin::UpstreamBufferSize()
{
    CAutoLock lock(m_pLock);
    if (m_pAllocator == NULL)
        return 0;
    ALLOCATOR_PROPERTIES props = {};
    if (FAILED(m_pAllocator->GetProperties(&props)))
        return 0;
    return props.cbBuffer > 0 ? props.cbBuffer : 0;
}

HRESULT DumpInputPin::Active()
{
    // Cleared before the base class activates the pin, so each activation can report its own end
    // of stream.
    m_bAtEndOfStream = FALSE;
    m_bCompleteSent = FALSE;
    return CBaseInputPin::Active();
}

HRESULT DumpInputPin::Run(REFERENCE_TIME tStart)
{
    HRESULT hr = CBaseInputPin::Run(tStart);
    __CompleteIfDue();
    return hr;
}

// A pin that ends a stream reports it to the graph once the filter runs.
void DumpInputPin::__CompleteIfDue()
{
    // The sent flag limits this to one EC_COMPLETE per stream; Active and EndFlush clear it. In
    // any other filter state nothing is sent and the end stays noted in m_bAtEndOfStream.
    if (m_bAtEndOfStream && !m_bCompleteSent && m_pOwnerFilter->m_State == State_Running) {
        m_bCompleteSent = TRUE;
        m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter)));
    }
}

STDMETHODIMP DumpInputPin::ReceiveCanBlock()
{
    // S_OK means that Receive may block: it waits for a lock, can sleep, and delivers downstream
    // on the calling thread.
    return S_OK;
}

STDMETHODIMP DumpInputPin::EndOfStream()
{
    TapewellLog(L"%d EndOfStream called", m_nIndex);
    {
        // Under this lock the end of stream cannot overtake a sample that Receive is still
        // delivering.
        CAutoLock lock(m_pReceiveLock);
        DummySrcOutputPin* pDummy = __DummyPin();
        if (m_pOwnerFilter->State() == TPWD_RUNNING && pDummy != NULL)
            pDummy->DeliverEndOfStream();
        // An end that arrives while the pin is stopped or flushing is not noted and leads to no
        // completion event.
        if (CheckStreaming() == S_OK) {
            m_bAtEndOfStream = TRUE;
            __CompleteIfDue();
        }
    }
    return CBaseInputPin::EndOfStream();
}

STDMETHODIMP DumpInputPin::BeginFlush()
{
    TapewellLog(L"%d BeginFlush called", m_nIndex);
    // The receive lock is deliberately not taken: a Receive call may hold it while blocked
    // downstream, and the flush is what sets it free.
    DummySrcOutputPin* pDummy = __DummyPin();
    if (m_pOwnerFilter->State() == TPWD_RUNNING && pDummy != NULL)
        pDummy->DeliverBeginFlush();
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP DumpInputPin::EndFlush()
{
    TapewellLog(L"%d EndFlush called", m_nIndex);
    DummySrcOutputPin* pDummy = __DummyPin();
    if (m_pOwnerFilter->State() == TPWD_RUNNING && pDummy != NULL)
        pDummy->DeliverEndFlush();
    // After a flush the stream can begin again, so its next end has to be noted and reported anew.
    m_bAtEndOfStream = FALSE;
    m_bCompleteSent = FALSE;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP DumpInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    TapewellLog(L"%d NewSegment called", m_nIndex);
    DummySrcOutputPin* pDummy = __DummyPin();
    if (m_pOwnerFilter->State() == TPWD_RUNNING && pDummy != NULL)
        pDummy->DeliverNewSegment(tStart, tStop, dRate);
    return CBaseInputPin::NewSegment(tStart, tStop, dRate);
}

// Creates the private buffers with the size and alignment agreed between the dummy pin and its
// downstream pin; only the count is replaced. It fails while that connection has no allocator.
HRESULT DumpInputPin::CreateAllocator()
{
    DummySrcOutputPin* pDummy = __DummyPin();
    if (pDummy == NULL)
        return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES props = {};
    HRESULT hr = pDummy->GetNegotiatedProperties(&props);
    if (FAILED(hr))
        return hr;
    IMemAllocator* pAllocator = NULL;
    hr = CreateMemoryAllocator(&pAllocator);
    if (FAILED(hr))
        return hr;
    props.cBuffers = PRIVATE_BUFFER_COUNT;
    ALLOCATOR_PROPERTIES actual = {};
    hr = pAllocator->SetProperties(&props, &actual);
    // GetBuffer fails on an allocator that is not committed, so this has to happen before the
    // first delivery.
    if (SUCCEEDED(hr))
        hr = pAllocator->Commit();
    if (FAILED(hr)) {
        pAllocator->Release();
        return hr;
    }
    // The member takes over the reference from CreateMemoryAllocator. On the failure paths above
    // it stays NULL, so Receive tries again with the next sample.
    m_pMemAllocator = pAllocator;
    return S_OK;
}

void DumpInputPin::ReleaseBuffer()
{
    // Waits until a sample in progress is through, as Receive uses the allocator under the same
    // lock.
    CAutoLock lock(m_pReceiveLock);
    if (m_pMemAllocator == NULL)
        return;
    m_pMemAllocator->Decommit();
    // A remaining count above 0 means that somebody else still holds the allocator.
    const ULONG cRef = m_pMemAllocator->Release();
    TapewellLog(L"%d ReleaseBuffer, after Decommit and Release : lReferenceCount =%d", m_nIndex, static_cast<int>(cRef));
    m_pMemAllocator = NULL;
}

HRESULT DumpInputPin::GetDeliveryBuffer(IMediaSample** ppSample)
{
    if (m_pMemAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;
    // With AM_GBF_NOWAIT the call fails at once when all buffers are in use, instead of stalling
    // the upstream thread while the receive lock is held.
    return m_pMemAllocator->GetBuffer(ppSample, NULL, NULL, AM_GBF_NOWAIT);
}

// Apart from a NULL sample, every outcome answers S_OK, including skipped samples and failed
// transfers. Trouble in the inner graph therefore does not stop the upstream stream.
STDMETHODIMP DumpInputPin::Receive(IMediaSample* pSample)
{
    if (pSample == NULL)
        return E_POINTER;
    CAutoLock lock(m_pReceiveLock);

    if (m_pOwnerFilter->State() != TPWD_RUNNING)
        return S_OK;
    // The base pin checks the streaming state and a type change carried by the sample.
    if (CBaseInputPin::Receive(pSample) != S_OK)
        return S_OK;

    RegSample s = {};
    HRESULT hrTime = pSample->GetTime(&s.tStart, &s.tStop);
    s.bHasTime = SUCCEEDED(hrTime);
    // This code counts as success, so the sample has a start but no end. Video gets one frame
    // (start 1000000 with 333333 ends at 1333333), audio the shortest span of 1 unit.
    if (hrTime == VFW_S_NO_STOP_TIME)
        s.tStop = s.tStart + (m_nIndex == 0 ? FrameTime() : 1);
    s.bHasMediaTime = SUCCEEDED(pSample->GetMediaTime(&s.mStart, &s.mStop));

    // Read anew for each sample, so changed settings apply from the next one. Audio samples use
    // the video pin's frame time too.
    RegContext c = {};
    c.dwPolicy = m_pOwnerFilter->Policy();
    c.dwRecFlags = m_pOwnerFilter->RecFlags();
    c.nVideoType = m_pOwnerFilter->ProfileVideoType();
    c.llInterval = m_pOwnerFilter->Interval();
    c.llFrameTime = m_pOwnerFilter->m_pVideoPin->FrameTime();

    CSampleRegulator& reg = m_pOwnerFilter->Regulator();
    RegOutput out = {};
    // The decision comes in two steps so that the wait for audio can lie between them. Only
    // REG_CONTINUE leads on to Finish; any other action is already final.
    RegAction action = reg.Begin(m_nIndex, s, c, &out);
    if (action == REG_CONTINUE) {
        // Video may wait a little for audio, so that the writer interleaves them.
        if (m_nIndex == 0 && m_pOwnerFilter->DelaySendingVideo() && c.nVideoType == RP_VIDEO_WMV) {
            REFERENCE_TIME tNextAudioEnd = 0;
            // Ends as soon as the audio has caught up, or after the last round; the video sample
            // then goes on even if it is still ahead.
            for (int i = 0; i < DELAY_ROUNDS && reg.IsVideoAheadOfAudio(s.tStart, &tNextAudioEnd); i++) {
                TapewellLog(L"%d Receive, tStartTime(%I64d) > rtNextAudioEnd(%I64d), diff(%I64d)", m_nIndex, s.tStart,
                            tNextAudioEnd, s.tStart - tNextAudioEnd);
                Sleep(DELAY_STEP_MS);
            }
            // The recording may have ended during the sleeps, so the state is checked again before
            // the regulator finishes.
            if (m_pOwnerFilter->State() != TPWD_RUNNING)
                return S_OK;
        }
        action = reg.Finish(m_nIndex, s, c, &out);
    }
    if (action != REG_TRANSFER) {
        if (out.pszReason != NULL)
            TapewellLog(L"%d Receive, skip the frame(%I64d): %s", m_nIndex, s.tStart, out.pszReason);
        return S_OK;
    }

    if (!m_pOwnerFilter->HasRoomFor(pSample->GetActualDataLength()))
        return S_OK;
    // The allocator is made only when the first accepted sample needs it, since the dummy pin must
    // have negotiated its buffers by then.
    if (m_pMemAllocator == NULL && FAILED(CreateAllocator())) {
        TapewellLog(L"%d Receive, cannot create the allocator", m_nIndex);
        return S_OK;
    }
    TransferSample(pSample, out.tStart, out.tStop, out.bHasMediaTime, out.mStart, out.mStop);
    return S_OK;
}

// Copies one part into a private buffer and delivers it. pHandedOver is set once Deliver has been
// called, even if that fails, which separates a downstream failure from having found no buffer. It
// is never set to FALSE here, so the caller must do that.
HRESULT DumpInputPin::__DeliverOne(IMediaSample* pSample, const BYTE* pData, long cbData, REFERENCE_TIME tStart,
                                   REFERENCE_TIME tStop, BOOL bMediaTime, LONGLONG mStart, LONGLONG mStop,
                                   BOOL bFirstPart, BOOL* pHandedOver)
{
    IMediaSample* pBuffer = NULL;
    HRESULT hr = GetDeliveryBuffer(&pBuffer);
    if (FAILED(hr) || pBuffer == NULL) {
        TapewellLog(L"%d GetBuffer from m_pMemAllocator return 0x%x", m_nIndex, hr);
        return FAILED(hr) ? hr : E_FAIL;
    }
    BYTE* pDest = NULL;
    pBuffer->GetPointer(&pDest);
    const long cbSize = pBuffer->GetSize();
    const long cbCopy = cbData < cbSize ? cbData : cbSize;
    if (pDest != NULL) {
        if (cbCopy > 0)
            memcpy(pDest, pData, cbCopy);
        // Buffers are reused, so the rest is zeroed to keep bytes of an earlier sample out of it.
        // The actual length still covers only the copied data.
        if (cbSize > cbCopy)
            memset(pDest + cbCopy, 0, cbSize - cbCopy);
    }
    pBuffer->SetActualDataLength(cbCopy);
    // Only the first part can carry the break; the following parts continue it without a gap.
    pBuffer->SetDiscontinuity(bFirstPart && pSample->IsDiscontinuity() == S_OK);
    pBuffer->SetPreroll(pSample->IsPreroll() == S_OK);
    pBuffer->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    if (bFirstPart) {
        AM_MEDIA_TYPE* pmt = NULL;
        // S_OK comes only with a type attached to the sample. The returned type is a copy and has
        // to be deleted here.
        if (pSample->GetMediaType(&pmt) == S_OK && pmt != NULL) {
            pBuffer->SetMediaType(pmt);
            DeleteMediaType(pmt);
        }
    }
    pBuffer->SetTime(&tStart, &tStop);
    // The media time is cleared explicitly when there is none, as a reused buffer could still
    // carry the one from its last use.
    if (bMediaTime)
        pBuffer->SetMediaTime(&mStart, &mStop);
    else
        pBuffer->SetMediaTime(NULL, NULL);

    DummySrcOutputPin* pDummy = __DummyPin();
    hr = E_UNEXPECTED;
    if (pDummy) {
        hr = pDummy->Deliver(pBuffer);
        *pHandedOver = TRUE;
    }
    TapewellLog(L"%d Deliver : StartPTS = %I64d, EndPTS = %I64d, StartMTS = %I64d, EndMTS = %I64d, hr = 0x%x", m_nIndex,
                tStart, tStop, bMediaTime ? mStart : 0, bMediaTime ? mStop : 0, hr);
    // Gives up only this method's reference; a downstream filter that keeps the sample holds its
    // own.
    pBuffer->Release();
    return hr;
}

HRESULT DumpInputPin::TransferSample(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                     BOOL bMediaTime, LONGLONG mStart, LONGLONG mStop)
{
    // The sample's own times serve only for the log; delivery uses the regulated ones passed in.
    REFERENCE_TIME tOwnStart = 0, tOwnStop = 0;
    LONGLONG mOwnStart = 0, mOwnStop = 0;
    pSample->GetTime(&tOwnStart, &tOwnStop);
    pSample->GetMediaTime(&mOwnStart, &mOwnStop);
    TapewellLog(L"%d TransferSample : StartPTS = %I64d, EndPTS = %I64d, StartMTS = %I64d, EndMTS = %I64d", m_nIndex,
                tOwnStart, tOwnStop, mOwnStart, mOwnStop);

    BYTE* pData = NULL;
    pSample->GetPointer(&pData);
    long cbData = pSample->GetActualDataLength();
    // A sample without readable data is still delivered, as an empty one with its times.
    if (pData == NULL || cbData < 0)
        cbData = 0;

    // The private buffers all have the same size.
    ALLOCATOR_PROPERTIES props = {};
    m_pMemAllocator->GetProperties(&props);
    const long cbBuffer = props.cbBuffer;

    HRESULT hr = S_OK;
    BOOL bHandedOver = FALSE;
    // An unusable buffer size also goes this way, because the splitting loop below would never
    // advance with a part size of 0.
    if (cbData <= cbBuffer || cbBuffer <= 0) {
        if (cbData > cbBuffer && m_nIndex == 0) {
            // A frame cut short would be a broken picture: drop it instead.
            TapewellLog(L"%d TransferSample : frame of %d bytes larger than the buffer (%d), dropped", m_nIndex,
                        static_cast<int>(cbData), static_cast<int>(cbBuffer));
            hr = E_OUTOFMEMORY;
        } else {
            hr = __DeliverOne(pSample, pData, cbData, tStart, tStop, bMediaTime, mStart, mStop, TRUE, &bHandedOver);
        }
    } else if (m_nIndex == 0) {
        TapewellLog(L"%d TransferSample : frame of %d bytes larger than the buffer (%d), dropped", m_nIndex,
                    static_cast<int>(cbData), static_cast<int>(cbBuffer));
        hr = E_OUTOFMEMORY;
    } else {
        // Audio longer than one buffer goes on in whole blocks, with times shared out.
        long cbChunk = cbBuffer - cbBuffer % m_nBlockAlign;
        // Whole blocks only: a buffer of 1001 bytes with 4-byte blocks gives parts of 1000. A
        // buffer smaller than one block gives 0, and the full buffer size is used instead.
        if (cbChunk <= 0)
            cbChunk = cbBuffer;
        const REFERENCE_TIME tSpan = tStop - tStart;
        const LONGLONG mSpan = mStop - mStart;
        // With 400000 bytes and parts of 176400 this delivers 176400, 176400 and 47200 bytes. A
        // span of 10000000 is then cut at 4410000 and 8820000. The first failure ends the loop and
        // drops the remaining parts.
        for (long cbDone = 0; cbDone < cbData && SUCCEEDED(hr);) {
            const long cbPart = (cbData - cbDone) < cbChunk ? (cbData - cbDone) : cbChunk;
            // Both ends are computed from the total, not added up, so a part starts exactly where
            // the one before ended and the last ends at tStop without rounding drift.
            const REFERENCE_TIME t0 = tStart + tSpan * cbDone / cbData;
            const REFERENCE_TIME t1 = tStart + tSpan * (cbDone + cbPart) / cbData;
            const LONGLONG m0 = mStart + mSpan * cbDone / cbData;
            const LONGLONG m1 = mStart + mSpan * (cbDone + cbPart) / cbData;
            hr = __DeliverOne(pSample, pData + cbDone, cbPart, t0, t1, bMediaTime, m0, m1, cbDone == 0, &bHandedOver);
            cbDone += cbPart;
        }
    }

    // Reached on every path, so the owner also hears of dropped frames: those come with an error
    // and bHandedOver still FALSE.
    m_pOwnerFilter->OnTransferred(m_nIndex, hr, bHandedOver);
    TapewellLog(L"%d TransferSample end", m_nIndex);
    return hr;
}
