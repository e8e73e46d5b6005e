/*
 * Builds a RIFF AVI file as a stream of byte-addressed writes. Input pins pass samples to the
 * filter's WriteSample, which turns them into movi chunks that the output pin sends downstream
 * through WriteAt. The file is opened on the change from stopped to paused, and the streams and
 * index collected from then on live in memory until a checkpoint writes the index behind the last
 * chunk and the header at offset 0. Where both locks are needed, m_csFilter is taken before
 * m_csWrite; the sample path takes m_csWrite alone.
 */
#include "Tapewell/tests/AviMuxDouble/AviMuxDouble.h"

#include <mmreg.h>
#include <new>
#include <stdio.h>
#include <string.h>

namespace {

const int MAX_INPUTS = 16;
const DWORD OUTPUT_BUFFER = 4 * 1024 * 1024;
const DWORD HEADER_RESERVE = 8192;       // hdrl plus JUNK; movi follows
const DWORD AVIF_HASINDEX_ = 0x10;
const DWORD AVIF_ISINTERLEAVED_ = 0x100;
const DWORD AVIIF_KEYFRAME_ = 0x10;

void Put32(std::vector<BYTE>& b, DWORD v)
{
    b.push_back((BYTE)v);
    b.push_back((BYTE)(v >> 8));
    b.push_back((BYTE)(v >> 16));
    b.push_back((BYTE)(v >> 24));
}

void Put16(std::vector<BYTE>& b, WORD v)
{
    b.push_back((BYTE)v);
    b.push_back((BYTE)(v >> 8));
}

// Overwrites four bytes already in the buffer, so at + 4 must not exceed its size. Used for size
// fields that are known only after their contents have been appended.
void Set32(std::vector<BYTE>& b, size_t at, DWORD v)
{
    b[at] = (BYTE)v;
    b[at + 1] = (BYTE)(v >> 8);
    b[at + 2] = (BYTE)(v >> 16);
    b[at + 3] = (BYTE)(v >> 24);
}

// Starts a LIST or RIFF; returns the offset of its size field.
size_t BeginList(std::vector<BYTE>& b, FOURCC id, FOURCC type)
{
    Put32(b, id);
    size_t at = b.size();
    Put32(b, 0);
    Put32(b, type);
    return at;
}

// The size counts everything after the size field, including the list type. With the field at
// offset 4 and 12 bytes in the buffer, 12 - 4 - 4 = 4: a list that holds nothing but its type.
void EndList(std::vector<BYTE>& b, size_t at)
{
    Set32(b, at, (DWORD)(b.size() - at - 4));
}

// Euclid's algorithm; it returns a when b is 0. The caller passes two positive values, so the
// result can be used as a divisor.
LONGLONG Gcd(LONGLONG a, LONGLONG b)
{
    while (b) {
        LONGLONG t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Two decimal digits of the stream number, then the chunk kind: stream 1 with "wb" gives "01wb".
// MAX_INPUTS keeps n within two digits.
FOURCC StreamCkid(int n, const char* two)
{
    return mmioFOURCC('0' + n / 10, '0' + n % 10, two[0], two[1]);
}

}  // namespace

// ---- pins ----

CAviMuxInput::CAviMuxInput(CAviMuxDouble* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName, int nIndex)
    : CBaseInputPin(L"AviMuxInput", pFilter, pLock, phr, pName), m_pMux(pFilter), m_nIndex(nIndex), m_bEndOfStream(FALSE)
{
}

// Guards what __BeginFile later reads from the format block. Audio may be as short as 16 bytes, a
// WAVEFORMATEX without cbSize. Zero nBlockAlign or nAvgBytesPerSec is refused because block counts
// divide by the first and the header's rate comes from the second.
HRESULT CAviMuxInput::CheckMediaType(const CMediaType* pmt)
{
    if (IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) && IsEqualGUID(*pmt->FormatType(), FORMAT_VideoInfo)
        && pmt->FormatLength() >= sizeof(VIDEOINFOHEADER))
        return S_OK;
    if (IsEqualGUID(*pmt->Type(), MEDIATYPE_Audio) && IsEqualGUID(*pmt->FormatType(), FORMAT_WaveFormatEx)
        && pmt->FormatLength() >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
        const WAVEFORMATEX* pwfx = reinterpret_cast<const WAVEFORMATEX*>(pmt->Format());
        return pwfx->nBlockAlign != 0 && pwfx->nAvgBytesPerSec != 0 ? S_OK : S_FALSE;
    }
    return S_FALSE;
}

HRESULT CAviMuxInput::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr))
        m_pMux->OnInputConnected();
    return hr;
}

