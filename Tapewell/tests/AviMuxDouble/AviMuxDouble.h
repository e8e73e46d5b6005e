// Test double of the system AVI multiplexer (CLSID_AviDest), for the test prefix: Wine 8's
// own multiplexer takes no audio and writes only through an IStream that Wine 8's File
// Writer does not offer. This one takes uncompressed and compressed video (FORMAT_VideoInfo)
// and wave audio on input pins "Input 01", "Input 02", ... (a new one appears when the last
// connects), and writes a RIFF AVI (hdrl, movi, idx1) through its output pin as
// MEDIATYPE_Stream samples whose times are byte offsets, the way the File Writer takes them.
// The file is made complete (index and header) at end of stream, when the graph pauses after
// running, and when it stops; gaps in a video stream's media times become empty chunks.
#pragma once

#include <vector>

#include "Platform/DShow/Streams.h"

class CAviMuxDouble;

class CAviMuxInput : public CBaseInputPin
{
public:
    CAviMuxInput(CAviMuxDouble* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName, int nIndex);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT Active() override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

    const CMediaType& Type() const { return m_mt; }
    BOOL AtEndOfStream() const { return m_bEndOfStream; }

private:
    CAviMuxDouble* m_pMux;
    int m_nIndex;
    BOOL m_bEndOfStream;
};

class CAviMuxOutput : public CBaseOutputPin
{
public:
    CAviMuxOutput(CAviMuxDouble* pFilter, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override;

    // Writes bytes at a file offset through the connected pin.
    HRESULT WriteAt(DWORD dwOffset, const BYTE* pData, DWORD cbData);
};

class CAviMuxDouble : public CBaseFilter, public IConfigInterleaving
{
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CAviMuxDouble() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // IConfigInterleaving (the values are kept; the double always interleaves by arrival).
    STDMETHODIMP put_Mode(InterleavingMode mode) override;
    STDMETHODIMP get_Mode(InterleavingMode* pMode) override;
    STDMETHODIMP put_Interleaving(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) override;
    STDMETHODIMP get_Interleaving(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) override;

    // Pin side.
    void OnInputConnected();
    HRESULT WriteSample(int nPin, IMediaSample* pSample);
    void OnEndOfStream();

private:
    explicit CAviMuxDouble(LPUNKNOWN pUnk, HRESULT* phr);

    struct Stream
    {
        int pin = -1;
        bool video = false;
        bool compressed = false;
        std::vector<BYTE> format;   // BITMAPINFOHEADER (+ extra) or WAVEFORMATEX
        REFERENCE_TIME frameTime = 0;
        DWORD blockAlign = 1;
        DWORD bytesPerSecond = 0;
        DWORD length = 0;           // frames (video) or blocks (audio)
        DWORD maxChunk = 0;
        LONGLONG nextFrame = -1;    // expected media-time frame index (video)
        LONGLONG frameBase = -1;
    };
    struct IndexEntry
    {
        DWORD ckid, flags, offset, size;
    };

    HRESULT __BeginFile();
    std::vector<BYTE> __BuildHeader(DWORD cbFile, DWORD cbMovi) const;
    HRESULT __WriteChunk(Stream& s, FOURCC ckid, const BYTE* pData, DWORD cbData, BOOL bKey);
    HRESULT __Checkpoint(LPCWSTR pszWhen);
    int __StreamOfPin(int nPin) const;

    CCritSec m_csFilter;
    CCritSec m_csWrite;
    std::vector<CAviMuxInput*> m_inputs;
    CAviMuxOutput* m_pOutput;
    InterleavingMode m_mode;
    REFERENCE_TIME m_rtInterleave, m_rtPreroll;

    bool m_bFileOpen;
    bool m_bDirty;          // chunks written since the last checkpoint
    std::vector<Stream> m_streams;
    std::vector<IndexEntry> m_index;
    DWORD m_dwHeaderSize;   // bytes before the movi list
    DWORD m_dwMoviEnd;      // end of the last chunk
    FILTER_STATE m_PrevState;
};
