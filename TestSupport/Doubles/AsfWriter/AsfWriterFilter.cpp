/*
 * A DirectShow sink filter that writes its input to an ASF file through CAsfFile. Applying a
 * profile creates one input pin per profile stream; PrepareToStream then opens the file with a
 * stream for each connected pin, samples go from the pin's Receive to the filter's __Receive, and
 * Stop finishes the file. m_csFilter guards configuration and m_csWrite the file and the per-pin
 * counters, and where both are needed m_csFilter is taken first. m_csEos guards the end-of-stream
 * flag. A pin's index is its position in m_profile, which may differ from its stream index in the
 * file.
 */
#include "TestSupport/Doubles/AsfWriter/AsfWriterFilter.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
// Major types that ConfigureFilterUsingProfile compares the profile's streams with.
const GUID kVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Limits width and height, which keeps an RGB24 frame within 4096 * 4096 * 3 = 50331648 bytes,
// well inside a DWORD.
const int kMaxSize = 4096;
}

// Pins -------------------------------------------------------------------------------------------

CAsfInputPin::CAsfInputPin(CAsfWriterFilter* pOwner, HRESULT* phr, LPCWSTR pName, size_t index, bool video)
    : CBaseInputPin(TEXT("ASF writer input"), pOwner, &pOwner->m_csFilter, phr, pName), m_bEos(false), m_llCount(0),
      m_pOwner(pOwner), m_index(index), m_bVideo(video)
{
}

// The frame size is not compared with the profile's. The file is declared with the profile's size,
// and __Receive hands the converter both pictures with their own sizes.
HRESULT CAsfInputPin::CheckMediaType(const CMediaType* pmt)
{
    const CAsfWriterFilter::ProfileStream& p = m_pOwner->m_profile[m_index];
    if (m_bVideo) {
        PixelKind k = VideoPixelKind(pmt);
        return (k == PIXEL_RGB24 || k == PIXEL_RGB32 || k == PIXEL_YUY2) && pmt->formattype == FORMAT_VideoInfo
                   ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (pmt->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* w = WaveFormat(pmt);
    if (!IsPcmFormat(w) || (w->wBitsPerSample != 16 && w->wBitsPerSample != 8)) return VFW_E_TYPE_NOT_ACCEPTED;
    // The system writer resamples PCM of any rate and channel count to the profile's audio; this
    // one stores the PCM as it comes.
    (void)p;
    return S_OK;
}

HRESULT CAsfInputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    // One type is offered, at position 0. It suggests the profile's values, but CheckMediaType
    // decides what is accepted and takes more than this.
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    const CAsfWriterFilter::ProfileStream& p = m_pOwner->m_profile[m_index];
    if (m_bVideo) return MakeVideoType(pmt, PIXEL_RGB24, p.width, p.height, p.frameTime) ? S_OK : E_OUTOFMEMORY;
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = p.channels;
    wfx.nSamplesPerSec = p.rate;
    wfx.wBitsPerSample = 16;
    // Two bytes per 16-bit sample: stereo at 44100 Hz gives blocks of 4 bytes and 176400 bytes per
    // second.
    wfx.nBlockAlign = static_cast<WORD>(2 * p.channels);
    wfx.nAvgBytesPerSec = p.rate * wfx.nBlockAlign;
    return CreateAudioMediaType(&wfx, pmt, TRUE);
}

STDMETHODIMP CAsfInputPin::Receive(IMediaSample* pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The test is against S_OK and not FAILED, because the base class answers S_FALSE while
    // flushing and such a sample must not reach the file.
    if (hr != S_OK) return hr;
    return m_pOwner->__Receive(this, pSample);
}

STDMETHODIMP CAsfInputPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    {
        // The flag is read by other pins' threads in __EndOfStream, hence the lock. The inner
        // block releases it first, so that the filter does not report the end of stream with the
        // write lock held.
        CAutoLock lock(&m_pOwner->m_csWrite);
        m_bEos = true;
    }
    return m_pOwner->__EndOfStream();
}

// Advanced interface ---------------------------------------------------------------------------------

STDMETHODIMP CAsfWriterAdvanced::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    // IUnknown is answered with this object and not with the filter, so it has a COM identity of
    // its own. Its lifetime is the filter's, as AddRef and Release below go to the owner.
    if (riid == IID_IUnknown || riid == IID_IWMWriterAdvanced || riid == IID_IWMWriterAdvanced2) {
        *ppv = static_cast<IWMWriterAdvanced2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}
