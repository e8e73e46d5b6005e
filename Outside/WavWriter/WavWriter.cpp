/*
 * Turns incoming audio samples into writes at byte positions in a WAV stream. StartStreaming
 * resets the data count and measures the header, and Receive sends each block after the data
 * already written, then sends the header again with the new sizes. Both go through __Send, which
 * puts the byte offset in the sample times. EndOfStream adds the pad byte if needed and sends the
 * last header before the end is passed on.
 */
#include "Outside/WavWriter/WavWriter.h"

#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
// The 4096 bytes held back leave room for what the RIFF size adds to the data: 36 bytes for PCM,
// plus a possible pad byte.
const LONGLONG kMaxData = 0xFFFFFFFFLL - 4096;   // RIFF sizes are 32 bits

void Put32(std::vector<BYTE>* v, DWORD x)
{
    for (int i = 0; i < 4; ++i) v->push_back(static_cast<BYTE>(x >> (8 * i)));
}
void PutTag(std::vector<BYTE>* v, const char* t) { v->insert(v->end(), t, t + 4); }
}

CUnknown* CALLBACK CWavWriter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CWavWriter* p = new (std::nothrow) CWavWriter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CWavWriter::CWavWriter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("AudioRecorder Wave Dest"), pUnk, CLSID_AudioRecorderWaveDest),
      m_dwHeaderBytes(0), m_llDataBytes(0), m_lBuffer(0)
{
    (void)phr;
}

void CWavWriter::BuildHeader(const WAVEFORMATEX* pwfx, DWORD dataBytes, std::vector<BYTE>* out)
{
    out->clear();
    // Plain PCM gets the 16-byte form without reading cbSize, which a 16-byte PCM format block
    // does not have. Other formats write 18 bytes plus their extra data.
    DWORD fmtBytes = pwfx->wFormatTag == WAVE_FORMAT_PCM ? 16 : 18 + pwfx->cbSize;
    DWORD fmtPadded = fmtBytes + (fmtBytes & 1);
    DWORD dataPadded = dataBytes + (dataBytes & 1);
    PutTag(out, "RIFF");
    // The RIFF size counts pad bytes, but the data chunk's own size does not. PCM with 1001 data
    // bytes gives 4 + 8 + 16 + 8 + 1002 = 1038 here and 1001 in the data chunk.
    Put32(out, 4 + 8 + fmtPadded + 8 + dataPadded);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, fmtBytes);
    const BYTE* f = reinterpret_cast<const BYTE*>(pwfx);
    out->insert(out->end(), f, f + (fmtBytes < 18 ? fmtBytes : 18));
    if (fmtBytes > 18) out->insert(out->end(), f + 18, f + fmtBytes);
    if (fmtBytes == 18 && pwfx->cbSize == 0) {
        (*out)[out->size() - 2] = 0;
        (*out)[out->size() - 1] = 0;
    }
    if (fmtBytes & 1) out->push_back(0);
    PutTag(out, "data");
    Put32(out, dataBytes);
}

HRESULT CWavWriter::CheckInputType(const CMediaType* mtIn)
{
    if (mtIn->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* w = WaveFormat(mtIn);
    // Block alignment must not be zero because Receive divides by it.
    if (w == NULL || w->nChannels == 0 || w->nSamplesPerSec == 0 || w->nBlockAlign == 0) return VFW_E_TYPE_NOT_ACCEPTED;
    // BuildHeader copies cbSize bytes from behind the structure, so the format block must really
    // contain them.
    if (w->wFormatTag != WAVE_FORMAT_PCM && mtIn->cbFormat < sizeof(WAVEFORMATEX) + w->cbSize)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CWavWriter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mtOut->majortype != MEDIATYPE_Stream) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mtOut->subtype != MEDIASUBTYPE_WAVE && mtOut->subtype != GUID_NULL) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CWavWriter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Stream);
    pMediaType->SetSubtype(&MEDIASUBTYPE_WAVE);
    pMediaType->SetFormatType(&GUID_NULL);
    // A sample size of 1 fits a byte stream, where any length is valid.
    pMediaType->SetSampleSize(1);
    return S_OK;
}

