/*
 * Builds the outer filter graph around the dump filter: a camera or pattern source feeds its pin
 * 0, a tone source its pin 1. Build comes first; Run, Pause and Stop then go to the graph's media
 * control and give E_UNEXPECTED while there is none. A failing step ends Build at once and leaves
 * its text in m_failure, with the partial graph left for Close. Close takes everything down in a
 * fixed order, so that references still held at the end can be reported as leaks. The free
 * functions at the end supply output paths, expectation files and filled-in profiles.
 */
#include "Tapewell/tests/Support/RecordingRig.h"

#include <stdio.h>
#include <string.h>

#include "Tapewell/TapewellLog.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/PinHelpers.h"
#include "TestSupport/Lib/TestClock.h"

namespace TapewellTest
{

namespace
{

const wchar_t kCameraName[] = L"Valdrex Test Camera RGB24";

// Sets the camera's capture pin to RGB24 width x height.
HRESULT SetCameraFormat(IPin* pin, int width, int height)
{
    CComQIPtr<IAMStreamConfig> config(pin);
    if (!config)
        return E_NOINTERFACE;
    int count = 0, size = 0;
    HRESULT hr = config->GetNumberOfCapabilities(&count, &size);
    if (FAILED(hr))
        return hr;
    // The driver writes its capability record here on every GetStreamCaps call; 128 bytes stand in
    // when it reports no size.
    std::vector<BYTE> caps(size > 0 ? size : 128);
    for (int i = 0; i < count; i++) {
        AM_MEDIA_TYPE* pmt = NULL;
        if (FAILED(config->GetStreamCaps(i, &pmt, caps.data())) || pmt == NULL)
            continue;
        // The format block's type and length are checked before the cast below, which would
        // otherwise read fields that may not be there.
        bool match = IsEqualGUID(pmt->subtype, MEDIASUBTYPE_RGB24) && IsEqualGUID(pmt->formattype, FORMAT_VideoInfo)
            && pmt->cbFormat >= sizeof(VIDEOINFOHEADER);
        if (match) {
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
            // A negative biHeight marks a top-down image, so 480 and -480 both match a height of
            // 480.
            match = vih->bmiHeader.biWidth == width && abs(vih->bmiHeader.biHeight) == height;
        }
        if (match)
            hr = config->SetFormat(pmt);
        // Each media type from GetStreamCaps belongs to the caller, so it is freed on every round,
        // and before the return that passes on SetFormat's result.
        DeleteMediaType(pmt);
        if (match)
            return hr;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

void CALLBACK StderrSink(LPCWSTR line)
{
    fwprintf(stderr, L"%ls", line);
    fflush(stderr);
}

} // namespace

CRecordingRig::CRecordingRig()
    : m_pGraph(NULL), m_pControl(NULL), m_pFilter(NULL), m_pTapewell(NULL), m_pVideo(NULL), m_pTone(NULL), m_bCamera(false)
{
    // TAPEWELL_LOG=1 shows the filter's log on the test's error output.
    if (getenv("TAPEWELL_LOG")) {
        TapewellLogOverride(1);
        TapewellLogSetSink(StderrSink);
    }
}

CRecordingRig::~CRecordingRig()
{
    // Harmless after an explicit Close, since that sets each pointer to NULL as it goes.
    Close();
}

namespace {

// Notes what kept references after its last Release.
void NoteLeft(ULONG left, const char* what, std::string* leaked)
{
    // Release returns the count that remains. Several leaks are joined, as in "the dump filter
    // kept 1 reference(s); the tone source kept 2 reference(s)".
    if (left != 0)
        *leaked += std::string(leaked->empty() ? "" : "; ") + what + " kept " + std::to_string(left) + " reference(s)";
}

} // namespace

std::string CRecordingRig::Close()
{
    if (m_pControl) {
        m_pControl->Stop();
        m_pControl->Release();
        m_pControl = NULL;
    }
    if (m_pGraph) {
        // Emptying the graph breaks every connection before the filters go.
        TestSupport::EmptyGraph(m_pGraph);
        m_pGraph->Release();
        m_pGraph = NULL;
    }
    // This is the rig's second reference to the dump filter. It must go before the release below,
    // or the rig's own reference would be reported as a leak.
    if (m_pTapewell) {
        m_pTapewell->Release();
        m_pTapewell = NULL;
    }
    std::string leaked;
    if (m_pFilter) {
        // By now the rig's other references and the graph's are gone, so anything above zero is
        // held by someone else. After this call the object may no longer exist, and only the
        // returned count is used.
        NoteLeft(m_pFilter->NonDelegatingRelease(), "the dump filter", &leaked);
        m_pFilter = NULL;
    }
    if (m_pVideo) {
        NoteLeft(m_pVideo->Release(), m_bCamera ? "the test camera" : "the pattern source", &leaked);
        m_pVideo = NULL;
    }
    if (m_pTone) {
        NoteLeft(m_pTone->NonDelegatingRelease(), "the tone source", &leaked);
        m_pTone = NULL;
    }
    return leaked;
}

// Keeps the text of the first failure only, and returns hr unchanged so that a caller can report
// and return in one statement.
HRESULT CRecordingRig::__Fail(const wchar_t* step, HRESULT hr)
{
    if (m_failure.empty()) {
        wchar_t text[256];
        _snwprintf(text, 256, L"%ls failed with 0x%08lx", step, (unsigned long)hr);
        // _snwprintf writes no terminator when the text fills the buffer.
        text[255] = 0;
        m_failure = text;
    }
    return hr;
}

// Adds the chosen video source to the graph and connects it to pin 0 of the dump filter. Needs
// m_pGraph and m_pFilter, so Build calls it only after both are set up.
HRESULT CRecordingRig::__AddVideo(const RigOptions& o)
{
    HRESULT hr = E_FAIL;
    if (o.testCamera) {
        hr = TestSupport::CreateDeviceFilter(CLSID_VideoInputDeviceCategory, kCameraName, &m_pVideo);
        if (FAILED(hr))
            return __Fail(L"the test camera", hr);
        m_bCamera = true;
    } else {
        PatternFormat f = o.pattern;
        f.width = o.width;
        f.height = o.height;
        CTestPatternSource* p = CTestPatternSource::Create(f);
        // The query adds the reference that m_pVideo keeps; the release after it drops the one
        // that came from Create. Close can then let go of a camera and a pattern source in the
        // same way.
        p->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&m_pVideo));
        p->NonDelegatingRelease();
    }
    hr = m_pGraph->AddFilter(m_pVideo, L"Video Source");
    if (FAILED(hr))
        return __Fail(L"AddFilter(video)", hr);
    CComPtr<IPin> out;
    // A capture device can have more than one output pin, such as preview beside capture, so
    // direction alone would not settle which one is meant.
    if (m_bCamera)
        hr = TestSupport::FindPinByCategory(m_pVideo, PIN_CATEGORY_CAPTURE, &out);
    else
        hr = TestSupport::FindPinByDirection(m_pVideo, PINDIR_OUTPUT, &out);
    if (FAILED(hr))
        return __Fail(L"video output pin", hr);
    // The format has to be chosen before the pins connect, because the connection is negotiated
    // from it.
    if (m_bCamera) {
        hr = SetCameraFormat(out, o.width, o.height);
        if (FAILED(hr))
            return __Fail(L"camera format", hr);
    }
    // ConnectDirect puts no converter in between: the dump filter is offered the source's own
    // format, or the connection fails.
    hr = m_pGraph->ConnectDirect(out, m_pFilter->GetPin(0), NULL);
    if (FAILED(hr))
        return __Fail(L"connect video", hr);
    return S_OK;
}

HRESULT CRecordingRig::Build(const RigOptions& o)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraph));
    if (FAILED(hr))
        return __Fail(L"CLSID_FilterGraph", hr);
    m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));

    CUnknown* unk = CTapewell::CreateInstance(NULL, &hr);
    if (unk == NULL)
        return __Fail(L"CTapewell::CreateInstance", hr);
    m_pFilter = static_cast<CTapewell*>(unk);
    // A CUnknown object starts with a count of zero, so this takes the rig's own reference, the
    // one that Close releases last. Without it, the release of any later reference could destroy
    // the filter.
    m_pFilter->NonDelegatingAddRef();
    m_pFilter->NonDelegatingQueryInterface(IID_ITapewell, reinterpret_cast<void**>(&m_pTapewell));
    hr = m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pFilter), L"Tapewell");
    if (FAILED(hr))
        return __Fail(L"AddFilter(Tapewell)", hr);

    if (o.video) {
        hr = __AddVideo(o);
        if (FAILED(hr))
            return hr;
    }
    if (o.audio) {
        // Create's reference is kept as it is and released in Close.
        m_pTone = CTestToneSource::Create(o.tone);
        hr = m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pTone), L"Tone Source");
        if (FAILED(hr))
            return __Fail(L"AddFilter(tone)", hr);
        hr = m_pGraph->ConnectDirect(m_pTone->GetPin(0), m_pFilter->GetPin(1), NULL);
        if (FAILED(hr))
            return __Fail(L"connect audio", hr);
    }
    // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h);
    // the filter hands it on to its inner graph as it would the system clock.
    hr = TestSupport::UseTestClock(m_pGraph);
    if (FAILED(hr))
        return __Fail(L"the test clock", hr);
    return S_OK;
}