STDMETHODIMP_(ULONG) CAsfWriterAdvanced::AddRef() { return m_pOwner->AddRef(); }
STDMETHODIMP_(ULONG) CAsfWriterAdvanced::Release() { return m_pOwner->Release(); }
STDMETHODIMP CAsfWriterAdvanced::GetSinkCount(DWORD* p) { if (!p) return E_POINTER; *p = 1; return S_OK; }
STDMETHODIMP CAsfWriterAdvanced::GetSink(DWORD, IWMWriterSink** pp) { if (pp) *pp = NULL; return E_NOTIMPL; }
STDMETHODIMP CAsfWriterAdvanced::AddSink(IWMWriterSink*) { return E_NOTIMPL; }
STDMETHODIMP CAsfWriterAdvanced::RemoveSink(IWMWriterSink*) { return E_NOTIMPL; }
STDMETHODIMP CAsfWriterAdvanced::WriteStreamSample(WORD, QWORD, DWORD, QWORD, DWORD, INSSBuffer*) { return E_NOTIMPL; }
STDMETHODIMP CAsfWriterAdvanced::SetLiveSource(WINBOOL) { return S_OK; }
STDMETHODIMP CAsfWriterAdvanced::IsRealTime(WINBOOL* p) { if (!p) return E_POINTER; *p = FALSE; return S_OK; }
STDMETHODIMP CAsfWriterAdvanced::GetWriterTime(QWORD* p) { if (!p) return E_POINTER; *p = 0; return S_OK; }
STDMETHODIMP CAsfWriterAdvanced::GetStatistics(WORD, WM_WRITER_STATISTICS* p) { if (p) ZeroMemory(p, sizeof(*p)); return S_OK; }
STDMETHODIMP CAsfWriterAdvanced::SetSyncTolerance(DWORD) { return S_OK; }
STDMETHODIMP CAsfWriterAdvanced::GetSyncTolerance(DWORD* p) { if (!p) return E_POINTER; *p = 3000; return S_OK; }

// Joins input number and name, so that input 1 and "Name" give "1:Name" and equal names on two
// inputs stay apart. The buffer holds the longest case, ten digits, the colon and the terminator.
static std::wstring SettingKey(DWORD input, LPCWSTR name)
{
    WCHAR k[16];
    swprintf(k, 16, L"%lu:", input);
    return std::wstring(k) + name;
}

STDMETHODIMP CAsfWriterAdvanced::GetInputSetting(DWORD dwInputNum, LPCWSTR pszName, WMT_ATTR_DATATYPE* pType,
                                                 BYTE* pValue, WORD* pcbLength)
{
    if (!pszName || !pType || !pcbLength) return E_POINTER;
    CAutoLock lock(&m_pOwner->m_csFilter);
    // Each stored entry is one byte of type followed by the value, as SetInputSetting lays it out.
    auto it = m_pOwner->m_settings.find(SettingKey(dwInputNum, pszName));
    if (it == m_pOwner->m_settings.end()) return static_cast<HRESULT>(0xC00D07F0L);   // no such attribute
    *pType = static_cast<WMT_ATTR_DATATYPE>(it->second[0]);
    WORD n = static_cast<WORD>(it->second.size() - 1);
    // With a null pValue the caller gets the type and the length, and can then call again with a
    // buffer of that size.
    if (pValue) {
        if (*pcbLength < n) return static_cast<HRESULT>(0xC00D001AL);
        memcpy(pValue, it->second.data() + 1, n);
    }
    *pcbLength = n;
    return S_OK;
}

STDMETHODIMP CAsfWriterAdvanced::SetInputSetting(DWORD dwInputNum, LPCWSTR pszName, WMT_ATTR_DATATYPE Type,
                                                 const BYTE* pValue, WORD cbLength)
{
    if (!pszName || (cbLength && !pValue)) return E_POINTER;
    CAutoLock lock(&m_pOwner->m_csFilter);
    // Before a profile is set the list is empty, so each input number is refused.
    if (dwInputNum >= m_pOwner->m_profile.size()) return E_INVALIDARG;
    // One byte more than the value, for the type in front: a 4-byte value is stored as 5 bytes. A
    // zero length is allowed and leaves the type alone.
    std::vector<BYTE> v(1 + cbLength);
    v[0] = static_cast<BYTE>(Type);
    if (cbLength) memcpy(v.data() + 1, pValue, cbLength);
    m_pOwner->m_settings[SettingKey(dwInputNum, pszName)] = v;
    return S_OK;
}

