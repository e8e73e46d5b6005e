// The test camera in real Wine graphs: camera -> Sample Grabber -> Null Renderer.
#include "Platform/DShow/Streams.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/PinHelpers.h"

#include <gtest/gtest.h>
#include <stdio.h>

using namespace TestSupport;

namespace
{

// Chooses the capability of this format and size on the pin (SetFormat).
HRESULT ChooseFormat(IBaseFilter* filter, const GUID& category, PixelFormat format, int width, int height,
                     REFERENCE_TIME interval = 0)
{
    // Returns S_OK only when a listed capability matched and the pin took it, so callers compare
    // with S_OK. An interval of 0 keeps the frame rate the capability came with.
    CComPtr<IPin> pin;
    HRESULT hr = FindPinByCategory(filter, category, &pin);
    if (FAILED(hr))
        return hr;
    CComQIPtr<IAMStreamConfig> config(pin);
    if (!config)
        return E_NOINTERFACE;
    int count = 0, size = 0;
    hr = config->GetNumberOfCapabilities(&count, &size);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i)
    {
        // GetStreamCaps allocates the type, so after a successful call each pass must reach
        // DeleteMediaType, match or not.
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // An index past the end is reported as S_FALSE, which SUCCEEDED would let through, hence
        // the exact comparison.
        if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK)
            continue;
        PixelFormat f;
        int w, h;
        // f, w and h hold nothing until VideoTypeInfo succeeds; it stands first so that the short
        // circuit keeps them from being read for a type it can't describe.
        bool match = VideoTypeInfo(*mt, &f, &w, &h) && f == format && w == width && h == height;
        // The rate must be written into the type before SetFormat sees it. It is a frame duration
        // in 100 ns units, so 666667 asks for 15 fps.
        if (match && interval)
            reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame = interval;
        hr = match ? config->SetFormat(mt) : S_FALSE;
        DeleteMediaType(mt);
        // The first match ends the search even if SetFormat refused it, so the caller gets that
        // error and not VFW_E_NOT_FOUND.
        if (match)
            return hr;
    }
    // Also the result when the pin lists no capabilities at all.
    return VFW_E_NOT_FOUND;
}

// Sets only the major type and subtype. Size and rate stay open, so a connection made with this
// type takes them from the camera.
CMediaType VideoType(const GUID& subtype)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    return mt;
}

// One format and size to stream. CaseName builds the test name from all three fields, so two equal
// cases would clash.
struct StreamCase
{
    PixelFormat format;
    int width, height;
};

// gtest allows only letters, digits and underscores in a parameter name and requires each to be
// unique; the format name, an underscore and the size joined by "x" meet that.
std::string CaseName(const ::testing::TestParamInfo<StreamCase>& info)
{
    char buf[64];
    snprintf(buf, sizeof(buf), "%ls_%dx%d", TestPattern::FormatName(info.param.format), info.param.width,
             info.param.height);
    return buf;
}

} // namespace

class CameraStream : public ::testing::TestWithParam<StreamCase>
{
};

