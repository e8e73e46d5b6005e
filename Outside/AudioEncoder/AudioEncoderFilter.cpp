/*
 * Encodes 16-bit PCM as MPEG-1 Layer II, or swaps it to big-endian LPCM, inside a DirectShow
 * transform filter. SetConfig picks the coding before the input is connected, and the type methods
 * then accept and offer only what suits it. StartStreaming resets the sample count and opens the
 * Layer II encoder; Receive converts each input sample into m_out, and __DeliverFrames copies that
 * into output samples. Output times come from the first input time plus the count of sample frames
 * delivered. The configuration methods take m_csFilter, while Receive and the final flush take
 * m_csReceive.
 */
#include "Outside/AudioEncoder/AudioEncoderFilter.h"

#include <mmreg.h>
#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
// The index is the bit number of the code, so the order is fixed: code 1 << 10 gives
// kCodeRates[10], 192000.
const DWORD kCodeRates[30] = {32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000,
                              192000, 224000, 256000, 288000, 320000, 384000, 416000, 448000, 512000, 576000,
                              640000, 768000, 960000, 1152000, 1536000, 1920000, 2304000, 3072000, 3840000, 4608000};
const GUID kLpcm = MEDIASUBTYPE_DVD_LPCM_AUDIO;
const GUID kMpa = MEDIASUBTYPE_MPEG1AudioPayload;

bool LpcmRate(DWORD r) { return r == 48000 || r == 96000 || r == 44100 || r == 32000; }
}

DWORD AudioBitrateOfCode(LONGLONG code)
{
    // Zero, a negative code or a code with several bits set equals no single shifted bit and falls
    // through to 0, which SetConfig refuses for Layer II.
    for (int i = 0; i < 30; ++i)
        if (code == (1LL << i)) return kCodeRates[i];
    return 0;
}

CUnknown* CALLBACK CAudioEncoderFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CAudioEncoderFilter* p = new (std::nothrow) CAudioEncoderFilter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CAudioEncoderFilter::CAudioEncoderFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("Norvane Audio Encoder"), pUnk, CLSID_NorvaneAudioEncoder), m_dwBitrate(0), m_rtBase(0),
      m_bBaseSet(false), m_llSamplesOut(0)
{
    (void)phr;
    // m_config has to be filled before anything calls __IsLpcm, which reads its dwType.
    ResetConfig();
}