// Clears the flag left by an earlier run; otherwise OnEndOfStream would count this pin as finished
// as soon as another pin ended.
HRESULT CAviMuxInput::Active()
{
    m_bEndOfStream = FALSE;
    return CBaseInputPin::Active();
}

// The base class decides first whether the sample may be taken. Anything but S_OK, including the
// S_FALSE of a flush, goes back upstream and nothing is written.
STDMETHODIMP CAviMuxInput::Receive(IMediaSample* pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_pMux->WriteSample(m_nIndex, pSample);
}

STDMETHODIMP CAviMuxInput::EndOfStream()
{
    if (CheckStreaming() != S_OK)
        return S_OK;
    // Set before the call, because OnEndOfStream looks at this pin's flag along with the others.
    m_bEndOfStream = TRUE;
    m_pMux->OnEndOfStream();
    return S_OK;
}

CAviMuxOutput::CAviMuxOutput(CAviMuxDouble* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(L"AviMuxOutput", pFilter, pLock, phr, L"AVI Out")
{
}

HRESULT CAviMuxOutput::CheckMediaType(const CMediaType* pmt)
{
    return IsEqualGUID(*pmt->Type(), MEDIATYPE_Stream) ? S_OK : S_FALSE;
}

HRESULT CAviMuxOutput::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(&MEDIASUBTYPE_Avi);
    pmt->SetSampleSize(1);
    pmt->SetTemporalCompression(FALSE);
    return S_OK;
}

HRESULT CAviMuxOutput::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps)
{
    pProps->cBuffers = 2;
    pProps->cbBuffer = OUTPUT_BUFFER;
    // An alignment of 0 is not a usable request; 1 means no constraint.
    if (pProps->cbAlign == 0)
        pProps->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProps, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < (long)OUTPUT_BUFFER ? E_FAIL : S_OK;
}

// Splits the data over as many buffers as it needs: 10 MB with 4 MB buffers goes out as 4, 4 and 2
// MB. Returns only after the last piece is delivered or one fails, so a failure can leave the
// earlier pieces written.
HRESULT CAviMuxOutput::WriteAt(DWORD dwOffset, const BYTE* pData, DWORD cbData)
{
    while (cbData > 0) {
        IMediaSample* pSample = NULL;
        HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
        if (FAILED(hr))
            return hr;
        BYTE* p = NULL;
        pSample->GetPointer(&p);
        DWORD cb = cbData < (DWORD)pSample->GetSize() ? cbData : (DWORD)pSample->GetSize();
        memcpy(p, pData, cb);
        pSample->SetActualDataLength(cb);
        // Start and stop are byte positions, not times: 100 bytes at offset 8204 are stamped 8204
        // to 8304.
        REFERENCE_TIME t0 = dwOffset, t1 = (REFERENCE_TIME)dwOffset + cb;
        pSample->SetTime(&t0, &t1);
        hr = Deliver(pSample);
        pSample->Release();
        // A downstream S_FALSE means the data was refused, so it becomes E_FAIL; callers test with
        // FAILED and would otherwise count the bytes as written.
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
        dwOffset += cb;
        pData += cb;
        cbData -= cb;
    }
    return S_OK;
}

// ---- filter ----