// Frames arrive in the chosen format, show the pattern of the frame number they carry, and are
// stamped with stream times of their frame slots.
TEST_P(CameraStream, DeliversThePatternWithStreamTimes)
{
    const StreamCase& c = GetParam();
    CComPtr<IBaseFilter> camera;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera", &camera));
    // Chosen before Build, because the connection is made with the format that is set on the pin
    // at that moment.
    ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, c.format, c.width, c.height));

    CGrabberGraph graph;
    // The grabber is asked for the subtype alone, so the width and height checked below show what
    // the camera itself proposed.
    CMediaType want = VideoType(TestPattern::FormatSubtype(c.format));
    ASSERT_HRESULT_SUCCEEDED(graph.Build(camera, &want, &PIN_CATEGORY_CAPTURE, false));
    CMediaType got;
    ASSERT_HRESULT_SUCCEEDED(graph.ConnectedType(&got));
    PixelFormat f;
    int w, h;
    REFERENCE_TIME interval;
    // The interval comes from the connected type, not from the request; the expected time stamps
    // below are computed from it.
    ASSERT_TRUE(VideoTypeInfo(got, &f, &w, &h, nullptr, &interval));
    EXPECT_EQ(c.format, f);
    EXPECT_EQ(c.width, w);
    EXPECT_EQ(c.height, h);

    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(6, 10000)) << graph.FrameCount() << " frames";
    graph.Stop();

    std::vector<GrabbedFrame> frames = graph.Frames();
    // More than six frames may be here, since the camera goes on delivering between the wait and
    // Stop.
    ASSERT_GE(frames.size(), 6u);
    DWORD previous = 0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        const GrabbedFrame& fr = frames[i];
        Picture pic;
        ASSERT_TRUE(graph.Decode(fr, &pic));
        DWORD n = 0;
        // n is read out of the picture and then ties pixels to time stamps. With an interval of
        // 333333, a picture showing frame 4 must start at 1333332, stop at 1666665 and carry the
        // media times 4 to 5.
        CompareResult r = CheckPatternFrame(pic, PictureControls(), ToleranceFor(c.format), &n);
        EXPECT_TRUE(r.match) << r.Describe();
        ASSERT_TRUE(fr.hasTime);
        EXPECT_EQ((REFERENCE_TIME)n * interval, fr.start);
        EXPECT_EQ(fr.start + interval, fr.stop);
        ASSERT_TRUE(fr.hasMediaTime);
        EXPECT_EQ((LONGLONG)n, fr.mediaStart);
        EXPECT_EQ((LONGLONG)n + 1, fr.mediaStop);
        EXPECT_TRUE(fr.syncPoint);
        // Numbers must rise but may skip, so a slot dropped on a busy machine doesn't fail the
        // test. The first frame has no predecessor and must be marked as a discontinuity instead.
        if (i > 0)
            EXPECT_GT(n, previous);
        else
            EXPECT_TRUE(fr.discontinuity);
        previous = n;
        // Each format has one 640 wide case, so a full run leaves one picture per format in the
        // current directory for viewing by eye.
        if (i == 0 && c.width == 640)
        {
            wchar_t path[MAX_PATH];
            swprintf(path, MAX_PATH, L"TestCamera_%ls_%dx%d.png", TestPattern::FormatName(c.format), c.width,
                     c.height);
            EXPECT_HRESULT_SUCCEEDED(SavePicture(pic, path));
        }
    }
    // The graph holds references to the camera, so it must be closed before the pointer here can
    // be the last one.
    graph.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(camera, "the test camera"));
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraStream,
                         ::testing::Values(StreamCase{PixelFormat::RGB24, 160, 120},
                                           StreamCase{PixelFormat::RGB24, 640, 480},
                                           StreamCase{PixelFormat::RGB24, 1280, 720},
                                           StreamCase{PixelFormat::YUY2, 176, 144},
                                           StreamCase{PixelFormat::YUY2, 640, 480},
                                           StreamCase{PixelFormat::MJPG, 352, 288},
                                           StreamCase{PixelFormat::MJPG, 640, 480},
                                           StreamCase{PixelFormat::MJPG, 800, 600}),
                         CaseName);

// The frame interval of the type paces the frames: 15 fps gives stream times 666667 apart.
TEST(CameraStreamTiming, FrameRateFollowsTheType)
{
    CComPtr<IBaseFilter> camera;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera RGB24", &camera));
    // 10,000,000 / 15 is 666666.7, rounded to 666667. ChooseFormat writes it over the rate of the
    // 320x240 capability.
    ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, PixelFormat::RGB24, 320, 240, 666667));
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    // Timing starts after Run has returned, so a frame that came in during Run shortens the
    // measured time. Eight frames span seven intervals, about 467 ms, and the bound of 350 ms
    // leaves room for that.
    DWORD begin = GetTickCount();
    ASSERT_TRUE(graph.WaitForFrames(8, 10000));
    DWORD spent = GetTickCount() - begin;
    graph.Stop();
    auto frames = graph.Frames();
    for (size_t i = 1; i < frames.size(); ++i)
    {
        // A skipped slot is allowed: a gap of 1333334 is two intervals and passes. The second
        // check is needed because a gap of 0 would also pass the remainder test.
        EXPECT_EQ(0, (frames[i].start - frames[i - 1].start) % 666667);
        EXPECT_GE(frames[i].start - frames[i - 1].start, 666667);
    }
    // Eight frames at 15 fps take about half a second (generous bounds: shared machine).
    EXPECT_GE(spent, 350u);
    graph.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(camera, "the test camera"));
}

