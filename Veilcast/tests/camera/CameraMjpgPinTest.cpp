// The MJPG output pin: at a high resolution with MJPEG support on, the virtual camera on an
// MJPG camera offers the camera's own MJPG type on its second pin and passes the camera's
// samples through, while the main pin delivers the decoded picture.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <limits.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Guids.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/PinHelpers.h"
#include "TestSupport/Lib/StackCom.h"
#include "Veilcast/tests/FilterTestSupport.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"
#include "Veilcast/tests/camera/PatternFrames.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CGrabberGraph;
using TestSupport::Picture;

namespace {

// Runs one filter with two branches and compares each with the known camera pattern. The main
// branch is the one CGrabberGraph builds; the second is put together by hand on the MJPG pin and
// ends in a CMjpgCollector, which copies samples on the streaming thread while the test thread
// polls it. The collector's lock guards its list and count, which both threads use. Order matters:
// MJPEG support, high resolution and the output size are set before the main pin connects, the
// second pin is looked up after that, and its branch is joined before the graph runs.
const int kWidth = 1280;
const int kHeight = 720;

// What arrives at the MJPG branch's grabber: each sample's bytes and times.
class CMjpgCollector : public TestSupport::CStackCom<ISampleGrabberCB, &IID_ISampleGrabberCB>
{
public:
    // GetTime's result is kept with the copied bytes, so the test thread can judge the times
    // later, when the media sample itself has gone back to its allocator.
    struct Sample
    {
        std::vector<BYTE> data;
        HRESULT timeResult;
        REFERENCE_TIME start, stop;
    };

    CMjpgCollector() { InitializeCriticalSection(&m_lock); }
    ~CMjpgCollector() { DeleteCriticalSection(&m_lock); }

    // Does nothing, since SetCallback is given 0 below and the Sample Grabber then calls SampleCB
    // instead of this method.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override
    {
        Sample s;
        s.timeResult = sample->GetTime(&s.start, &s.stop);
        BYTE* bits = NULL;
        long length = sample->GetActualDataLength();
        // The bytes are copied here because the buffer belongs to the sample and may be refilled
        // once the callback returns. A sample without a pointer or length is still stored, with
        // empty data, and then fails the test's size check.
        if (SUCCEEDED(sample->GetPointer(&bits)) && bits != NULL && length > 0)
            s.data.assign(bits, bits + length);
        EnterCriticalSection(&m_lock);
        m_samples.push_back(s);
        // The list holds the newest six samples while m_count goes on counting. After eight
        // samples it holds the third to the eighth and m_count is 8.
        if (m_samples.size() > 6)
            m_samples.erase(m_samples.begin());
        ++m_count;
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }

    // Polls the running count, not the list size, so a count above six can be waited for as well.
    // The unsigned tick difference stays right when GetTickCount wraps.
    bool WaitFor(int count, DWORD timeoutMs)
    {
        DWORD start = GetTickCount();
        for (;;) {
            EnterCriticalSection(&m_lock);
            int n = m_count;
            LeaveCriticalSection(&m_lock);
            if (n >= count)
                return true;
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(20);
        }
    }
    // Returns a copy made under the lock, so the caller can walk through it while the graph goes
    // on delivering samples.
    std::vector<Sample> Samples()
    {
        EnterCriticalSection(&m_lock);
        std::vector<Sample> s = m_samples;
        LeaveCriticalSection(&m_lock);
        return s;
    }

private:
    CRITICAL_SECTION m_lock;
    std::vector<Sample> m_samples;
    int m_count = 0;
};

CMediaType Rgb24Type(int width, int height)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(info, sizeof(*info));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    // No row padding is added: at the width of 1280 used here a row is 3840 bytes, already a
    // multiple of four, which gives 2764800 bytes for the picture.
    info->bmiHeader.biSizeImage = width * height * 3;
    return mt;
}

using TestSupport::FirstPinOf;

// Counts by walking the enumerator to its end; -1 tells a failed enumeration from a filter without
// pins. The pointer is released each round, so that Next does not write over a reference still
// held.
int PinCount(IBaseFilter* filter)
{
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return -1;
    int n = 0;
    CComPtr<IPin> pin;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        ++n;
        pin.Release();
    }
    return n;
}

}  // namespace