STDMETHODIMP CAudioEncoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IZVAudEnc) return GetInterface(static_cast<IZVAudEnc*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CAudioEncoderFilter::GetCapabilities(DWORD* pdwCaps)
{
    if (!pdwCaps) return E_POINTER;
    *pdwCaps = ZVAE_CAP_MPEG1_LAYER2 | ZVAE_CAP_LPCM;
    return S_OK;
}

STDMETHODIMP CAudioEncoderFilter::GetConfig(ZVAudEncConfig* pConfig)
{
    if (!pConfig) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *pConfig = m_config;
    return S_OK;
}

STDMETHODIMP CAudioEncoderFilter::GetOutputBitrate(DWORD* pdw)
{
    if (!pdw) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // LPCM has no set rate, so it is worked out from the connected input: 48000 Hz stereo gives
    // 48000 * 2 * 16 = 1536000. Without a connection the answer is 0.
    if (__IsLpcm()) {
        const WAVEFORMATEX* w = m_pInput && m_pInput->IsConnected() ? WaveFormat(&m_pInput->CurrentMediaType()) : NULL;
        *pdw = w ? w->nSamplesPerSec * w->nChannels * 16 : 0;
    } else {
        *pdw = m_dwBitrate;
    }
    return S_OK;
}

STDMETHODIMP CAudioEncoderFilter::ResetConfig()
{
    CAutoLock lock(&m_csFilter);
    ZeroMemory(&m_config, sizeof(m_config));
    m_config.dwType = ZVAE_TYPE_MPEG1;
    m_config.dwChannels = 2;
    m_config.dwLayer = 2;
    m_config.llBitrate = 1LL << 10;   // 192 kbit/s
    m_config.dwSamplesPerFrame = 1152;
    // Must agree with llBitrate above, because nothing here derives one from the other: bit 10
    // stands for 192000.
    m_dwBitrate = 192000;
    return S_OK;
}

STDMETHODIMP CAudioEncoderFilter::SetConfig(const ZVAudEncConfig* p)
{
    if (!p) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // The types CheckInputType accepts depend on the coding and bit rate, so a change after
    // connection could contradict the agreed type.
    if (m_pInput && m_pInput->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    switch (p->dwType) {
    case ZVAE_TYPE_MPEG1: {
        if (p->dwLayer != 0 && p->dwLayer != 2) return E_NOTIMPL;   // layer II only
        DWORD bps = AudioBitrateOfCode(p->llBitrate);
        // The table reaches far beyond Layer II's top rate. Bit 15 (384000) is the last one
        // accepted; bit 16 (416000) is refused although it has an entry.
        if (bps == 0 || bps > 384000) return E_INVALIDARG;
        m_dwBitrate = bps;
        break;
    }
    case ZVAE_TYPE_LPCM:
    case ZVAE_TYPE_BDLPCM:
        // The LPCM rate follows from the input format, and GetOutputBitrate computes it on
        // request.
        m_dwBitrate = 0;
        break;
    case ZVAE_TYPE_AC3:
    case ZVAE_TYPE_AAC:
    case ZVAE_TYPE_PSPAAC:
        return E_NOTIMPL;
    default:
        return E_INVALIDARG;
    }
    // Reached only after every check has passed, so a refused call leaves the earlier
    // configuration and bit rate in force.
    m_config = *p;
    return S_OK;
}

HRESULT CAudioEncoderFilter::CheckInputType(const CMediaType* mtIn)
{
    if (mtIn->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* w = WaveFormat(mtIn);
    // The block size must be exactly two bytes per channel, 4 for stereo, since Receive treats the
    // data as packed 16-bit values.
    if (!IsPcmFormat(w) || w->wBitsPerSample != 16 || w->nBlockAlign != 2 * w->nChannels) return VFW_E_TYPE_NOT_ACCEPTED;
    if (__IsLpcm()) return (LpcmRate(w->nSamplesPerSec) && w->nChannels >= 1 && w->nChannels <= 8) ? S_OK
                                                                                                 : VFW_E_TYPE_NOT_ACCEPTED;
    // Layer II: stereo input is coded at the set rate; mono at half of it (at least 56 kbit/s).
    DWORD bps = m_dwBitrate;
    // Applies only if the set rate is not supported for mono: 384000 would become 192000, and
    // 96000 would become 56000 because its half, 48000, is below the floor. GetMediaType and
    // StartStreaming repeat this calculation, and all three must stay alike or the announced rate
    // would differ from the coded one.
    if (w->nChannels == 1 && !CMpegAudioEncoder::IsSupported(w->nSamplesPerSec, 1, bps)) bps = bps / 2 < 56000 ? 56000 : bps / 2;
    return CMpegAudioEncoder::IsSupported(w->nSamplesPerSec, w->nChannels, bps) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers a single type, at position 0, built from the connected input. The input therefore has to
// be connected before the output.
HRESULT CAudioEncoderFilter::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    const WAVEFORMATEX* in = WaveFormat(&m_pInput->CurrentMediaType());
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    if (__IsLpcm()) {
        pmt->SetSubtype(&kLpcm);
        WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        if (!w) return E_OUTOFMEMORY;
        *w = *in;
        // Only the plain WAVEFORMATEX part was copied, so the tag and cbSize are reset to describe
        // a format with no extra bytes.
        w->wFormatTag = WAVE_FORMAT_PCM;
        w->cbSize = 0;
        pmt->SetSampleSize(w->nBlockAlign);
        return S_OK;
    }
    pmt->SetSubtype(&kMpa);
    MPEG1WAVEFORMAT* m = reinterpret_cast<MPEG1WAVEFORMAT*>(pmt->AllocFormatBuffer(sizeof(MPEG1WAVEFORMAT)));
    if (!m) return E_OUTOFMEMORY;
    ZeroMemory(m, sizeof(*m));
    DWORD bps = m_dwBitrate;
    if (in->nChannels == 1 && !CMpegAudioEncoder::IsSupported(in->nSamplesPerSec, 1, bps)) bps = bps / 2 < 56000 ? 56000 : bps / 2;
    m->wfx.wFormatTag = WAVE_FORMAT_MPEG;
    m->wfx.nChannels = in->nChannels;
    m->wfx.nSamplesPerSec = in->nSamplesPerSec;
    m->wfx.nAvgBytesPerSec = bps / 8;
    m->wfx.nBlockAlign = 1;
    // cbSize counts only the bytes that follow the WAVEFORMATEX part.
    m->wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    m->fwHeadLayer = ACM_MPEG_LAYER2;
    m->dwHeadBitrate = bps;
    m->fwHeadMode = in->nChannels == 1 ? ACM_MPEG_SINGLECHANNEL : ACM_MPEG_STEREO;
    m->wHeadEmphasis = 1;
    m->fwHeadFlags = ACM_MPEG_ID_MPEG1 | ACM_MPEG_ORIGINALHOME;
    // Coded samples vary in length, unlike LPCM, whose type states a fixed sample size of one
    // block.
    pmt->SetVariableSize();
    return S_OK;
}

// Compares the output's major type and subtype only; the contents of its format block are not
// examined.
HRESULT CAudioEncoderFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mtOut->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    return mtOut->subtype == (__IsLpcm() ? kLpcm : kMpa) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAudioEncoderFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    ALLOCATOR_PROPERTIES in = {};
    IMemAllocator* up = NULL;
    // GetAllocator hands over a reference, hence the Release. If there is no allocator, in stays
    // zero and the 65536-byte minimum applies.
    if (SUCCEEDED(m_pInput->GetAllocator(&up)) && up) {
        up->GetProperties(&in);
        up->Release();
    }
    // A coded sample is never larger than the PCM it came from (plus one frame of flush).
    long size = in.cbBuffer + 4096 > 65536 ? in.cbBuffer + 4096 : 65536;
    // These lines only raise the values, so larger requests already in pProp are kept. An input
    // buffer of 65536 bytes leads to at least 69632; one of 8192 leads to 65536.
    if (pProp->cBuffers < 8) pProp->cBuffers = 8;
    if (pProp->cbBuffer < size) pProp->cbBuffer = size;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may grant something other than what was asked, so the actual size is checked.
    return actual.cbBuffer < 4096 ? E_FAIL : S_OK;
}

HRESULT CAudioEncoderFilter::StartStreaming()
{
    const WAVEFORMATEX* w = WaveFormat(&m_pInput->CurrentMediaType());
    // Clearing this makes the first sample of the new run set the time base again.
    m_bBaseSet = false;
    m_llSamplesOut = 0;
    m_out.clear();
    if (__IsLpcm()) return S_OK;
    DWORD bps = m_dwBitrate;
    if (w->nChannels == 1 && !CMpegAudioEncoder::IsSupported(w->nSamplesPerSec, 1, bps)) bps = bps / 2 < 56000 ? 56000 : bps / 2;
    return m_mpa.Open(w->nSamplesPerSec, w->nChannels, bps) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Delivers LPCM in samples of whole sample frames (frameBytes = the block size), or the coded
// frames in one sample (frameBytes = how many MPEG frames the data holds).
HRESULT CAudioEncoderFilter::__DeliverFrames(const std::vector<uint8_t>& data, size_t frameBytes, bool lpcm)
{
    // The block size and sample rate of the input serve for the output too, since neither coding
    // changes the channel count or rate.
    const WAVEFORMATEX* w = WaveFormat(&m_pInput->CurrentMediaType());
    size_t done = 0;
    while (done < data.size()) {
        IMediaSample* pOut = NULL;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&pOut, NULL, NULL, 0);
        if (FAILED(hr)) return hr;
        BYTE* p = NULL;
        pOut->GetPointer(&p);
        size_t room = static_cast<size_t>(pOut->GetSize());
        size_t n = data.size() - done;
        // LPCM can be split between sample frames: with 10 bytes of room and a block of 4, 8 bytes
        // go out and the rest follows in the next buffer. Coded data that does not fit gives 0 and
        // ends in E_FAIL below.
        if (n > room) n = lpcm ? room - room % frameBytes : 0;   // coded frames go out whole
        if (n == 0) {
            pOut->Release();
            return E_FAIL;
        }
        memcpy(p, data.data() + done, n);
        pOut->SetActualDataLength(static_cast<long>(n));
        // For coded data frameBytes is a count of frames, not bytes: 3 frames stand for 3 * 1152 =
        // 3456 sample frames.
        LONGLONG frames = lpcm ? static_cast<LONGLONG>(n / w->nBlockAlign) : static_cast<LONGLONG>(frameBytes) * 1152;
        // Computed from the running total instead of by adding durations, so rounding does not
        // build up and each end equals the next start. At 48000 Hz one coded frame lasts 1152 *
        // 10000000 / 48000 = 240000 units, or 24 ms.
        REFERENCE_TIME s = m_rtBase + m_llSamplesOut * 10000000 / w->nSamplesPerSec;
        REFERENCE_TIME e = m_rtBase + (m_llSamplesOut + frames) * 10000000 / w->nSamplesPerSec;
        pOut->SetTime(&s, &e);
        pOut->SetSyncPoint(TRUE);
        m_llSamplesOut += frames;
        hr = m_pOutput->Deliver(pOut);
        pOut->Release();
        // S_FALSE also ends the loop, because it means that downstream wants no more data.
        if (hr != S_OK) return hr;
        done += n;
    }
    return S_OK;
}

HRESULT CAudioEncoderFilter::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_csReceive);
    HRESULT hr = m_pInput->CheckStreaming();
    if (hr != S_OK) return hr;
    BYTE* p = NULL;
    if (FAILED(pSample->GetPointer(&p))) return E_POINTER;
    const WAVEFORMATEX* w = WaveFormat(&m_pInput->CurrentMediaType());
    long n = pSample->GetActualDataLength();
    // Drops an incomplete sample frame at the end: 4099 bytes of stereo become 4096.
    n -= n % w->nBlockAlign;
    if (n <= 0) return S_OK;
    // Only the first sample with data sets the base, or 0 if it has no time. Later input times are
    // not read.
    if (!m_bBaseSet) {
        REFERENCE_TIME s = 0, e = 0;
        m_rtBase = SUCCEEDED(pSample->GetTime(&s, &e)) ? s : 0;
        m_bBaseSet = true;
    }
    m_out.clear();
    if (__IsLpcm()) {
        const int16_t* in = reinterpret_cast<const int16_t*>(p);
        m_out.resize(static_cast<size_t>(n));
        // Writes the high byte first: the value 0x1234, stored as 34 12 on input, goes out as 12
        // 34.
        for (long i = 0; i < n / 2; ++i) {
            uint16_t v = static_cast<uint16_t>(in[i]);
            m_out[2 * i] = static_cast<uint8_t>(v >> 8);
            m_out[2 * i + 1] = static_cast<uint8_t>(v);
        }
        return __DeliverFrames(m_out, w->nBlockAlign, true);
    }
    // The encoder's running frame count, taken before and after, tells how many frames this call
    // added. __DeliverFrames needs that number for the times.
    long long before = m_mpa.FramesWritten();
    m_mpa.Encode(reinterpret_cast<const int16_t*>(p), n / w->nBlockAlign, &m_out);
    // Input that does not complete a coded frame may yield nothing yet, which is not an error.
    if (m_out.empty()) return S_OK;
    return __DeliverFrames(m_out, static_cast<size_t>(m_mpa.FramesWritten() - before), false);
}

HRESULT CAudioEncoderFilter::EndOfStream()
{
    {
        CAutoLock lock(&m_csReceive);
        // The flush needs a connected output and at least one received sample; LPCM holds nothing
        // back.
        if (!__IsLpcm() && m_pOutput->IsConnected() && m_bBaseSet) {
            m_out.clear();
            long long before = m_mpa.FramesWritten();
            m_mpa.Flush(&m_out);
            // The result is not passed on, so the end of stream goes downstream even if this
            // delivery fails.
            if (!m_out.empty()) __DeliverFrames(m_out, static_cast<size_t>(m_mpa.FramesWritten() - before), false);
        }
    }
    // Called after the last frames are delivered, so they arrive ahead of the end, and after
    // m_csReceive is released.
    return CTransformFilter::EndOfStream();
}