CUnknown* WINAPI CAviMuxDouble::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CAviMuxDouble* p = new (std::nothrow) CAviMuxDouble(pUnk, &hr);
    if (p == NULL)
        hr = E_OUTOFMEMORY;
    else if (FAILED(hr)) {
        delete p;
        p = NULL;
    }
    if (phr)
        *phr = hr;
    return p;
}

CAviMuxDouble::CAviMuxDouble(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(L"AviMuxDouble", pUnk, &m_csFilter, CLSID_AviDest, phr),
      m_pOutput(NULL),
      m_mode(INTERLEAVE_CAPTURE),
      m_rtInterleave(10000000),
      m_rtPreroll(0),
      m_bFileOpen(false),
      m_bDirty(false),
      m_dwHeaderSize(0),
      m_dwMoviEnd(0),
      m_PrevState(State_Stopped)
{
    m_pOutput = new (std::nothrow) CAviMuxOutput(this, &m_csFilter, phr);
    // With no inputs yet, the check for a free pin finds none and the first one, "Input 01", is
    // created.
    OnInputConnected();
}

CAviMuxDouble::~CAviMuxDouble()
{
    delete m_pOutput;
    for (CAviMuxInput* p : m_inputs)
        delete p;
}

STDMETHODIMP CAviMuxDouble::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IConfigInterleaving))
        return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CAviMuxDouble::GetPinCount()
{
    return 1 + (int)m_inputs.size();
}

// Pin 0 is the output and pin n is m_inputs[n - 1], so the pin index here is one more than the
// index an input passes to WriteSample.
CBasePin* CAviMuxDouble::GetPin(int n)
{
    if (n == 0)
        return m_pOutput;
    if (n > 0 && n <= (int)m_inputs.size())
        return m_inputs[n - 1];
    return NULL;
}

// Keeps one unconnected input available until MAX_INPUTS is reached. Pins are only appended, so an
// input's index stays equal to its place in m_inputs until the destructor deletes it.
void CAviMuxDouble::OnInputConnected()
{
    for (CAviMuxInput* p : m_inputs)
        if (!p->IsConnected())
            return;
    if ((int)m_inputs.size() >= MAX_INPUTS)
        return;
    WCHAR szName[16];
    _snwprintf(szName, 16, L"Input %02d", (int)m_inputs.size() + 1);
    // _snwprintf leaves the buffer unterminated when the text fills it.
    szName[15] = 0;
    HRESULT hr = S_OK;
    CAviMuxInput* p = new (std::nothrow) CAviMuxInput(this, &m_csFilter, &hr, szName, (int)m_inputs.size());
    if (p != NULL) {
        m_inputs.push_back(p);
        // Tells pin enumerators already handed out that their list is out of date.
        IncrementPinVersion();
    }
}

STDMETHODIMP CAviMuxDouble::put_Mode(InterleavingMode mode)
{
    m_mode = mode;
    return S_OK;
}

STDMETHODIMP CAviMuxDouble::get_Mode(InterleavingMode* pMode)
{
    if (pMode == NULL)
        return E_POINTER;
    *pMode = m_mode;
    return S_OK;
}

// A NULL argument leaves that setting as it is, so either value can be changed alone.
STDMETHODIMP CAviMuxDouble::put_Interleaving(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll)
{
    if (prtInterleave)
        m_rtInterleave = *prtInterleave;
    if (prtPreroll)
        m_rtPreroll = *prtPreroll;
    return S_OK;
}

STDMETHODIMP CAviMuxDouble::get_Interleaving(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll)
{
    if (prtInterleave)
        *prtInterleave = m_rtInterleave;
    if (prtPreroll)
        *prtPreroll = m_rtPreroll;
    return S_OK;
}

// Pin and stream numbers differ when an earlier input is unconnected: if only "Input 02" is
// connected, pin 1 is stream 0. Returns -1 for a pin that was not connected when the file was
// begun.
int CAviMuxDouble::__StreamOfPin(int nPin) const
{
    for (size_t i = 0; i < m_streams.size(); i++)
        if (m_streams[i].pin == nPin)
            return (int)i;
    return -1;
}

