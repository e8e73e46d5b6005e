/*
 * Builds DirectShow graphs for tests and checks what comes out of them. The source's streaming
 * thread asks a generator for each sample and ends the stream when the count is reached or the
 * generator returns nothing; the sink copies the samples it gets, signals the end and reports
 * EC_COMPLETE once the graph runs. Graph state is guarded by the sink's m_csFilter, stored samples
 * by m_csData. A test connects the filters, calls RunToCompletion, then reads the samples or the
 * written file. The fill functions and PatternError both take their pixels from PatternPixel, so
 * the frame number must match on both sides.
 */
#include "TestSupport/Doubles/TestKit/ChainTestKit.h"

#include <math.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "TestSupport/Lib/TestClock.h"

// Source ------------------------------------------------------------------------------------------

CTestPushSource::CTestPushSource(const CMediaType& mt, long bufferSize, int count, REFERENCE_TIME duration,
                                 SampleGenerator gen)
    : CSource(TEXT("Test push source"), NULL, GUID_NULL), m_mt(mt), m_lBufferSize(bufferSize), m_count(count),
      m_duration(duration), m_gen(gen)
{
    HRESULT hr = S_OK;
    new CPin(this, &hr);   // the source owns its pins
}

CTestPushSource::CPin::CPin(CTestPushSource* pOwner, HRESULT* phr)
    : CSourceStream(TEXT("Test push pin"), phr, pOwner, L"1"), m_pOwner(pOwner), m_index(0)
{
}

// The string comes from CoTaskMemAlloc because the caller frees it with CoTaskMemFree.
STDMETHODIMP CTestPushSource::CPin::QueryId(LPWSTR* Id)
{
    if (!Id) return E_POINTER;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(4 * sizeof(WCHAR)));
    if (!*Id) return E_OUTOFMEMORY;
    wcscpy(*Id, L"1");
    return S_OK;
}

HRESULT CTestPushSource::CPin::GetMediaType(CMediaType* pmt)
{
    *pmt = m_pOwner->m_mt;
    return S_OK;
}

HRESULT CTestPushSource::CPin::CheckMediaType(const CMediaType* pmt)
{
    return *pmt == m_pOwner->m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Raises the downstream wishes to this source's minimum and keeps larger ones: a request for 1
// buffer becomes 3. SetProperties may grant something else than asked, so the granted size is
// checked too.
HRESULT CTestPushSource::CPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (pProp->cBuffers < 3) pProp->cBuffers = 3;
    if (pProp->cbBuffer < m_pOwner->m_lBufferSize) pProp->cbBuffer = m_pOwner->m_lBufferSize;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < m_pOwner->m_lBufferSize ? E_FAIL : S_OK;
}

// S_FALSE makes the base class's streaming loop send end of stream.
HRESULT CTestPushSource::CPin::FillBuffer(IMediaSample* pSample)
{
    if (m_index >= m_pOwner->m_count) return S_FALSE;
    BYTE* p = NULL;
    pSample->GetPointer(&p);
    // The generator sees the buffer's full capacity, which can be larger than m_lBufferSize when
    // the allocator granted more.
    long n = m_pOwner->m_gen(m_index, p, pSample->GetSize());
    if (n <= 0) return S_FALSE;
    pSample->SetActualDataLength(n);
    if (m_pOwner->m_duration > 0) {
        // With a duration of 400000, sample 3 runs from 1200000 to 1600000, so a sample ends where
        // the next one starts.
        REFERENCE_TIME s = m_index * m_pOwner->m_duration, e = s + m_pOwner->m_duration;
        pSample->SetTime(&s, &e);
    } else {
        // Buffers are reused, so old times must be cleared; the sink then records the sample as
        // not timed.
        pSample->SetTime(NULL, NULL);
    }
    pSample->SetSyncPoint(TRUE);
    ++m_index;
    return S_OK;
}

// Sink --------------------------------------------------------------------------------------------

CTestCaptureSink::CTestCaptureSink(std::function<bool(const CMediaType&)> accept)
    : CBaseFilter(TEXT("Test capture sink"), NULL, &m_csFilter, GUID_NULL), m_pPin(NULL), m_accept(accept),
      m_bEos(false), m_bEosPending(false), m_hEos(CreateEventW(NULL, TRUE, FALSE, NULL))
{
    HRESULT hr = S_OK;
    m_pPin = new CPin(this, &hr);
}