// Filter ------------------------------------------------------------------------------------------------

CUnknown* CALLBACK CAsfWriterFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CAsfWriterFilter* p = new (std::nothrow) CAsfWriterFilter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CAsfWriterFilter::CAsfWriterFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CSinkFilter(TEXT("WM ASF Writer"), pUnk, CLSID_WMAsfWriter), m_advanced(this), m_seeking(this), m_pProfile(NULL),
      m_dwMode(0), m_bIndex(TRUE), m_bComplete(false)
{
    (void)phr;
}

CAsfWriterFilter::~CAsfWriterFilter()
{
    // Finishes the file if it is still open. This comes before the members it works with are
    // destroyed.
    m_file.Close();
    __DeletePins();
    if (m_pProfile) m_pProfile->Release();
}

void CAsfWriterFilter::__DeletePins()
{
    // The filter owns its pins through raw pointers. ConfigureFilterUsingProfile comes here only
    // after finding them all unconnected.
    for (CAsfInputPin* p : m_pins) delete p;
    m_pins.clear();
    // Makes enumerators that are already out notice that the pin list has changed.
    IncrementPinVersion();
}

// The writer's advanced interfaces are not answered here; callers reach them through QueryService.
// Seeking is handled by a separate member object.
STDMETHODIMP CAsfWriterFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IConfigAsfWriter) return GetInterface(static_cast<IConfigAsfWriter*>(this), ppv);
    if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IFileSinkFilter2) return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (riid == IID_IServiceProvider) return GetInterface(static_cast<IServiceProvider*>(this), ppv);
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), ppv);
    return CSinkFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CAsfWriterFilter::GetPinCount()
{
    CAutoLock lock(&m_csFilter);
    return static_cast<int>(m_pins.size());
}

CBasePin* CAsfWriterFilter::GetPin(int n)
{
    CAutoLock lock(&m_csFilter);
    // The pointer carries no added reference, as is usual for GetPin in the base classes.
    return n >= 0 && n < static_cast<int>(m_pins.size()) ? m_pins[n] : NULL;
}

STDMETHODIMP CAsfWriterFilter::ConfigureFilterUsingProfileId(DWORD) { return E_NOTIMPL; }
STDMETHODIMP CAsfWriterFilter::GetCurrentProfileId(DWORD* p) { if (p) *p = 0; return E_NOTIMPL; }
STDMETHODIMP CAsfWriterFilter::ConfigureFilterUsingProfileGuid(REFGUID) { return E_NOTIMPL; }
STDMETHODIMP CAsfWriterFilter::GetCurrentProfileGuid(GUID* p) { if (p) *p = GUID_NULL; return E_NOTIMPL; }

