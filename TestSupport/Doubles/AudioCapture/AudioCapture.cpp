// Audio capture double; see AudioCapture.h.
#include "TestSupport/Doubles/AudioCapture/AudioCapture.h"

#include <string.h>

// Captures 16-bit stereo PCM from a waveIn device and pushes it downstream as a live DirectShow
// source. The filter holds the device id and the mixer settings; its single pin owns the device, a
// ring of buffers and the worker thread. OnThreadCreate opens the device and queues the buffers,
// DoBufferProcessingLoop starts and stops it with the filter's run state, and __DeliverBuffer
// copies, scales and time-stamps each filled buffer. The mixer settings are shared between callers
// and the worker, so they are accessed under m_csMixer.
const GUID CLSID_AudioRecordDouble = {0xE30629D2, 0x27E5, 0x11CE, {0x87, 0x5D, 0x00, 0x60, 0x8C, 0xB7, 0x80, 0x66}};

namespace
{
const DWORD kRate = 44100;
const WORD kChannels = 2;
const WORD kBits = 16;
const DWORD kBlock = kChannels * kBits / 8;
// One block is 2 * 16 / 8 = 4 bytes, so a buffer is 4410 * 4 = 17640 bytes. The six buffers give
// the worker about 600 ms before the device runs out of room.
const DWORD kBufferBytes = kRate / 10 * kBlock;  // 100 ms
const int kBuffers = 6;
// How far the counted times may drift from the stream clock before they follow it again.
const REFERENCE_TIME kMaxLag = 3000000;
}

// ---- filter ----

CUnknown* WINAPI CAudioCaptureFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CAudioCaptureFilter* f = new (std::nothrow) CAudioCaptureFilter(pUnk, phr);
    if (f == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return f;
}