TEST(CameraMjpgPin, PassesTheCameraSamplesWhileTheMainPinShowsThePicture)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera MJPG", &veilcast, FALSE));
    ASSERT_EQ(SelectedDevice(veilcast), L"Valdrex Test Camera MJPG");
    CComPtr<ISetWebCameraProperty> property;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    ASSERT_EQ(S_OK, property->SetSupportMJPEG(TRUE));
    ASSERT_EQ(S_OK, property->SetAllowHighResolution(TRUE));
    EXPECT_EQ(1, PinCount(veilcast)) << "the MJPG pin comes with the main pin's connection";

    CComPtr<IPin> main = FirstPinOf(veilcast, PINDIR_OUTPUT);
    ASSERT_TRUE(main);
    CComQIPtr<IAMStreamConfig> config(main.p);
    ASSERT_TRUE(config);
    CMediaType size = Rgb24Type(kWidth, kHeight);
    // The partial type given to Build below names no size, so the 1280 x 720 that the main pin is
    // checked for at the end comes from this call.
    ASSERT_HRESULT_SUCCEEDED(config->SetFormat(&size));

    CGrabberGraph g;
    CMediaType partial;
    partial.SetType(&MEDIATYPE_Video);
    partial.SetSubtype(&MEDIASUBTYPE_RGB24);
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &partial, NULL, false));

    // The second pin exists now and offers the camera's MJPG type of the output size.
    CComPtr<IPin> mjpg;
    ASSERT_EQ(S_OK, veilcast->FindPin(L"MJPG Output Pin", &mjpg));
    EXPECT_EQ(2, PinCount(veilcast));
    CComPtr<IEnumMediaTypes> types;
    ASSERT_HRESULT_SUCCEEDED(mjpg->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* offered = NULL;
    ASSERT_EQ(S_OK, types->Next(1, &offered, NULL));
    EXPECT_EQ(offered->subtype, MEDIASUBTYPE_MJPG);
    ASSERT_EQ(offered->formattype, FORMAT_VideoInfo);
    // A reference into the format block of offered, so the header checks must come before
    // DeleteMediaType frees that block.
    const BITMAPINFOHEADER& offeredHeader = reinterpret_cast<VIDEOINFOHEADER*>(offered->pbFormat)->bmiHeader;
    EXPECT_EQ(kWidth, offeredHeader.biWidth);
    EXPECT_EQ(kHeight, offeredHeader.biHeight);
    EXPECT_EQ(MAKEFOURCC('M', 'J', 'P', 'G'), offeredHeader.biCompression);
    DeleteMediaType(offered);
    AM_MEDIA_TYPE* more = NULL;
    EXPECT_NE(S_OK, types->Next(1, &more, NULL));
    if (more != NULL)
        DeleteMediaType(more);

    // An MJPG branch beside the main one: Sample Grabber and Null Renderer on the second pin.
    CComPtr<IBaseFilter> grabberFilter;
    ASSERT_HRESULT_SUCCEEDED(grabberFilter.CoCreateInstance(CLSID_SampleGrabber, NULL, CLSCTX_INPROC_SERVER));
    CComQIPtr<ISampleGrabber> grabber(grabberFilter.p);
    ASSERT_TRUE(grabber);
    CMediaType mjpgPartial;
    mjpgPartial.SetType(&MEDIATYPE_Video);
    mjpgPartial.SetSubtype(&MEDIASUBTYPE_MJPG);
    ASSERT_HRESULT_SUCCEEDED(grabber->SetMediaType(&mjpgPartial));
    CMjpgCollector collector;
    ASSERT_HRESULT_SUCCEEDED(grabber->SetCallback(&collector, 0));
    CComPtr<IBaseFilter> renderer;
    ASSERT_HRESULT_SUCCEEDED(renderer.CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER));
    ASSERT_HRESULT_SUCCEEDED(g.Graph()->AddFilter(grabberFilter, L"MJPG Grabber"));
    ASSERT_HRESULT_SUCCEEDED(g.Graph()->AddFilter(renderer, L"MJPG Renderer"));
    // ConnectDirect puts no converter between the pins, so the grabber receives the very samples
    // the pin sends.
    ASSERT_HRESULT_SUCCEEDED(g.Graph()->ConnectDirect(mjpg, FirstPinOf(grabberFilter, PINDIR_INPUT), NULL));
    ASSERT_HRESULT_SUCCEEDED(
        g.Graph()->ConnectDirect(FirstPinOf(grabberFilter, PINDIR_OUTPUT), FirstPinOf(renderer, PINDIR_INPUT), NULL));

    ASSERT_HRESULT_SUCCEEDED(g.Run());
    // Both pins stream: a renderer holding an MJPG sample does not stop the main pin.
    ASSERT_TRUE(g.WaitForFrames(4, 15000));
    // Six samples fill the collector's list, so the loop below has its full set to judge.
    ASSERT_TRUE(collector.WaitFor(6, 15000));
    g.SetKeepLimit(3);
    g.ClearFrames();
    ASSERT_TRUE(g.WaitForFrames(3, 10000));

    // Each MJPG sample is a JPEG of the camera's picture at the output size, with times.
    int matched = 0;
    std::string failure;
    // The lowest possible time lets the first sample pass the strictly greater check whatever its
    // start is.
    REFERENCE_TIME previous = LLONG_MIN;
    for (const CMjpgCollector::Sample& s : collector.Samples()) {
        ASSERT_GT(s.data.size(), 2u);
        // FF D8 is the marker that opens every JPEG stream.
        EXPECT_EQ(0xFF, s.data[0]);
        EXPECT_EQ(0xD8, s.data[1]);
        EXPECT_TRUE(SUCCEEDED(s.timeResult)) << "an MJPG sample without times";
        EXPECT_GT(s.stop, s.start);
        EXPECT_GT(s.start, previous) << "MJPG sample times run forwards";
        previous = s.start;
        Picture picture;
        // A sample that does not decode is not a failure by itself; it just cannot add to matched,
        // which must reach four of the six samples kept.
        if (!TestSupport::DecodeFrame(PixelFormat::MJPG, kWidth, kHeight, s.data.data(),
                                      static_cast<DWORD>(s.data.size()), &picture))
            continue;
        EXPECT_EQ(kWidth, picture.width);
        EXPECT_EQ(kHeight, picture.height);
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestPattern::PictureControls(),
                                                                      TestSupport::ToleranceFor(PixelFormat::MJPG));
        if (r.match)
            ++matched;
        else if (failure.empty())
            failure = r.Describe();
    }
    EXPECT_GE(matched, 4) << failure;

    // The main pin has the decoded picture at the same size.
    EXPECT_GE(CheckFrames(g, PixelFormat::MJPG, TestPattern::PictureControls(), &failure, kWidth), 2) << failure;
    g.Stop();
    // The collector lives on this function's stack, so the grabber gives it up after the stop and
    // before the function ends.
    grabber->SetCallback(NULL, 0);
    g.Close();
    // Each interface taken from the filter goes before ReleaseLast, which expects to drop the
    // filter's last reference.
    types.Release();
    mjpg.Release();
    config.Release();
    main.Release();
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}