STDMETHODIMP CAviMuxDouble::Pause()
{
    CAutoLock lock(&m_csFilter);
    // Read before the base call, which changes m_State.
    const FILTER_STATE prev = m_State;
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    // Only a start from stopped begins a new file. The base Pause comes first because it activates
    // the pins, and the opening checkpoint needs the output pin's buffers. A pause after running
    // completes the file so far but leaves it open, so that running again appends to it.
    if (prev == State_Stopped) {
        CAutoLock write(&m_csWrite);
        hr = __BeginFile();
    } else if (prev == State_Running) {
        CAutoLock write(&m_csWrite);
        __Checkpoint(L"pause");
    }
    return hr;
}

STDMETHODIMP CAviMuxDouble::Stop()
{
    CAutoLock lock(&m_csFilter);
    {
        CAutoLock write(&m_csWrite);
        // Must come before the base Stop, which deactivates the output pin and ends delivery.
        // Without new chunks since the last successful checkpoint the file is already complete and
        // nothing is rewritten.
        if (m_bFileOpen && m_bDirty)
            __Checkpoint(L"stop");
        m_bFileOpen = false;
    }
    return CBaseFilter::Stop();
}

// Takes a snapshot of the connected inputs in pin order; the position in m_streams becomes the
// stream number in chunk ids and in the header. Expects m_csWrite to be held.
HRESULT CAviMuxDouble::__BeginFile()
{
    m_streams.clear();
    m_index.clear();
    m_bDirty = false;
    for (size_t i = 0; i < m_inputs.size(); i++) {
        CAviMuxInput* pin = m_inputs[i];
        if (!pin->IsConnected())
            continue;
        const CMediaType& mt = pin->Type();
        Stream s;
        s.pin = (int)i;
        if (IsEqualGUID(*mt.Type(), MEDIATYPE_Video)) {
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
            s.video = true;
            s.compressed = vih->bmiHeader.biCompression != BI_RGB && vih->bmiHeader.biCompression != BI_BITFIELDS;
            const BYTE* bmi = reinterpret_cast<const BYTE*>(&vih->bmiHeader);
            // The format runs from bmiHeader to the end of the block, so a palette or codec data
            // behind the BITMAPINFOHEADER is kept.
            DWORD cb = mt.FormatLength() - (DWORD)offsetof(VIDEOINFOHEADER, bmiHeader);
            if (cb < sizeof(BITMAPINFOHEADER))
                cb = sizeof(BITMAPINFOHEADER);
            s.format.assign(bmi, bmi + cb);
            // In 100 ns units, about 30 frames per second when the type gives no rate. It must be
            // positive, since __BuildHeader divides by it.
            s.frameTime = vih->AvgTimePerFrame > 0 ? vih->AvgTimePerFrame : 333333;
        } else {
            const WAVEFORMATEX* pwfx = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
            // A full WAVEFORMATEX takes its 18 bytes plus cbSize, cut to what the block really
            // holds; a shorter block is copied as 16 bytes.
            DWORD cb = mt.FormatLength() >= sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) + pwfx->cbSize : 16;
            if (cb > mt.FormatLength())
                cb = mt.FormatLength();
            s.format.assign(mt.Format(), mt.Format() + cb);
            s.blockAlign = pwfx->nBlockAlign ? pwfx->nBlockAlign : 1;
            s.bytesPerSecond = pwfx->nAvgBytesPerSec;
        }
        m_streams.push_back(s);
    }
    m_dwHeaderSize = HEADER_RESERVE;
    // The 12 bytes are the movi list's id, size and type, so the first chunk goes to 8192 + 12 =
    // 8204.
    m_dwMoviEnd = m_dwHeaderSize + 12;
    m_bFileOpen = true;
    // A complete, empty file from the start.
    m_bDirty = true;
    return __Checkpoint(L"start");
}