// Reads and checks the whole profile into a local list first, so that a profile refused on the way
// leaves the present pins, profile and settings untouched. Only then are the pins replaced. The
// filter must be stopped and its pins unconnected, because the old pins are deleted.
STDMETHODIMP CAsfWriterFilter::ConfigureFilterUsingProfile(IWMProfile* pProfile)
{
    if (!pProfile) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    for (CAsfInputPin* p : m_pins)
        if (p->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    DWORD count = 0;
    HRESULT hr = pProfile->GetStreamCount(&count);
    if (FAILED(hr)) return hr;
    // ASF allows at most 63 streams in a file.
    if (count == 0 || count > 63) return E_INVALIDARG;
    std::vector<ProfileStream> streams;
    for (DWORD i = 0; i < count; ++i) {
        IWMStreamConfig* sc = NULL;
        hr = pProfile->GetStream(i, &sc);
        if (FAILED(hr)) return hr;
        ProfileStream ps = {};
        GUID type = GUID_NULL;
        sc->GetStreamType(&type);
        sc->GetStreamNumber(&ps.number);
        sc->GetBitrate(&ps.bitrate);
        IWMMediaProps* props = NULL;
        hr = sc->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props));
        // Released before the result is checked, so the early return does not leak it; props below
        // is handled the same way.
        sc->Release();
        if (FAILED(hr)) return hr;
        DWORD cb = 0;
        hr = props->GetMediaType(NULL, &cb);
        // The first call asks for the size alone. The buffer is never smaller than the structure,
        // so reading its fixed fields through the cast stays in bounds.
        std::vector<BYTE> buf(cb > sizeof(WM_MEDIA_TYPE) ? cb : sizeof(WM_MEDIA_TYPE));
        WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(buf.data());
        if (SUCCEEDED(hr)) hr = props->GetMediaType(mt, &cb);
        props->Release();
        if (FAILED(hr)) return hr;
        // The stream number has to fit the seven bits that CAsfFile gives it in the packet and
        // stream headers.
        if (ps.number < 1 || ps.number > 127) return E_INVALIDARG;
        if (type == kVideo) {
            if (mt->formattype != WMFORMAT_VideoInfo || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            ps.video = true;
            ps.width = vih->bmiHeader.biWidth;
            // A negative height marks a top-down picture; the profile entry keeps just the size.
            ps.height = abs(vih->bmiHeader.biHeight);
            ps.frameTime = vih->AvgTimePerFrame;
            if (ps.width <= 0 || ps.height <= 0 || ps.width > kMaxSize || ps.height > kMaxSize) return E_INVALIDARG;
            if (ps.frameTime <= 0 || ps.frameTime > 100000000) return E_INVALIDARG;   // 0.1 to 10^7 fps
        } else if (type == kAudio) {
            if (mt->formattype != WMFORMAT_WaveFormatEx || mt->cbFormat < sizeof(PCMWAVEFORMAT)) return E_INVALIDARG;
            const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
            ps.rate = w->nSamplesPerSec;
            ps.channels = w->nChannels;
            // Values are copied out because the format block belongs to buf, which ends with this
            // pass of the loop.
            ps.formatTag = w->wFormatTag;
            if (ps.rate == 0 || ps.rate > 192000 || ps.channels == 0 || ps.channels > 8) return E_INVALIDARG;
        } else {
            return E_INVALIDARG;   // script streams have no input here
        }
        streams.push_back(ps);
    }
    __DeletePins();
    // Set before the pins are created, since pin i looks up m_profile[i] for its types.
    m_profile = streams;
    int audio = 0, video = 0;
    for (size_t i = 0; i < m_profile.size(); ++i) {
        WCHAR name[32];
        // Numbered separately by kind: a profile of video, audio, audio gives Video Input 01,
        // Audio Input 01 and Audio Input 02.
        if (m_profile[i].video) swprintf(name, 32, L"Video Input %02d", ++video);
        else swprintf(name, 32, L"Audio Input %02d", ++audio);
        HRESULT phr = S_OK;
        CAsfInputPin* pin = new (std::nothrow) CAsfInputPin(this, &phr, name, i, m_profile[i].video);
        if (!pin) return E_OUTOFMEMORY;
        m_pins.push_back(pin);
    }
    IncrementPinVersion();
    // The new reference is taken before the old one is dropped, because both may be the same
    // object and releasing first could destroy it.
    pProfile->AddRef();
    if (m_pProfile) m_pProfile->Release();
    m_pProfile = pProfile;
    // The settings are keyed by input number, which belongs to the previous profile.
    m_settings.clear();
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::GetCurrentProfile(IWMProfile** pp)
{
    if (!pp) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *pp = m_pProfile;
    if (!m_pProfile) return E_FAIL;
    // The caller receives a reference of its own and has to release it. Without a profile it gets
    // null and E_FAIL.
    m_pProfile->AddRef();
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::SetIndexMode(BOOL b) { m_bIndex = b; return S_OK; }
STDMETHODIMP CAsfWriterFilter::GetIndexMode(BOOL* p) { if (!p) return E_POINTER; *p = m_bIndex; return S_OK; }

STDMETHODIMP CAsfWriterFilter::SetFileName(LPCOLESTR psz, const AM_MEDIA_TYPE*)
{
    if (!psz) return E_POINTER;
    if (!*psz || wcslen(psz) >= 32768) return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    // The path is only stored here; the file itself is created in PrepareToStream.
    m_path = psz;
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::GetCurFile(LPOLESTR* ppsz, AM_MEDIA_TYPE* pmt)
{
    if (!ppsz) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *ppsz = NULL;
    if (pmt) ZeroMemory(pmt, sizeof(*pmt));
    if (m_path.empty()) return S_FALSE;
    // Includes the terminator: a path of 8 characters takes 18 bytes. The caller frees the copy
    // with CoTaskMemFree.
    size_t bytes = (m_path.size() + 1) * sizeof(WCHAR);
    *ppsz = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*ppsz) return E_OUTOFMEMORY;
    memcpy(*ppsz, m_path.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::SetMode(DWORD f)
{
    if (f & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
    m_dwMode = f;
    return S_OK;
}
STDMETHODIMP CAsfWriterFilter::GetMode(DWORD* p) { if (!p) return E_POINTER; *p = m_dwMode; return S_OK; }

STDMETHODIMP CAsfWriterFilter::QueryService(REFGUID guidService, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    // The service id selects the helper object, and riid then selects the interface on it, so a
    // known service with a foreign riid still fails.
    if (guidService == IID_IWMWriterAdvanced2 || guidService == IID_IWMWriterAdvanced)
        return m_advanced.QueryInterface(riid, ppv);
    return E_NOINTERFACE;
}

LONGLONG CAsfWriterFilter::WrittenPosition()
{
    // The value is 64 bits wide and changes on the streaming threads, so it is read under their
    // lock.
    CAutoLock w(&m_csWrite);
    return m_llWritten;
}

// Resets the counters and flags of the last run and opens the file. The stream list is rebuilt
// each time, because the connections may have changed since.
HRESULT CAsfWriterFilter::PrepareToStream()
{
    CAutoLock w(&m_csWrite);
    m_llWritten = 0;
    {
        CAutoLock eos(&m_csEos);
        m_bComplete = false;
    }
    std::vector<CAsfFile::Stream> streams;
    for (CAsfInputPin* p : m_pins) {
        p->m_bEos = false;
        p->m_llCount = 0;
        // Unconnected pins get no stream in the file. With video, audio 1 and audio 2, and audio 1
        // unconnected, audio 2 becomes file stream 1; __Receive counts by the same rule.
        if (!p->IsConnected()) continue;
        const ProfileStream& ps = m_profile[p->Index()];
        CAsfFile::Stream s = {};
        s.number = ps.number;
        s.video = ps.video;
        s.bitrate = ps.bitrate;
        if (ps.video) {
            // The file holds RGB24 whatever type the pin is connected with, and the positive
            // height means bottom-up rows. __Receive converts to exactly this layout.
            BITMAPINFOHEADER bih = {};
            bih.biSize = sizeof(bih);
            bih.biWidth = ps.width;
            bih.biHeight = ps.height;
            bih.biPlanes = 1;
            bih.biBitCount = 24;
            bih.biCompression = BI_RGB;
            bih.biSizeImage = PictureBytes(PIXEL_RGB24, ps.width, ps.height);
            s.width = ps.width;
            s.height = ps.height;
            s.format.assign(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + sizeof(bih));
        } else {
            // Taken from the connection and not from the profile, since the samples are stored
            // without resampling. Tag and cbSize are set so that the copied structure describes
            // plain PCM without extra bytes.
            WAVEFORMATEX wfx = *WaveFormat(&p->Type());
            wfx.wFormatTag = WAVE_FORMAT_PCM;
            wfx.cbSize = 0;
            s.format.assign(reinterpret_cast<BYTE*>(&wfx), reinterpret_cast<BYTE*>(&wfx) + sizeof(wfx));
        }
        streams.push_back(s);
    }
    if (streams.empty()) return VFW_E_NOT_CONNECTED;
    if (m_path.empty()) return VFW_E_NOT_CONNECTED;
    return m_file.Open(m_path.c_str(), streams);
}

STDMETHODIMP CAsfWriterFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    // The base class stops first, without the write lock, so that a sample in progress can finish.
    // Taking the lock afterwards waits for that sample before the file is closed.
    HRESULT hr = CSinkFilter::Stop();
    CAutoLock w(&m_csWrite);
    HRESULT hc = m_file.Close();
    // A failure to finish the file outranks the base result. Close returns S_FALSE when no file is
    // open, which is no failure, so a repeated Stop gives the base result.
    return FAILED(hc) ? hc : hr;
}

HRESULT CAsfWriterFilter::__Receive(CAsfInputPin* pPin, IMediaSample* pSample)
{
    CAutoLock w(&m_csWrite);
    // Refuses a sample that arrives after Stop has closed the file.
    if (!m_file.IsOpen()) return VFW_E_WRONG_STATE;
    // The file's stream index of this pin: connected pins in pin order.
    size_t index = 0;
    for (CAsfInputPin* p : m_pins) {
        if (p == pPin) break;
        if (p->IsConnected()) ++index;
    }
    BYTE* data = NULL;
    if (FAILED(pSample->GetPointer(&data))) return E_POINTER;
    long n = pSample->GetActualDataLength();
    const ProfileStream& ps = m_profile[pPin->Index()];
    REFERENCE_TIME start = 0, stop = 0;
    bool timed = SUCCEEDED(pSample->GetTime(&start, &stop));
    // Streams are interleaved, so the position moves forward only when a sample ends later than
    // those before it.
    if (timed && stop > m_llWritten) m_llWritten = stop;
    HRESULT hr;
    if (ps.video) {
        const BITMAPINFOHEADER* ih = VideoHeader(&pPin->Type());
        PixelKind k = VideoPixelKind(&pPin->Type());
        if (static_cast<DWORD>(n) < PictureBytes(k, ih->biWidth, ih->biHeight)) return S_OK;   // short frame dropped
        m_frame.resize(PictureBytes(PIXEL_RGB24, ps.width, ps.height));
        CPictureView in = ViewOfBitmap(data, *ih);
        // ViewOfBitmap sees the header alone, so the kind found from the whole media type is set
        // here.
        in.kind = k;
        // Starts at the last row in memory and steps backwards, which stores the picture
        // bottom-up. At 640 x 480 with a stride of 1920, the first row written is at offset 479 *
        // 1920 = 919680.
        CPictureView out{m_frame.data() + static_cast<size_t>(ps.height - 1) * DibStride(PIXEL_RGB24, ps.width), ps.width,
                         ps.height, -DibStride(PIXEL_RGB24, ps.width), PIXEL_RGB24};
        if (!m_conv.Convert(in, out)) return E_FAIL;
        // m_llCount counts frames on a video pin: after 3 frames of 333333 units, an untimed frame
        // starts at 999999.
        if (!timed) start = pPin->m_llCount * ps.frameTime;
        hr = m_file.Write(index, m_frame.data(), static_cast<DWORD>(m_frame.size()), start, ps.frameTime, true);
        pPin->m_llCount++;
    } else {
        const WAVEFORMATEX* wf = WaveFormat(&pPin->Type());
        // Drops a partial block at the end: with blocks of 4 bytes, 1003 bytes become 1000.
        n -= n % wf->nBlockAlign;
        if (n <= 0) return S_OK;
        // m_llCount counts bytes on an audio pin: 88200 bytes at 176400 bytes per second give
        // 5000000 units, half a second.
        if (!timed) start = pPin->m_llCount * 10000000 / wf->nAvgBytesPerSec;
        LONGLONG d = static_cast<LONGLONG>(n) * 10000000 / wf->nAvgBytesPerSec;
        hr = m_file.Write(index, data, static_cast<DWORD>(n), start, d, true);
        pPin->m_llCount += n;
    }
    // Tells the graph to abort, so that the application learns of a failed write; the pin also
    // returns the error upstream.
    if (FAILED(hr)) NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
}

// Each pin calls this when its stream ends, and only when no connected pin is still running does
// it report to the graph.
HRESULT CAsfWriterFilter::__EndOfStream()
{
    {
        CAutoLock w(&m_csWrite);
        for (CAsfInputPin* p : m_pins)
            if (p->IsConnected() && !p->m_bEos) return S_OK;
    }
    CAutoLock eos(&m_csEos);
    // The write lock is free again by now, so two pins ending together can both get this far. The
    // flag, tested and set under m_csEos, lets one of them report; PrepareToStream clears it for
    // the next run.
    if (m_bComplete) return S_OK;
    m_bComplete = true;
    ReportEndOfStream();
    return S_OK;
}
