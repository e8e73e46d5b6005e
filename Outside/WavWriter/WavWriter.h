// The WAV writer: frames PCM audio as a RIFF WAVE byte stream for the File Writer. Every data
// sample goes out at its byte offset, followed by the header with the sizes written so far at
// offset 0, so the file is a complete WAV file whenever the stream stops.
#pragma once

#include <windows.h>
#include <vector>

#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/WavWriter.h"

class CWavWriter : public CTransformFilter
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;

    // The header for a data size (exposed for tests).
    static void BuildHeader(const WAVEFORMATEX* pwfx, DWORD dataBytes, std::vector<BYTE>* out);

private:
    CWavWriter(LPUNKNOWN pUnk, HRESULT* phr);
    HRESULT __Send(const BYTE* data, DWORD size, LONGLONG offset);
    HRESULT __SendHeader();

    std::vector<BYTE> m_header;
    DWORD m_dwHeaderBytes;
    LONGLONG m_llDataBytes;
    long m_lBuffer;
};