// Lays out everything before the first chunk from the current stream totals. It changes no state,
// so each checkpoint can build it afresh and write it over the previous one.
std::vector<BYTE> CAviMuxDouble::__BuildHeader(DWORD cbFile, DWORD cbMovi) const
{
    std::vector<BYTE> b;
    size_t riff = BeginList(b, mmioFOURCC('R', 'I', 'F', 'F'), mmioFOURCC('A', 'V', 'I', ' '));
    size_t hdrl = BeginList(b, mmioFOURCC('L', 'I', 'S', 'T'), mmioFOURCC('h', 'd', 'r', 'l'));

    const Stream* firstVideo = NULL;
    DWORD maxChunk = 0;
    DWORD bytesPerSec = 0;
    for (const Stream& s : m_streams) {
        if (s.video && firstVideo == NULL)
            firstVideo = &s;
        if (s.maxChunk > maxChunk)
            maxChunk = s.maxChunk;
        // Video is estimated as its largest chunk at the full frame rate: 921600 bytes at a frame
        // time of 400000 give 23040000 bytes per second. The product is 64-bit because it would
        // overflow a DWORD.
        bytesPerSec += s.video ? (DWORD)((LONGLONG)s.maxChunk * 10000000 / s.frameTime) : s.bytesPerSecond;
    }
    Put32(b, mmioFOURCC('a', 'v', 'i', 'h'));
    // The fields that follow must add up to exactly these 56 bytes; the same holds for each strh
    // below.
    Put32(b, 56);
    // From 100 ns units to microseconds: 333333 becomes 33333.
    Put32(b, firstVideo ? (DWORD)(firstVideo->frameTime / 10) : 0);
    Put32(b, bytesPerSec);
    Put32(b, 0);
    Put32(b, AVIF_HASINDEX_ | AVIF_ISINTERLEAVED_);
    Put32(b, firstVideo ? firstVideo->length : 0);
    Put32(b, 0);
    Put32(b, (DWORD)m_streams.size());
    Put32(b, maxChunk + 8);
    const BITMAPINFOHEADER* bih = firstVideo ? reinterpret_cast<const BITMAPINFOHEADER*>(firstVideo->format.data()) : NULL;
    Put32(b, bih ? (DWORD)bih->biWidth : 0);
    // A negative biHeight marks a top-down bitmap; the header carries the plain height.
    Put32(b, bih ? (DWORD)(bih->biHeight < 0 ? -bih->biHeight : bih->biHeight) : 0);
    for (int i = 0; i < 4; i++)
        Put32(b, 0);

    for (const Stream& s : m_streams) {
        size_t strl = BeginList(b, mmioFOURCC('L', 'I', 'S', 'T'), mmioFOURCC('s', 't', 'r', 'l'));
        Put32(b, mmioFOURCC('s', 't', 'r', 'h'));
        Put32(b, 56);
        if (s.video) {
            const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(s.format.data());
            LONGLONG scale = s.frameTime, rate = 10000000;
            // Rate over scale is frames per second in lowest terms: a frame time of 400000 gives
            // scale 1 and rate 25, while 333333 shares no factor with 10000000 and stays as it is.
            LONGLONG g = Gcd(scale, rate);
            Put32(b, mmioFOURCC('v', 'i', 'd', 's'));
            Put32(b, s.compressed ? h->biCompression : 0);
            Put32(b, 0);
            Put16(b, 0);
            Put16(b, 0);
            Put32(b, 0);
            Put32(b, (DWORD)(scale / g));
            Put32(b, (DWORD)(rate / g));
            Put32(b, 0);
            Put32(b, s.length);
            Put32(b, s.maxChunk);
            Put32(b, (DWORD)-1);
            Put32(b, 0);
            Put16(b, 0);
            Put16(b, 0);
            Put16(b, (WORD)h->biWidth);
            Put16(b, (WORD)(h->biHeight < 0 ? -h->biHeight : h->biHeight));
        } else {
            Put32(b, mmioFOURCC('a', 'u', 'd', 's'));
            Put32(b, 0);
            Put32(b, 0);
            Put16(b, 0);
            Put16(b, 0);
            Put32(b, 0);
            // For audio, rate over scale is blocks per second: 176400 / 4 = 44100. The length
            // field is in the same unit.
            Put32(b, s.blockAlign);
            Put32(b, s.bytesPerSecond);
            Put32(b, 0);
            Put32(b, s.length);
            Put32(b, s.maxChunk);
            Put32(b, (DWORD)-1);
            Put32(b, s.blockAlign);
            for (int i = 0; i < 4; i++)
                Put16(b, 0);
        }
        Put32(b, mmioFOURCC('s', 't', 'r', 'f'));
        Put32(b, (DWORD)s.format.size());
        b.insert(b.end(), s.format.begin(), s.format.end());
        // RIFF chunks start on even offsets. The pad byte is left out of the strf size written
        // above but counted in the enclosing strl.
        if (b.size() & 1)
            b.push_back(0);
        EndList(b, strl);
    }
    EndList(b, hdrl);

    // JUNK up to the reserve, then the movi list header.
    const DWORD junkStart = (DWORD)b.size();
    // For a stream list ending at offset 500 the JUNK size is 8192 - 500 - 8 = 7684, which puts
    // the movi list at 8192, where the chunk offsets expect it.
    if (junkStart + 8 <= m_dwHeaderSize) {
        Put32(b, mmioFOURCC('J', 'U', 'N', 'K'));
        Put32(b, m_dwHeaderSize - junkStart - 8);
        b.resize(m_dwHeaderSize, 0);
    }
    Put32(b, mmioFOURCC('L', 'I', 'S', 'T'));
    Put32(b, cbMovi);
    Put32(b, mmioFOURCC('m', 'o', 'v', 'i'));
    // EndList cannot close the RIFF list, since the chunks and the index it must cover are not in
    // this buffer.
    Set32(b, riff, cbFile - 8);
    return b;
}

