/*
 * Multiplexes one video and one audio input into an MPEG program stream. Each input sample goes
 * from the pin's Receive to __Receive, where the writer appends packs to m_buf, and __Flush then
 * copies that buffer into output samples. Rates and connected types are read by __Start when the
 * filter leaves the stopped state, so a rate set later waits for the next start. m_csFilter guards
 * the connections and the stream and system types; m_csMux guards the writer, m_buf, the offset
 * and the end flags. Where both are needed, m_csFilter is taken first.
 */
#include "Outside/MpegMuxer/MpegMuxer.h"

#include <mmreg.h>
#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
// The first field holds the characters H264 in little-endian order; the rest is the fixed tail
// shared by FOURCC subtypes.
const GUID kH264 = {0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kMpeg2Video = MEDIASUBTYPE_MPEG2_VIDEO;
const GUID kLpcm = MEDIASUBTYPE_DVD_LPCM_AUDIO;
const GUID kMpeg2Audio = MEDIASUBTYPE_MPEG2_AUDIO;
const GUID kMpeg2Program = MEDIASUBTYPE_MPEG2_PROGRAM;
const int64_t kStartDelay = 45000;   // 0.5 s of 90 kHz clock before the first time stamp

bool VideoSubtypeFits(const GUID& s, BYTE streamType)
{
    if (streamType == MPGMUX_STREAM_MPEG1) return s == MEDIASUBTYPE_MPEG1Payload;
    if (streamType == MPGMUX_STREAM_MPEG2) return s == kMpeg2Video;
    if (streamType == MPGMUX_STREAM_H264) return s == kH264;
    // Reached when the stream type is none of the three constants: any of the three payloads will
    // do.
    return s == MEDIASUBTYPE_MPEG1Payload || s == kMpeg2Video || s == kH264;
}
}

// Pins ---------------------------------------------------------------------------------------------

CMuxInputPin::CMuxInputPin(CMpegMuxer* pMux, HRESULT* phr, LPCWSTR pName, bool video)
    : CBaseInputPin(TEXT("Mux input"), pMux, &pMux->m_csFilter, phr, pName), m_bEos(false), m_pMux(pMux),
      m_bVideo(video)
{
}

HRESULT CMuxInputPin::CheckMediaType(const CMediaType* pmt)
{
    // The answer depends on the stream type set at this moment, which is why SetStreamType tests
    // an existing connection again.
    if (m_bVideo)
        return pmt->majortype == MEDIATYPE_Video && VideoSubtypeFits(pmt->subtype, m_pMux->m_byStream)
                   ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    if (pmt->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    if (pmt->subtype == MEDIASUBTYPE_MPEG1AudioPayload || pmt->subtype == MEDIASUBTYPE_MPEG1Payload
        || pmt->subtype == kMpeg2Audio)
        return S_OK;
    // __Start takes the LPCM sample rate and channel count straight from the format block, so a
    // type without one must be refused here. MPEG audio may come without it, since __Start has a
    // fallback rate.
    if (pmt->subtype == kLpcm) {
        const WAVEFORMATEX* w = WaveFormat(pmt);
        return w && w->wBitsPerSample == 16 && w->nChannels >= 1 && w->nChannels <= 8 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers a single partial type that names only the major type. The null subtype and format act as
// wildcards, and CheckMediaType still judges the full type proposed.
HRESULT CMuxInputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(m_bVideo ? &MEDIATYPE_Video : &MEDIATYPE_Audio);
    pmt->SetSubtype(&GUID_NULL);
    pmt->SetFormatType(&GUID_NULL);
    return S_OK;
}

STDMETHODIMP CMuxInputPin::Receive(IMediaSample* pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class returns S_FALSE while the pin is flushing. Such a sample must not reach the
    // writer, so anything but S_OK goes straight back.
    if (hr != S_OK) return hr;
    return m_pMux->__Receive(this, pSample);
}

STDMETHODIMP CMuxInputPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // The two inputs can end on different threads. The lock makes setting this flag and testing
    // both flags one step, and keeps Finish from running in the middle of a Write.
    CAutoLock lock(&m_pMux->m_csMux);
    m_bEos = true;
    return m_pMux->__EndOfStream();
}

STDMETHODIMP CMuxInputPin::BeginFlush() { return CBaseInputPin::BeginFlush(); }
STDMETHODIMP CMuxInputPin::EndFlush() { return CBaseInputPin::EndFlush(); }

CMuxOutputPin::CMuxOutputPin(CMpegMuxer* pMux, HRESULT* phr)
    : CBaseOutputPin(TEXT("Mux output"), pMux, &pMux->m_csFilter, phr, L"Out"), m_pMux(pMux)
{
}

HRESULT CMuxOutputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    // The subtype follows the system type, so SetSystemType refuses a change once this pin is
    // connected.
    pmt->SetSubtype(m_pMux->__IsMpeg2System() ? &kMpeg2Program : &MEDIASUBTYPE_MPEG1System);
    pmt->SetFormatType(&GUID_NULL);
    // The output is a plain byte stream, so its sample unit is one byte.
    pmt->SetSampleSize(1);
    return S_OK;
}