CTestCaptureSink::~CTestCaptureSink()
{
    // Pins share the filter's reference count, so the pin is deleted directly and not released.
    delete m_pPin;
    CloseHandle(m_hEos);
}

STDMETHODIMP CTestCaptureSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Reports an end of stream that came while the graph was only paused. The base call comes first,
// so the filter is already running when EC_COMPLETE goes out, and clearing the flag keeps it to
// one report.
STDMETHODIMP CTestCaptureSink::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (SUCCEEDED(hr) && m_bEosPending) {
        m_bEosPending = false;
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return hr;
}

STDMETHODIMP CTestCaptureSink::Stop()
{
    CAutoLock lock(&m_csFilter);
    // A completion still waiting belongs to the stopped run and must not be reported by the next
    // one.
    m_bEosPending = false;
    return CBaseFilter::Stop();
}

CBasePin* CTestCaptureSink::GetPin(int n) { return n == 0 ? m_pPin : NULL; }

// Returns a copy made under the data lock, so it can be called while samples still arrive.
std::vector<CTestCaptureSink::Sample> CTestCaptureSink::Samples()
{
    CAutoLock lock(&m_csData);
    return m_samples;
}

CMediaType CTestCaptureSink::ConnectedType()
{
    CAutoLock lock(&m_csFilter);
    return m_pPin->Type();
}

// The event is manual-reset, so a wait begun after the end has come returns true at once.
bool CTestCaptureSink::WaitForEndOfStream(DWORD timeout) { return WaitForSingleObject(m_hEos, timeout) == WAIT_OBJECT_0; }

CTestCaptureSink::CPin::CPin(CTestCaptureSink* pOwner, HRESULT* phr)
    : CBaseInputPin(TEXT("Test capture pin"), pOwner, &pOwner->m_csFilter, phr, L"In"), m_pOwner(pOwner)
{
}