// Without a graph clock the camera still delivers, paced by itself, without time stamps.
TEST(CameraStreamTiming, NoClockGivesUntimedFrames)
{
    CComPtr<IBaseFilter> camera;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera RGB24", &camera));
    ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, PixelFormat::RGB24, 160, 120));
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    // Done between Build and Run, so the stream has no clock from its first frame on.
    ASSERT_HRESULT_SUCCEEDED(graph.RemoveClock());
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(4, 10000));
    graph.Stop();
    for (const GrabbedFrame& f : graph.Frames())
    {
        // Only the stream times depend on the clock. The media time still carries the frame
        // number, which must agree with the number in the picture.
        EXPECT_FALSE(f.hasTime);
        EXPECT_TRUE(f.hasMediaTime);
        Picture pic;
        ASSERT_TRUE(graph.Decode(f, &pic));
        DWORD n = 0;
        ASSERT_TRUE(ReadPatternFrame(pic, &n));
        EXPECT_EQ((LONGLONG)n, f.mediaStart);
    }
    graph.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(camera, "the test camera"));
}

// A live source cannot cue: paused, it says so and delivers nothing; running again resumes.
TEST(CameraStreamTiming, PausedLiveSourceDeliversNothing)
{
    CComPtr<IBaseFilter> camera;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera RGB24", &camera));
    ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, PixelFormat::RGB24, 160, 120));
    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    graph.Pause();
    FILTER_STATE state;
    // VFW_S_CANT_CUE is a success code, so only an exact comparison tells it from S_OK. The
    // timeout of 0 asks for the state without waiting, and the state must still be filled in as
    // paused.
    EXPECT_EQ(VFW_S_CANT_CUE, camera->GetState(0, &state));
    EXPECT_EQ(State_Paused, state);
    // Gives a frame that was wrongly sent while paused time to reach the grabber before the count
    // is read.
    Sleep(300);
    EXPECT_EQ(0u, graph.FrameCount());
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    EXPECT_TRUE(graph.WaitForFrames(3, 10000));
    graph.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(camera, "the test camera"));
}

// The picture controls change the picture as documented: brightness adds to every body channel,
// manual exposure moves it by 16 levels per step; the capture pin's flip modes mirror and flip.
TEST(CameraStreamControls, ControlsShowInThePixels)
{
    CComPtr<IBaseFilter> camera;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera", &camera));
    ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, PixelFormat::RGB24, 320, 240));
    CComQIPtr<IAMVideoProcAmp> procAmp(camera);
    CComQIPtr<IAMCameraControl> cameraControl(camera);
    CComQIPtr<IAMVideoControl> videoControl(camera);
    ASSERT_TRUE(procAmp && cameraControl && videoControl);
    ASSERT_EQ(S_OK, procAmp->Set(VideoProcAmp_Brightness, 30, CameraControl_Flags_Manual));
    // Two steps below -6, the level with no offset: 2 * 16 = 32 levels darker, hence the
    // exposureOffset of -32 expected below.
    ASSERT_EQ(S_OK, cameraControl->Set(CameraControl_Exposure, -8, CameraControl_Flags_Manual));
    CComPtr<IPin> capture;
    ASSERT_HRESULT_SUCCEEDED(FindPinByCategory(camera, PIN_CATEGORY_CAPTURE, &capture));
    ASSERT_EQ(S_OK, videoControl->SetMode(capture, VideoControlFlag_FlipHorizontal));

    CGrabberGraph graph;
    ASSERT_HRESULT_SUCCEEDED(graph.Build(camera, nullptr, &PIN_CATEGORY_CAPTURE, false));
    ASSERT_HRESULT_SUCCEEDED(graph.Run());
    ASSERT_TRUE(graph.WaitForFrames(2, 10000));
    PictureControls expected;
    expected.brightness = 30;
    expected.exposureOffset = -32;
    expected.mirror = true;
    Picture pic;
    ASSERT_TRUE(graph.Decode(graph.Frames().back(), &pic));
    CompareResult r = CheckPatternFrame(pic, expected, ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();

    // Changes apply to the running stream.
    ASSERT_EQ(S_OK, videoControl->SetMode(capture, VideoControlFlag_FlipVertical));
    ASSERT_EQ(S_OK, cameraControl->Set(CameraControl_Exposure, -6, CameraControl_Flags_Auto));
    // The order matters: the pause lets frames made with the old settings drain, then ClearFrames
    // drops them, so the next frame waited for has the new ones. Clearing first could let an old
    // frame in.
    Sleep(200);
    graph.ClearFrames();
    ASSERT_TRUE(graph.WaitForFrames(1, 10000));
    // SetMode replaces the whole mode, so asking for the vertical flip alone ends the mirroring.
    // Brightness was not touched and stays at 30 in expected.
    expected.mirror = false;
    expected.flip = true;
    expected.exposureOffset = 0;
    ASSERT_TRUE(graph.Decode(graph.Frames().back(), &pic));
    r = CheckPatternFrame(pic, expected, ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();
    long mode = 0;
    ASSERT_EQ(S_OK, videoControl->GetMode(capture, &mode));
    EXPECT_EQ(VideoControlFlag_FlipVertical, mode);
    graph.Close();
    // The pin and the three interfaces each keep the camera alive, so they must go before
    // ReleaseLast.
    capture.Release();
    videoControl.Release();
    cameraControl.Release();
    procAmp.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(camera, "the test camera"));
}