HRESULT CWavWriter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (pProp->cBuffers < 4) pProp->cBuffers = 4;
    if (pProp->cbBuffer < 65536) pProp->cbBuffer = 65536;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    // The allocator may settle on other values than those requested, so the actual size is what
    // gets checked.
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    if (actual.cbBuffer < 256) return E_FAIL;
    m_lBuffer = actual.cbBuffer;
    return S_OK;
}

HRESULT CWavWriter::StartStreaming()
{
    const WAVEFORMATEX* w = WaveFormat(&m_pInput->CurrentMediaType());
    if (w == NULL) return E_UNEXPECTED;
    m_llDataBytes = 0;
    // Built with size 0 only to learn its length. The length depends on the format and not on the
    // data size, so it stays valid as the offset of the first data byte; for PCM it is 44.
    BuildHeader(w, 0, &m_header);
    m_dwHeaderBytes = static_cast<DWORD>(m_header.size());
    return S_OK;
}

// Splits the data over as many output buffers as it needs. With 65536-byte buffers, 100000 bytes
// at offset 44 go out as 44..65580 and 65580..100044.
HRESULT CWavWriter::__Send(const BYTE* data, DWORD size, LONGLONG offset)
{
    while (size > 0) {
        IMediaSample* pOut = NULL;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&pOut, NULL, NULL, 0);
        if (FAILED(hr)) return hr;
        BYTE* p = NULL;
        pOut->GetPointer(&p);
        DWORD n = size < static_cast<DWORD>(pOut->GetSize()) ? size : static_cast<DWORD>(pOut->GetSize());
        memcpy(p, data, n);
        pOut->SetActualDataLength(n);
        // The times are byte positions, not clock times; the File Writer seeks to the start value
        // before writing.
        REFERENCE_TIME start = offset, stop = offset + n;
        pOut->SetTime(&start, &stop);
        pOut->SetSyncPoint(TRUE);
        hr = m_pOutput->Deliver(pOut);
        pOut->Release();
        // S_FALSE from downstream means it wants no more data, so it ends the loop just as an
        // error does.
        if (hr != S_OK) return hr;
        data += n;
        size -= n;
        offset += n;
    }
    return S_OK;
}

HRESULT CWavWriter::__SendHeader()
{
    const WAVEFORMATEX* w = WaveFormat(&m_pInput->CurrentMediaType());
    BuildHeader(w, static_cast<DWORD>(m_llDataBytes), &m_header);
    return __Send(m_header.data(), static_cast<DWORD>(m_header.size()), 0);
}

HRESULT CWavWriter::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_csReceive);
    HRESULT hr = m_pInput->CheckStreaming();
    if (hr != S_OK) return hr;
    // Until some data has been counted the header goes first, so the stream starts with a header
    // even before any audio follows.
    if (m_llDataBytes == 0) {
        hr = __SendHeader();
        if (hr != S_OK) return hr;
    }
    BYTE* p = NULL;
    if (FAILED(pSample->GetPointer(&p))) return E_POINTER;
    LONG n = pSample->GetActualDataLength();
    if (n <= 0) return S_OK;
    const WAVEFORMATEX* w = WaveFormat(&m_pInput->CurrentMediaType());
    // With a block alignment of 4, 4099 bytes become 4096 and the last 3 are dropped.
    n -= n % w->nBlockAlign;   // whole sample frames only
    if (m_llDataBytes + n > kMaxData) return S_FALSE;   // the file is full; keep it valid
    hr = __Send(p, static_cast<DWORD>(n), m_dwHeaderBytes + m_llDataBytes);
    if (hr != S_OK) return hr;
    // Counted only after the whole block was delivered, so a header never claims bytes that failed
    // to go out.
    m_llDataBytes += n;
    return __SendHeader();
}

HRESULT CWavWriter::EndOfStream()
{
    {
        CAutoLock lock(&m_csReceive);
        // RIFF chunks are padded to even length. The pad byte is not added to m_llDataBytes, so
        // the data size stays odd while BuildHeader counts the pad in the RIFF size.
        if (m_pOutput->IsConnected() && (m_llDataBytes & 1)) {
            BYTE pad = 0;
            __Send(&pad, 1, m_dwHeaderBytes + m_llDataBytes);
        }
        if (m_pOutput->IsConnected()) __SendHeader();
    }
    // Passed on last, after the lock is released, so the final header is delivered before
    // downstream sees the end.
    return CTransformFilter::EndOfStream();
}