HRESULT CTestCaptureSink::CPin::CheckMediaType(const CMediaType* pmt)
{
    // Refused before the accept function is asked, so a type without a major type fails even when
    // that function is empty.
    if (pmt->majortype == GUID_NULL) return VFW_E_TYPE_NOT_ACCEPTED;
    if (m_pOwner->m_accept && !m_pOwner->m_accept(*pmt)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

STDMETHODIMP CTestCaptureSink::CPin::Receive(IMediaSample* pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // S_FALSE, which the base returns while flushing, is not a failure code but still means the
    // sample must be dropped.
    if (hr != S_OK) return hr;
    // The bytes are copied since the buffer goes back to its allocator after this call; the lock
    // is taken just for storing the finished copy.
    Sample s;
    BYTE* p = NULL;
    pSample->GetPointer(&p);
    long n = pSample->GetActualDataLength();
    s.data.assign(p, p + (n > 0 ? n : 0));
    s.timed = SUCCEEDED(pSample->GetTime(&s.start, &s.stop));
    if (!s.timed) s.start = s.stop = 0;
    CAutoLock lock(&m_pOwner->m_csData);
    m_pOwner->m_samples.push_back(std::move(s));
    return S_OK;
}

// The flag is set before the event, so a woken waiter finds EndOfStreamSeen true. State is tested
// under the lock Run and Stop take, so an end arriving during Run is either reported here or left
// for Run, not lost or doubled.
STDMETHODIMP CTestCaptureSink::CPin::EndOfStream()
{
    m_pOwner->m_bEos = true;
    SetEvent(m_pOwner->m_hEos);
    CAutoLock lock(&m_pOwner->m_csFilter);
    if (m_pOwner->m_State == State_Running) m_pOwner->NotifyEvent(EC_COMPLETE, S_OK, 0);
    else m_pOwner->m_bEosPending = true;   // reported when the graph runs
    return S_OK;
}

// Graph helpers -----------------------------------------------------------------------------------

HRESULT CreateGraph(IGraphBuilder** ppGraph)
{
    return CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                            reinterpret_cast<void**>(ppGraph));
}

// Next hands over a reference with each pin: the match keeps it for the caller to release, the
// others are released in the loop. Returns NULL when nothing matches.
IPin* FirstPin(IBaseFilter* pFilter, PIN_DIRECTION dir, bool unconnectedOnly)
{
    IEnumPins* pEnum = NULL;
    if (FAILED(pFilter->EnumPins(&pEnum))) return NULL;
    IPin* pPin = NULL;
    IPin* found = NULL;
    while (!found && pEnum->Next(1, &pPin, NULL) == S_OK) {
        PIN_DIRECTION d;
        pPin->QueryDirection(&d);
        IPin* other = NULL;
        bool connected = SUCCEEDED(pPin->ConnectedTo(&other)) && other;
        if (other) other->Release();
        if (d == dir && (!unconnectedOnly || !connected)) found = pPin;
        else pPin->Release();
    }
    pEnum->Release();
    return found;
}

// Takes the first free pin on both sides, so calling it again on a filter with several pins uses
// the next one. ConnectDirect inserts no other filters.
HRESULT ConnectFilters(IGraphBuilder* pGraph, IBaseFilter* pUp, IBaseFilter* pDown, const AM_MEDIA_TYPE* pmt)
{
    IPin* out = FirstPin(pUp, PINDIR_OUTPUT, true);
    IPin* in = FirstPin(pDown, PINDIR_INPUT, true);
    HRESULT hr = (out && in) ? pGraph->ConnectDirect(out, in, pmt) : E_FAIL;
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}

HRESULT RunToCompletion(IGraphBuilder* pGraph, DWORD timeout)
{
    IMediaControl* pControl = NULL;
    IMediaEvent* pEvent = NULL;
    pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl));
    pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&pEvent));
    HRESULT hr = E_FAIL;
    if (pControl && pEvent) {
        // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h).
        hr = TestSupport::UseTestClock(pGraph);
        if (SUCCEEDED(hr))
            hr = pControl->Run();
        if (SUCCEEDED(hr)) {
            long code = 0;
            hr = pEvent->WaitForCompletion(static_cast<long>(timeout), &code);
            // The wait also succeeds when the graph ended through an error or user abort, which
            // must not count as completion.
            if (SUCCEEDED(hr) && code != EC_COMPLETE) hr = E_FAIL;
        }
        // Also reached after a failed start or a timeout, so the graph is not left partly running.
        pControl->Stop();
    }
    if (pControl) pControl->Release();
    if (pEvent) pEvent->Release();
    return hr;
}

std::wstring TempPath(const wchar_t* prefix, const wchar_t* extension)
{
    static LONG counter = 0;
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WCHAR name[MAX_PATH];
    // The folder from GetTempPathW already ends in a backslash. Prefix "chain" and extension
    // ".bin" in process 1234 give chain-1234-1.bin on the first call; the interlocked counter
    // keeps names apart between threads.
    swprintf(name, MAX_PATH, L"%ls%ls-%lu-%ld%ls", dir, prefix, GetCurrentProcessId(),
             InterlockedIncrement(&counter), extension);
    return name;
}

std::wstring OutputPath(const wchar_t* name, bool* pKeep)
{
    WCHAR dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"CHAIN_OUT_DIR", dir, MAX_PATH);
    // Zero means the variable is not set, and a value of MAX_PATH or more means it did not fit;
    // the 64 leave room for the file name.
    if (n > 0 && n < MAX_PATH - 64) {
        CreateDirectoryW(dir, NULL);
        *pKeep = true;
        return std::wstring(dir) + L"\\" + name;
    }
    *pKeep = false;
    // Just the extension of name survives here: "clip.avi" leads to a temporary .avi file, a name
    // without a dot to .bin.
    const wchar_t* dot = wcsrchr(name, L'.');
    return TempPath(L"chain", dot ? dot : L".bin");
}

// Shares write access so that a file still open in a writer can be read. A file that cannot be
// opened and an empty one both give an empty vector.
std::vector<BYTE> ReadWholeFile(const std::wstring& path)
{
    std::vector<BYTE> data;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return data;
    DWORD size = GetFileSize(h, NULL), got = 0;
    data.resize(size);
    if (size && !ReadFile(h, data.data(), size, &got, NULL)) got = 0;
    data.resize(got);
    CloseHandle(h);
    return data;
}