HRESULT CRecordingRig::Run()
{
    return m_pControl ? m_pControl->Run() : E_UNEXPECTED;
}

HRESULT CRecordingRig::Pause()
{
    return m_pControl ? m_pControl->Pause() : E_UNEXPECTED;
}

HRESULT CRecordingRig::Stop()
{
    return m_pControl ? m_pControl->Stop() : E_UNEXPECTED;
}

std::wstring OutputPath(const std::wstring& fileName)
{
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    std::wstring folder = std::wstring(dir) + L"\\tapewell-out";
    // Fails without harm when the folder is already there, so the result goes unchecked.
    CreateDirectoryW(folder.c_str(), NULL);
    return folder + L"\\" + fileName;
}

void WriteExpectations(const std::wstring& recordingPath, const std::string& text)
{
    std::wstring path = recordingPath + L".expect";
    // Binary mode keeps each "\n" as a single byte. When the file can't be opened, nothing is
    // written and the caller is not told.
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (f == NULL)
        return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

RecordProfile MakeProfile(int v, int a, const std::wstring& path, int width, int height)
{
    RecordProfile p;
    // Fields that no branch below sets stay zero. A combination that matches none of them gets
    // just the path, the types and the size.
    ZeroMemory(&p, sizeof(p));
    lstrcpynW(p.wszOutputFileName, path.c_str(), 260);
    p.VideoType = v;
    p.AudioType = a;
    p.nOutputWidth = width;
    p.nOutputHeight = height;
    // Audio-only WMA shares this branch because its settings live in the same dw fields as those
    // of WMV; the MPEG branch fills a separate set.
    if (v == RP_VIDEO_WMV || (v == RP_VIDEO_NONE && a == RP_AUDIO_WMA)) {
        p.dwVBitrate = 694000;
        p.dwVFrameRate = 30;
        p.dwVQualityLevel = 0;
        p.dwABitrate = 192240;
        p.dwASampleRate = 44100;
        p.dwAChannels = 2;
    } else if (IsMpegVideoType(v)) {
        p.nVBitrate = 4000000;
        p.fVFrameRate = 29.97f;
        // Fifteen pictures, one I, four P and ten B, so the field needs 16 bytes with the
        // terminator.
        strcpy(p.szVPattern, "IBBPBBPBBPBBPBB");
        p.nVResize = 1;
        p.nSpeedQualityIndicator = 3;
        p.bEnableDynamicGOP = 1;
        p.nALayer = 2;
        p.nAMode = 2;
        p.nABitrate = 2048;
        p.nASampleRate = 1;
        p.nABitsPerSample = 1;
        p.nAChannels = 2;
    } else if (v == RP_VIDEO_DVAVI) {
        p.nVideoFormat = 2000;
        p.nDVFormat = 2007;
        p.nResolution = 2012;
    }
    return p;
}

} // namespace TapewellTest