// With an RGB24 grabber type an intelligent connect fits whatever Wine has between a YUY2 camera
// and the grabber; when Wine has no YUY2 decoder, the camera is taken straight in YUY2.
TEST(CameraStreamConverters, Yuy2CameraThroughIntelligentConnect)
{
    CComPtr<IBaseFilter> camera;
    ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera YUY2", &camera));
    ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, PixelFormat::YUY2, 320, 240));
    CGrabberGraph graph;
    CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24);
    HRESULT hr = graph.Build(camera, &rgb, &PIN_CATEGORY_CAPTURE, true);
    PixelFormat expectFormat = PixelFormat::RGB24;
    // Declared outside the branch because used may point to it until the end of the test; the
    // steps after the branch are then the same for both graphs.
    CGrabberGraph direct;
    CGrabberGraph* used = &graph;
    if (FAILED(hr))
    {
        // No decoder in this Wine: the grabber takes YUY2 itself.
        camera.Release();
        // The pointer was released first because CComPtr's operator& expects it to be empty. The
        // new filter knows nothing of the earlier choice, so the format is set again.
        ASSERT_HRESULT_SUCCEEDED(CreateDeviceFilter(CLSID_VideoInputDeviceCategory, L"Valdrex Test Camera YUY2", &camera));
        ASSERT_EQ(S_OK, ChooseFormat(camera, PIN_CATEGORY_CAPTURE, PixelFormat::YUY2, 320, 240));
        CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2);
        ASSERT_HRESULT_SUCCEEDED(direct.Build(camera, &yuy2, &PIN_CATEGORY_CAPTURE, true));
        used = &direct;
        expectFormat = PixelFormat::YUY2;
        printf("no YUY2 to RGB24 converter in this Wine (0x%08lx); grabbed YUY2 directly\n", (unsigned long)hr);
    }
    ASSERT_HRESULT_SUCCEEDED(used->Run());
    ASSERT_TRUE(used->WaitForFrames(3, 10000));
    used->Stop();
    Picture pic;
    ASSERT_TRUE(used->Decode(used->Frames().back(), &pic));
    // The YUY2 tolerance holds for both paths: even a picture grabbed as RGB24 was YUY2 on the way
    // and lost colour detail there.
    CompareResult r = CheckPatternFrame(pic, PictureControls(), ToleranceFor(PixelFormat::YUY2));
    EXPECT_TRUE(r.match) << r.Describe();
    (void)expectFormat;
    // Both are closed whichever was used; direct may never have been built.
    graph.Close();
    direct.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(camera, "the test camera"));
}