CAudioCaptureFilter::CAudioCaptureFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CSource(NAME("Audio Capture Double"), pUnk, CLSID_AudioRecordDouble), m_pPin(NULL), m_uWaveInId(WAVE_MAPPER),
      m_dMixLevel(1.0), m_bEnabled(TRUE)
{
    HRESULT hr = S_OK;
    // The base class constructor adds the pin to the filter, and CSource deletes it on
    // destruction, so m_pPin is not freed separately.
    m_pPin = new (std::nothrow) CAudioCapturePin(&hr, this);
    if (m_pPin == NULL)
        hr = E_OUTOFMEMORY;
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

STDMETHODIMP CAudioCaptureFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IPersistPropertyBag)
        return GetInterface(static_cast<IPersistPropertyBag*>(this), ppv);
    if (riid == IID_IAMAudioInputMixer)
        return GetInterface(static_cast<IAMAudioInputMixer*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// Nothing is delivered while paused, so a paused state is reported as VFW_S_CANT_CUE. With a plain
// S_OK the graph would expect a first sample that does not come until it runs.
STDMETHODIMP CAudioCaptureFilter::GetState(DWORD dwMSecs, FILTER_STATE* State)
{
    HRESULT hr = CSource::GetState(dwMSecs, State);
    if (SUCCEEDED(hr) && State != NULL && *State == State_Paused)
        return VFW_S_CANT_CUE;
    return hr;
}

STDMETHODIMP CAudioCaptureFilter::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog)
{
    if (pPropBag == NULL)
        return E_POINTER;
    VARIANT v;
    VariantInit(&v);
    // Presetting the type asks the property bag for a 32-bit integer. If the value is absent or of
    // another type, the device id stays as it was, initially WAVE_MAPPER, and loading still
    // succeeds. The id takes effect the next time OnThreadCreate opens the device.
    v.vt = VT_I4;
    if (SUCCEEDED(pPropBag->Read(L"WaveInId", &v, pErrorLog)) && (v.vt == VT_I4 || v.vt == VT_UI4))
        m_uWaveInId = static_cast<UINT>(v.lVal);
    VariantClear(&v);
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::put_Enable(BOOL fEnable)
{
    CAutoLock lock(&m_csMixer);
    m_bEnabled = fEnable;
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::get_Enable(BOOL* pfEnable)
{
    if (pfEnable == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csMixer);
    *pfEnable = m_bEnabled;
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::get_Mono(BOOL* pfMono)
{
    if (pfMono == NULL)
        return E_POINTER;
    *pfMono = FALSE;
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::get_Loudness(BOOL* pfLoudness)
{
    if (pfLoudness == NULL)
        return E_POINTER;
    *pfLoudness = FALSE;
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::put_MixLevel(double Level)
{
    if (Level < 0.0 || Level > 1.0)
        return E_INVALIDARG;
    CAutoLock lock(&m_csMixer);
    m_dMixLevel = Level;
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::get_MixLevel(double* pLevel)
{
    if (pLevel == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csMixer);
    *pLevel = m_dMixLevel;
    return S_OK;
}

STDMETHODIMP CAudioCaptureFilter::get_Pan(double* pPan)
{
    if (pPan == NULL)
        return E_POINTER;
    *pPan = 0.0;
    return S_OK;
}

double CAudioCaptureFilter::MixLevel()
{
    CAutoLock lock(&m_csMixer);
    return m_dMixLevel;
}

BOOL CAudioCaptureFilter::Enabled()
{
    CAutoLock lock(&m_csMixer);
    return m_bEnabled;
}

// ---- pin ----

CAudioCapturePin::CAudioCapturePin(HRESULT* phr, CAudioCaptureFilter* pFilter)
    : CSourceStream(NAME("Audio Capture Double Pin"), phr, pFilter, L"Capture"), m_pOwner(pFilter), m_hWaveIn(NULL),
      m_hDone(NULL), m_bStarted(false), m_nNext(0), m_llSamples(0), m_rtBase(0)
{
}

CAudioCapturePin::~CAudioCapturePin()
{
    __Close();
}

HRESULT CAudioCapturePin::GetMediaType(CMediaType* pmt)
{
    WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    if (wf == NULL)
        return E_OUTOFMEMORY;
    // Zeroing also leaves cbSize at 0, as plain PCM has no extra format bytes.
    ZeroMemory(wf, sizeof(WAVEFORMATEX));
    wf->wFormatTag = WAVE_FORMAT_PCM;
    wf->nChannels = kChannels;
    wf->nSamplesPerSec = kRate;
    wf->wBitsPerSample = kBits;
    wf->nBlockAlign = static_cast<WORD>(kBlock);
    wf->nAvgBytesPerSec = kRate * kBlock;
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_PCM);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(kBlock);
    return S_OK;
}

// Raises requests that are too small and keeps larger ones. An allocator that ends up below one
// full device buffer is rejected, because __DeliverBuffer would cut off the end of every full
// buffer.
HRESULT CAudioCapturePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (pProp->cBuffers < 4)
        pProp->cBuffers = 4;
    if (pProp->cbBuffer < static_cast<long>(kBufferBytes))
        pProp->cbBuffer = kBufferBytes;
    if (pProp->cbAlign < 1)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < static_cast<long>(kBufferBytes) ? E_FAIL : S_OK;
}

// Runs on the worker thread before the processing loop. Leftovers are closed first; on failure,
// whatever was already created stays in the members for __Close to free.
HRESULT CAudioCapturePin::OnThreadCreate()
{
    __Close();
    m_hDone = CreateEventW(NULL, FALSE, FALSE, NULL);
    if (m_hDone == NULL)
        return HRESULT_FROM_WIN32(GetLastError());
    WAVEFORMATEX wf = {WAVE_FORMAT_PCM, kChannels, kRate, kRate * kBlock, static_cast<WORD>(kBlock), kBits, 0};
    MMRESULT r = waveInOpen(&m_hWaveIn, m_pOwner->WaveInId(), &wf, reinterpret_cast<DWORD_PTR>(m_hDone), 0,
                            CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
        // Cleared so that __Close does not reset or close a handle that was never opened.
        m_hWaveIn = NULL;
        return E_FAIL;
    }
    m_headers.assign(kBuffers, WAVEHDR());
    // Both vectors get their final size before any header is queued. The device keeps pointers
    // into them, so they must not be resized until __Close has taken the buffers back.
    m_buffers.assign(kBuffers, std::vector<BYTE>(kBufferBytes));
    for (int i = 0; i < kBuffers; ++i) {
        ZeroMemory(&m_headers[i], sizeof(WAVEHDR));
        m_headers[i].lpData = reinterpret_cast<LPSTR>(m_buffers[i].data());
        m_headers[i].dwBufferLength = kBufferBytes;
        waveInPrepareHeader(m_hWaveIn, &m_headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(m_hWaveIn, &m_headers[i], sizeof(WAVEHDR));
    }
    m_bStarted = false;
    m_nNext = 0;
    return S_OK;
}

void CAudioCapturePin::__Close()
{
    if (m_hWaveIn != NULL) {
        // The reset hands all queued buffers back. Without it, unpreparing the headers and closing
        // the device would fail, and the memory cleared below could still be in use.
        waveInReset(m_hWaveIn);
        for (WAVEHDR& h : m_headers)
            waveInUnprepareHeader(m_hWaveIn, &h, sizeof(WAVEHDR));
        waveInClose(m_hWaveIn);
        m_hWaveIn = NULL;
    }
    m_headers.clear();
    m_buffers.clear();
    if (m_hDone != NULL) {
        CloseHandle(m_hDone);
        m_hDone = NULL;
    }
}

HRESULT CAudioCapturePin::OnThreadDestroy()
{
    __Close();
    return S_OK;
}

HRESULT CAudioCapturePin::__DeliverBuffer(WAVEHDR* hdr)
{
    IMediaSample* pSample = NULL;
    HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
    if (FAILED(hr) || pSample == NULL)
        return S_OK;  // stopping or flushing: the data is dropped
    BYTE* dst = NULL;
    pSample->GetPointer(&dst);
    DWORD bytes = hdr->dwBytesRecorded;
    if (bytes > static_cast<DWORD>(pSample->GetSize()))
        bytes = pSample->GetSize();
    // Only whole stereo blocks are passed on, so the sample count below is exact and the channels
    // stay aligned.
    bytes -= bytes % kBlock;
    memcpy(dst, hdr->lpData, bytes);
    // A disabled input delivers silence of the same length rather than no samples, so the time
    // stamps go on advancing.
    const double level = m_pOwner->Enabled() ? m_pOwner->MixLevel() : 0.0;
    if (level < 1.0) {
        short* s = reinterpret_cast<short*>(dst);
        for (DWORD i = 0; i < bytes / 2; ++i)
            s[i] = static_cast<short>(s[i] * level);
    }
    pSample->SetActualDataLength(bytes);
    const LONGLONG samples = bytes / kBlock;
    // A buffer ends at the stream time it comes in. The device takes a while to deliver its first
    // one (and may fall behind later): the times follow the stream clock, not the count of
    // samples since the start alone, so that they match the video's.
    const REFERENCE_TIME duration = samples * 10000000 / kRate;
    CRefTime now;
    if (SUCCEEDED(m_pOwner->StreamTime(now))) {
        const REFERENCE_TIME arrived = static_cast<REFERENCE_TIME>(now) - duration;
        const REFERENCE_TIME counted = m_rtBase + m_llSamples * 10000000 / kRate;
        if (m_llSamples == 0 || arrived - counted > kMaxLag || counted - arrived > kMaxLag) {
            m_rtBase = (arrived > 0 ? arrived : 0) - m_llSamples * 10000000 / kRate;
        }
    }
    REFERENCE_TIME start = m_rtBase + m_llSamples * 10000000 / kRate;
    REFERENCE_TIME stop = start + duration;
    pSample->SetTime(&start, &stop);
    LONGLONG m0 = m_llSamples, m1 = m_llSamples + samples;
    pSample->SetMediaTime(&m0, &m1);
    pSample->SetSyncPoint(TRUE);
    pSample->SetDiscontinuity(m_llSamples == 0);
    m_llSamples += samples;
    hr = Deliver(pSample);
    pSample->Release();
    return hr;
}

HRESULT CAudioCapturePin::DoBufferProcessingLoop()
{
    Command com;
    bool running = false;
    do {
        while (!CheckRequest(&com)) {
            if (m_hWaveIn == NULL) {
                // Waiting on the request handle instead of sleeping lets a thread command end the
                // wait at once.
                WaitForSingleObject(GetRequestHandle(), 50);
                continue;
            }
            const bool nowRunning = m_pOwner->IsRunning();
            if (nowRunning != running) {
                running = nowRunning;
                if (running) {
                    // Times continue from the stream time at which capturing resumes.
                    CRefTime now;
                    m_rtBase = SUCCEEDED(m_pOwner->StreamTime(now)) ? static_cast<REFERENCE_TIME>(now) : 0;
                    if (m_rtBase < 0)
                        m_rtBase = 0;
                    // A zero count makes the next delivered buffer set the time base afresh and
                    // carry the discontinuity flag.
                    m_llSamples = 0;
                    waveInStart(m_hWaveIn);
                    m_bStarted = true;
                } else {
                    waveInStop(m_hWaveIn);
                }
            }
            if (!running) {
                WaitForSingleObject(GetRequestHandle(), 20);
                continue;
            }
            WAVEHDR& hdr = m_headers[m_nNext];
            // The header's flag decides, not the event: the event resets itself after one wait,
            // and one signal may stand for several finished buffers. The timeout makes the loop
            // look again at the run state.
            if ((hdr.dwFlags & WHDR_DONE) == 0) {
                HANDLE handles[2] = {m_hDone, GetRequestHandle()};
                WaitForMultipleObjects(2, handles, FALSE, 50);
                continue;
            }
            HRESULT hr = hdr.dwBytesRecorded > 0 ? __DeliverBuffer(&hdr) : S_OK;
            // Only the done flag is cleared; the prepared flag has to survive for the buffer to be
            // queued again. This happens even if delivery failed, so the ring stays complete.
            hdr.dwFlags &= ~WHDR_DONE;
            hdr.dwBytesRecorded = 0;
            waveInAddBuffer(m_hWaveIn, &hdr, sizeof(WAVEHDR));
            // Buffers come back in the order they were queued, so the index simply goes round,
            // from 5 to 0.
            m_nNext = (m_nNext + 1) % m_headers.size();
            if (hr != S_OK)
                break;
        }
        if (!CheckRequest(&com)) {
            // Downstream refused: wait for the next command.
            com = GetRequest();
        }
        // CheckRequest only peeks, so a command stays pending until Reply. Stop is left unanswered
        // here for the base class's thread procedure, which reads it again and replies.
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP)
            Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_STOP);
    if (m_hWaveIn != NULL)
        waveInStop(m_hWaveIn);
    return S_FALSE;
}