// Makes the file readable as it stands. m_dwMoviEnd does not move, so the next chunk overwrites
// this index and a later checkpoint writes a longer one further on. Call with m_csWrite held;
// returns S_FALSE when no file is open.
HRESULT CAviMuxDouble::__Checkpoint(LPCWSTR pszWhen)
{
    (void)pszWhen;
    if (!m_bFileOpen)
        return S_FALSE;
    // The index at the end of the chunks, then the header that covers it.
    std::vector<BYTE> idx;
    Put32(idx, mmioFOURCC('i', 'd', 'x', '1'));
    Put32(idx, (DWORD)(m_index.size() * 16));
    for (const IndexEntry& e : m_index) {
        Put32(idx, e.ckid);
        Put32(idx, e.flags);
        Put32(idx, e.offset);
        Put32(idx, e.size);
    }
    HRESULT hr = m_pOutput->WriteAt(m_dwMoviEnd, idx.data(), (DWORD)idx.size());
    if (FAILED(hr))
        return hr;
    const DWORD cbFile = m_dwMoviEnd + (DWORD)idx.size();
    // Counted from the movi type field: with no chunks, 8204 - 8200 = 4, the type alone.
    const DWORD cbMovi = m_dwMoviEnd - (m_dwHeaderSize + 8);
    std::vector<BYTE> header = __BuildHeader(cbFile, cbMovi);
    hr = m_pOutput->WriteAt(0, header.data(), (DWORD)header.size());
    if (SUCCEEDED(hr))
        m_bDirty = false;
    return hr;
}

