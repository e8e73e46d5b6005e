// Small filters and helpers for graph tests of the recording-chain components and the doubles:
// a push source of generated samples, a capturing sink, graph helpers and file probes.
#pragma once

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

#include "Platform/DShow/Streams.h"

// Fills one sample: index, buffer, its size; returns the bytes used (0 ends the stream).
typedef std::function<long(int index, BYTE* data, long size)> SampleGenerator;

// A source with one output pin "1" of a fixed type that delivers count samples, timed by
// duration each (0: untimed), as fast as downstream takes them, then end of stream.
class CTestPushSource : public CSource
{
public:
    CTestPushSource(const CMediaType& mt, long bufferSize, int count, REFERENCE_TIME duration, SampleGenerator gen);

    class CPin : public CSourceStream
    {
    public:
        CPin(CTestPushSource* pOwner, HRESULT* phr);
        HRESULT GetMediaType(CMediaType* pmt) override;
        HRESULT CheckMediaType(const CMediaType* pmt) override;
        HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
        HRESULT FillBuffer(IMediaSample* pSample) override;
        HRESULT OnThreadStartPlay() override { m_index = 0; return S_OK; }
        STDMETHODIMP QueryId(LPWSTR* Id) override;

    private:
        CTestPushSource* m_pOwner;
        int m_index;
    };

    CMediaType m_mt;
    long m_lBufferSize;
    int m_count;
    REFERENCE_TIME m_duration;
    SampleGenerator m_gen;
};

// A renderer that accepts types passing accept (all when empty) and keeps every sample.
class CTestCaptureSink : public CBaseFilter, public IAMFilterMiscFlags
{
public:
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // A renderer: the graph counts its end of stream.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    struct Sample
    {
        std::vector<BYTE> data;
        REFERENCE_TIME start, stop;
        bool timed;
    };
    explicit CTestCaptureSink(std::function<bool(const CMediaType&)> accept = nullptr);
    ~CTestCaptureSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP Stop() override;

    // Copies of what arrived so far.
    std::vector<Sample> Samples();
    bool EndOfStreamSeen() const { return m_bEos; }
    CMediaType ConnectedType();
    // Waits until end of stream (or timeout ms); true when it came.
    bool WaitForEndOfStream(DWORD timeout);

    class CPin : public CBaseInputPin
    {
    public:
        CPin(CTestCaptureSink* pOwner, HRESULT* phr);
        HRESULT CheckMediaType(const CMediaType* pmt) override;
        STDMETHODIMP Receive(IMediaSample* pSample) override;
        STDMETHODIMP EndOfStream() override;
        const CMediaType& Type() const { return m_mt; }

    private:
        CTestCaptureSink* m_pOwner;
    };

private:
    friend class CPin;
    CCritSec m_csFilter;
    CCritSec m_csData;
    CPin* m_pPin;
    std::function<bool(const CMediaType&)> m_accept;
    std::vector<Sample> m_samples;
    volatile bool m_bEos;
    bool m_bEosPending;
    HANDLE m_hEos;
};

// Graph helpers.
HRESULT CreateGraph(IGraphBuilder** ppGraph);
IPin* FirstPin(IBaseFilter* pFilter, PIN_DIRECTION dir, bool unconnectedOnly = false);   // AddRef'd
HRESULT ConnectFilters(IGraphBuilder* pGraph, IBaseFilter* pUp, IBaseFilter* pDown, const AM_MEDIA_TYPE* pmt = NULL);
// Runs the graph until EC_COMPLETE (or timeout ms), then stops it. S_OK when it completed.
HRESULT RunToCompletion(IGraphBuilder* pGraph, DWORD timeout);

// A path in the temporary folder: prefix + process id + counter + extension.
std::wstring TempPath(const wchar_t* prefix, const wchar_t* extension);
// Where the probe fixture wants a file written (CHAIN_OUT_DIR), else a temporary path.
std::wstring OutputPath(const wchar_t* name, bool* pKeep);
std::vector<BYTE> ReadWholeFile(const std::wstring& path);

// Video frame pattern: pixel (x, y) of frame f as B, G, R.
void PatternPixel(int f, int x, int y, BYTE* bgr);
// Fills a bottom-up RGB24 / RGB32 frame with the pattern.
void FillPatternRGB(int f, BYTE* data, int width, int height, int bytesPerPixel);
// Fills a YUY2 frame (top-down) with the pattern.
void FillPatternYUY2(int f, BYTE* data, int width, int height);
// Mean absolute difference of a bottom-up RGB frame against the pattern (scaled to its size).
double PatternError(int f, const BYTE* data, int width, int height, int bytesPerPixel, int patternWidth,
                    int patternHeight);
// 16-bit PCM sine tone: samples, channels, rate, frequency, amplitude, starting sample index.
void FillTone(short* out, int frames, int channels, int rate, double hz, double amplitude, long long first);