// Patterns ----------------------------------------------------------------------------------------

void PatternPixel(int f, int x, int y, BYTE* bgr)
{
    // Smooth ramps with a moving bar: survives scaling and lossy coding.
    bgr[0] = static_cast<BYTE>((x * 2 + f * 8) & 255);
    // Green does not depend on the frame, while blue moves by 8 and red by 16 per frame. Frame 1
    // at (10, 20) gives blue 28, green 40, red 31.
    bgr[1] = static_cast<BYTE>((y * 2) & 255);
    bgr[2] = static_cast<BYTE>(((x + y) / 2 + f * 16) & 255);
}

void FillPatternRGB(int f, BYTE* data, int width, int height, int bpp)
{
    // Rows are padded to four bytes: 5 pixels of 3 bytes take 16, not 15.
    int stride = (width * bpp + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        BYTE* row = data + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            PatternPixel(f, x, y, row + x * bpp);
            if (bpp == 4) row[x * 4 + 3] = 255;
        }
    }
}

// Two pixels share four bytes in the order Y, U, Y, V. The width must be even, since the last step
// writes a whole pair.
void FillPatternYUY2(int f, BYTE* data, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2) {
            BYTE a[3], b[3];
            PatternPixel(f, x, y, a);
            PatternPixel(f, x + 1, y, b);
            // Integer luma in video range: black gives 16, white 235.
            auto Y = [](const BYTE* p) { return ((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16; };
            // The pair has one chroma value, taken from its mean colour; grey ends up at 128 in
            // both U and V.
            int r = (a[2] + b[2]) / 2, g = (a[1] + b[1]) / 2, bl = (a[0] + b[0]) / 2;
            BYTE* d = data + (static_cast<size_t>(y) * width + x) * 2;
            d[0] = static_cast<BYTE>(Y(a));
            d[1] = static_cast<BYTE>(((-38 * r - 74 * g + 112 * bl + 128) >> 8) + 128);
            d[2] = static_cast<BYTE>(Y(b));
            d[3] = static_cast<BYTE>(((112 * r - 94 * g - 18 * bl + 128) >> 8) + 128);
        }
}

double PatternError(int f, const BYTE* data, int width, int height, int bpp, int pw, int ph)
{
    int stride = (width * bpp + 3) & ~3;
    double sum = 0;
    long count = 0;
    // Compare away from the edges and the ramps' wrap-around, where scaling blurs.
    for (int y = 2; y < height - 2; y += 3)
        for (int x = 2; x < width - 2; x += 3) {
            // Maps the frame position back to the pattern's size: x 50 in a 320 wide frame is 100
            // in a 640 wide pattern.
            int sx = x * pw / width, sy = y * ph / height;
            BYTE e[3], en[3];
            PatternPixel(f, sx, sy, e);
            PatternPixel(f, sx + 2, sy + 2, en);
            bool wrap = false;
            // Two pixels further on a ramp moves by a few steps, but by about 250 where it wraps,
            // so 64 separates the two cases. The pixel is checked in both directions.
            for (int c = 0; c < 3; ++c)
                if (abs(e[c] - en[c]) > 64) wrap = true;
            PatternPixel(f, sx > 2 ? sx - 2 : 0, sy > 2 ? sy - 2 : 0, en);
            for (int c = 0; c < 3; ++c)
                if (abs(e[c] - en[c]) > 64) wrap = true;
            if (wrap) continue;
            const BYTE* p = data + static_cast<size_t>(height - 1 - y) * stride + x * bpp;
            for (int c = 0; c < 3; ++c) sum += abs(p[c] - e[c]);
            count += 3;
        }
    // With nothing to compare, as in a frame 4 pixels high, the worst value is returned so that it
    // cannot pass as a match.
    return count ? sum / count : 255.0;
}

// Writes the same value to each interleaved channel. Passing the running sample index as first
// keeps the phase across blocks: after 480 frames the next call takes 480. Amplitude must stay
// within the 16-bit range.
void FillTone(short* out, int frames, int channels, int rate, double hz, double amplitude, long long first)
{
    for (int i = 0; i < frames; ++i) {
        double v = amplitude * sin(2 * M_PI * hz * static_cast<double>(first + i) / rate);
        for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<short>(lrint(v));
    }
}