HRESULT CAviMuxDouble::__WriteChunk(Stream& s, FOURCC ckid, const BYTE* pData, DWORD cbData, BOOL bKey)
{
    std::vector<BYTE> chunk;
    chunk.reserve(cbData + 10);
    Put32(chunk, ckid);
    Put32(chunk, cbData);
    if (cbData)
        chunk.insert(chunk.end(), pData, pData + cbData);
    // The pad keeps the next chunk even and is counted only in m_dwMoviEnd: 5 data bytes take 14
    // in the file, while the chunk header and the index say 5.
    if (chunk.size() & 1)
        chunk.push_back(0);
    HRESULT hr = m_pOutput->WriteAt(m_dwMoviEnd, chunk.data(), (DWORD)chunk.size());
    if (FAILED(hr))
        return hr;
    // Offsets are relative to the movi type field, so the first chunk is at 4. Index and
    // m_dwMoviEnd change only after a successful write; after a failure the next chunk goes to the
    // same place.
    IndexEntry e = {ckid, bKey ? AVIIF_KEYFRAME_ : 0, m_dwMoviEnd - (m_dwHeaderSize + 8), cbData};
    m_index.push_back(e);
    m_dwMoviEnd += (DWORD)chunk.size();
    if (cbData > s.maxChunk)
        s.maxChunk = cbData;
    m_bDirty = true;
    return S_OK;
}

// Chunks land in the file in the order in which samples get this lock. S_FALSE asks the upstream
// filter to send no more.
HRESULT CAviMuxDouble::WriteSample(int nPin, IMediaSample* pSample)
{
    CAutoLock write(&m_csWrite);
    if (!m_bFileOpen)
        return VFW_E_WRONG_STATE;
    const int n = __StreamOfPin(nPin);
    if (n < 0)
        return E_UNEXPECTED;
    Stream& s = m_streams[n];
    BYTE* pData = NULL;
    pSample->GetPointer(&pData);
    const DWORD cb = (DWORD)pSample->GetActualDataLength();
    // Keep well inside a standard RIFF file.
    if ((ULONGLONG)m_dwMoviEnd + cb + 16 * (m_index.size() + 2) > 0x7FF00000ULL)
        return S_FALSE;

    if (s.video) {
        const FOURCC ckid = StreamCkid(n, s.compressed ? "dc" : "db");
        LONGLONG m0 = 0, m1 = 0;
        if (pSample->GetMediaTime(&m0, &m1) == S_OK) {
            // The first sample sets the starting point, so a stream that begins at frame 50 gets
            // no empty chunks before it.
            if (s.nextFrame < 0)
                s.nextFrame = m0;
            // Frames missing in between are kept as empty chunks, so that time stays right.
            for (LONGLONG f = s.nextFrame; f < m0 && f < s.nextFrame + 300; f++) {
                HRESULT hr = __WriteChunk(s, ckid, NULL, 0, FALSE);
                if (FAILED(hr))
                    return hr;
                s.length++;
            }
            // A sample with an earlier media time is still written but does not move the expected
            // frame back.
            if (m0 >= s.nextFrame)
                s.nextFrame = m0 + 1;
        }
        // Uncompressed frames each stand alone and are marked as key frames; compressed ones
        // follow the sample's sync point flag.
        HRESULT hr = __WriteChunk(s, ckid, pData, cb, s.compressed ? pSample->IsSyncPoint() == S_OK : TRUE);
        if (FAILED(hr))
            return hr;
        s.length++;
    } else {
        HRESULT hr = __WriteChunk(s, StreamCkid(n, "wb"), pData, cb, TRUE);
        if (FAILED(hr))
            return hr;
        // Whole blocks, not bytes: 8820 bytes with a block of 4 add 2205.
        s.length += cb / s.blockAlign;
    }
    return S_OK;
}

// Acts once the last connected input has ended; unconnected ones do not hold it up. The checkpoint
// goes out before the end-of-stream notice, so downstream has the complete file first, and the
// write lock is released before that notice.
void CAviMuxDouble::OnEndOfStream()
{
    for (CAviMuxInput* p : m_inputs)
        if (p->IsConnected() && !p->AtEndOfStream())
            return;
    {
        CAutoLock write(&m_csWrite);
        __Checkpoint(L"end of stream");
    }
    m_pOutput->DeliverEndOfStream();
}