HRESULT CMuxOutputPin::CheckMediaType(const CMediaType* pmt)
{
    if (pmt->majortype != MEDIATYPE_Stream) return VFW_E_TYPE_NOT_ACCEPTED;
    const GUID& want = m_pMux->__IsMpeg2System() ? kMpeg2Program : MEDIASUBTYPE_MPEG1System;
    // A null subtype is a partial type that leaves the choice to this pin.
    return pmt->subtype == want || pmt->subtype == GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMuxOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (pProp->cBuffers < 4) pProp->cBuffers = 4;
    if (pProp->cbBuffer < 65536) pProp->cbBuffer = 65536;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // Less than the requested 64 KB is acceptable because __Flush spreads its data over as many
    // samples as it needs; below 4096 bytes the connection fails.
    return actual.cbBuffer < 4096 ? E_FAIL : S_OK;
}

// Filter -------------------------------------------------------------------------------------------

CUnknown* CALLBACK CMpegMuxer::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CMpegMuxer* p = new (std::nothrow) CMpegMuxer(pUnk, phr);
    // A failure inside the constructor is reported through phr while the object is still returned;
    // the base class factory then deletes it.
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CMpegMuxer::CMpegMuxer(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(TEXT("Norvane MPEG Muxer"), pUnk, &m_csFilter, CLSID_NorvaneMpegMuxer), m_pVideo(NULL),
      m_pAudio(NULL), m_pOutput(NULL), m_byStream(0), m_bySystem(MPGMUX_SYSTEM_MPEG1), m_nVideoBps(0),
      m_nAudioBps(0), m_nMuxRate(0), m_nMaxVideoBps(0), m_bVariable(false), m_nVideoStream(-1), m_nAudioStream(-1),
      m_llOffset(0), m_bDone(false)
{
    HRESULT hr = S_OK;
    m_pVideo = new (std::nothrow) CMuxInputPin(this, &hr, MPGMUX_VIDEO_PIN_ID, true);
    m_pAudio = new (std::nothrow) CMuxInputPin(this, &hr, MPGMUX_AUDIO_PIN_ID, false);
    m_pOutput = new (std::nothrow) CMuxOutputPin(this, &hr);
    if (!m_pVideo || !m_pAudio || !m_pOutput) hr = E_OUTOFMEMORY;
    if (FAILED(hr) && phr) *phr = hr;
}

CMpegMuxer::~CMpegMuxer()
{
    // Pins pass their reference counts on to the filter, so they are deleted here rather than
    // released. Deleting a null pin after a failed construction is harmless.
    delete m_pVideo;
    delete m_pAudio;
    delete m_pOutput;
}

STDMETHODIMP CMpegMuxer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // Each interface is a separate base class with its own vtable, so the cast has to select the
    // right one before GetInterface adds a reference.
    if (riid == IID_IMpgMuxer) return GetInterface(static_cast<IMpgMuxer*>(this), ppv);
    if (riid == IID_IMpgMuxerRateControl) return GetInterface(static_cast<IMpgMuxerRateControl*>(this), ppv);
    if (riid == IID_IMpgMuxerMaxRate) return GetInterface(static_cast<IMpgMuxerMaxRate*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CMpegMuxer::GetPin(int n)
{
    if (n == 0) return m_pVideo;
    if (n == 1) return m_pAudio;
    if (n == 2) return m_pOutput;
    return NULL;
}

STDMETHODIMP CMpegMuxer::GetStreamType(BYTE* p) { if (!p) return E_POINTER; *p = m_byStream; return S_OK; }
STDMETHODIMP CMpegMuxer::GetSystemType(BYTE* p) { if (!p) return E_POINTER; *p = m_bySystem; return S_OK; }

STDMETHODIMP CMpegMuxer::GetBytesWritten(LONGLONG* p)
{
    if (!p) return E_POINTER;
    // The offset is 64 bits wide and changes on streaming threads, so a 32-bit read without the
    // lock could mix two values. The call may wait for a delivery in progress.
    CAutoLock lock(&m_csMux);
    *p = m_llOffset;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::SetStreamType(BYTE type)
{
    if (type != MPGMUX_STREAM_MPEG1 && type != MPGMUX_STREAM_MPEG2 && type != MPGMUX_STREAM_H264) return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    // A connected video pin does not block every change, only one that its subtype would not fit:
    // with MPEG-2 video connected, H.264 is refused.
    if (m_pVideo->IsConnected() && !VideoSubtypeFits(m_pVideo->Type().subtype, type)) return VFW_E_ALREADY_CONNECTED;
    m_byStream = type;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::GetBitrates(int* pVideo, int* pAudio)
{
    // These are the configured values, with 0 for not set, and not rates measured from the stream.
    if (!pVideo || !pAudio) return E_POINTER;
    *pVideo = m_nVideoBps;
    *pAudio = m_nAudioBps;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::SetSystemType(BYTE type)
{
    if (type != MPGMUX_SYSTEM_MPEG1 && type != MPGMUX_SYSTEM_MPEG2 && type != MPGMUX_SYSTEM_VCD
        && type != MPGMUX_SYSTEM_SVCD && type != MPGMUX_SYSTEM_H264)
        return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    if (m_pOutput->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    m_bySystem = type;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::SetVideoBitrate(int bps)
{
    // Zero is allowed and means not set; __Start then falls back to another rate.
    if (bps < 0 || bps > 400000000) return E_INVALIDARG;
    m_nVideoBps = bps;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::SetAudioBitrate(int bps)
{
    if (bps < 0 || bps > 10000000) return E_INVALIDARG;
    m_nAudioBps = bps;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::GetMuxRate(int* p) { if (!p) return E_POINTER; *p = m_nMuxRate; return S_OK; }

STDMETHODIMP CMpegMuxer::SetMuxRate(int bps)
{
    if (bps < 0 || bps > 1000000000) return E_INVALIDARG;
    m_nMuxRate = bps;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::SetVariableRate(int enable)
{
    m_bVariable = enable != 0;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::SetMaxVideoBitrate(int bps)
{
    if (bps < 0 || bps > 400000000) return E_INVALIDARG;
    m_nMaxVideoBps = bps;
    return S_OK;
}

STDMETHODIMP CMpegMuxer::GetMaxVideoBitrate(int* p) { if (!p) return E_POINTER; *p = m_nMaxVideoBps; return S_OK; }

STDMETHODIMP CMpegMuxer::Pause()
{
    CAutoLock lock(&m_csFilter);
    // Only leaving the stopped state begins a new stream; pausing a running filter keeps the
    // writer and the offset. __Start must come before the base Pause, which activates the pins and
    // lets samples arrive. If it fails, the filter stays stopped.
    if (m_State == State_Stopped) {
        CAutoLock mux(&m_csMux);
        HRESULT hr = __Start();
        if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
}

HRESULT CMpegMuxer::__Start()
{
    if (!m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (!m_pVideo->IsConnected() && !m_pAudio->IsConnected()) return VFW_E_NOT_CONNECTED;
    // A fresh writer for each start keeps clocks and stream numbers of an earlier run out of the
    // new stream.
    m_pWriter.reset(new (std::nothrow) CMpegPsWriter(__IsMpeg2System()));
    if (!m_pWriter) return E_OUTOFMEMORY;
    m_nVideoStream = m_nAudioStream = -1;
    if (m_pVideo->IsConnected()) {
        const GUID& s = m_pVideo->Type().subtype;
        MpegPsStreamKind k = s == kH264 ? MPEG_PS_VIDEO_H264 : (s == kMpeg2Video ? MPEG_PS_VIDEO_MPEG2 : MPEG_PS_VIDEO_MPEG1);
        // The stream is declared with the larger of the two rates: 4000000 with a maximum of
        // 6000000 declares 6000000. With neither set, 8000000 is assumed.
        int bps = m_nMaxVideoBps > m_nVideoBps ? m_nMaxVideoBps : m_nVideoBps;
        if (bps <= 0) bps = 8000000;
        m_nVideoStream = m_pWriter->AddStream(k, static_cast<uint32_t>(bps));
    }
    if (m_pAudio->IsConnected()) {
        const CMediaType& mt = m_pAudio->Type();
        const WAVEFORMATEX* w = WaveFormat(&mt);
        if (mt.subtype == kLpcm) {
            MpegLpcmFormat f{static_cast<int>(w->nSamplesPerSec), w->nChannels};
            // The LPCM rate follows from the format, so the configured audio bitrate is ignored:
            // 48000 * 2 * 16 = 1536000.
            m_nAudioStream = m_pWriter->AddStream(MPEG_PS_AUDIO_LPCM, w->nSamplesPerSec * w->nChannels * 16, &f);
        } else {
            // A configured rate wins, then the format's byte rate (24000 bytes a second gives
            // 192000), then 384000 when there is no format block.
            int bps = m_nAudioBps > 0 ? m_nAudioBps : (w ? static_cast<int>(w->nAvgBytesPerSec * 8) : 384000);
            m_nAudioStream = m_pWriter->AddStream(MPEG_PS_AUDIO_MPEG, static_cast<uint32_t>(bps));
        }
    }
    if (m_nMuxRate > 0) m_pWriter->SetMuxRate(static_cast<uint32_t>(m_nMuxRate));
    // Flags left over from the previous run would make the first input to end finish the whole
    // stream.
    m_pVideo->m_bEos = m_pAudio->m_bEos = false;
    m_llOffset = 0;
    m_bDone = false;
    m_buf.clear();
    return S_OK;
}

HRESULT CMpegMuxer::__Flush()
{
    size_t done = 0;
    while (done < m_buf.size()) {
        IMediaSample* pOut = NULL;
        // This waits until the allocator has a free buffer, with m_csMux still held by the caller,
        // so a slow downstream filter holds back both inputs.
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&pOut, NULL, NULL, 0);
        if (FAILED(hr)) return hr;
        BYTE* p = NULL;
        pOut->GetPointer(&p);
        size_t n = m_buf.size() - done;
        // With 65536-byte buffers, 150000 bytes leave as samples of 65536, 65536 and 18928.
        if (n > static_cast<size_t>(pOut->GetSize())) n = static_cast<size_t>(pOut->GetSize());
        memcpy(p, m_buf.data() + done, n);
        pOut->SetActualDataLength(static_cast<long>(n));
        // Sample times on this pin are byte positions, not clock times: the first full sample
        // spans 0 to 65536 and the next starts at 65536. A file writer uses them to place the
        // data.
        REFERENCE_TIME s = m_llOffset, e = m_llOffset + static_cast<LONGLONG>(n);
        pOut->SetTime(&s, &e);
        pOut->SetSyncPoint(TRUE);
        hr = m_pOutput->Deliver(pOut);
        pOut->Release();
        // S_FALSE, by which downstream declines further data, stops the loop as an error does. The
        // offset counts only samples that were accepted.
        if (hr != S_OK) return hr;
        m_llOffset += static_cast<LONGLONG>(n);
        done += n;
    }
    m_buf.clear();
    return S_OK;
}

HRESULT CMpegMuxer::__Receive(CMuxInputPin* pPin, IMediaSample* pSample)
{
    CAutoLock lock(&m_csMux);
    // After Finish the stream is closed, so nothing more may be written until __Start makes a new
    // writer.
    if (!m_pWriter || m_bDone) return VFW_E_WRONG_STATE;
    BYTE* p = NULL;
    if (FAILED(pSample->GetPointer(&p))) return E_POINTER;
    long n = pSample->GetActualDataLength();
    if (n <= 0) return S_OK;
    int64_t pts = CMpegPsWriter::NO_TIME;
    REFERENCE_TIME s = 0, e = 0;
    // 100 ns units become 90 kHz ticks by 9 / 1000: one second is 10000000 units, or 90000 ticks,
    // and is stamped 135000 with the start delay. Samples with no time or a negative start are
    // written without a stamp.
    if (SUCCEEDED(pSample->GetTime(&s, &e)) && s >= 0) pts = s * 9 / 1000 + kStartDelay;
    int stream = pPin->IsVideo() ? m_nVideoStream : m_nAudioStream;
    m_pWriter->Write(stream, p, static_cast<size_t>(n), pts, CMpegPsWriter::NO_TIME, &m_buf);
    HRESULT hr = __Flush();
    // S_FALSE is not a failure: it goes back upstream to stop the sender without aborting the
    // graph.
    if (FAILED(hr)) NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
}

HRESULT CMpegMuxer::__EndOfStream()
{
    // The caller holds m_csMux. An unconnected input counts as ended, so a stream with video only
    // finishes when the video does. m_bDone makes sure that Finish runs once.
    bool videoDone = !m_pVideo->IsConnected() || m_pVideo->m_bEos;
    bool audioDone = !m_pAudio->IsConnected() || m_pAudio->m_bEos;
    if (!videoDone || !audioDone || m_bDone || !m_pWriter) return S_OK;
    m_bDone = true;
    m_pWriter->Finish(&m_buf);
    // The result is not tested, so the end of stream goes downstream even when the last bytes
    // could not be delivered.
    __Flush();
    return m_pOutput->DeliverEndOfStream();
}
