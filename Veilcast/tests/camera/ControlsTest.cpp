// The camera's controls through the virtual camera, and the exposure fixed at a manual value and
// undone by the inner capture graph, on the test camera whose controls change its pixels.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Platform/Com/CritSec.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/CameraSettings.h"
#include "Veilcast/DeviceGraph.h"
#include "Veilcast/tests/camera/SnapshotTestSupport.h"

using namespace VeilcastTest;
using TestCamera::ControlSetting;
using TestPattern::PixelFormat;
using TestPattern::PictureControls;
using TestSupport::CompareResult;
using TestSupport::CTestCameraDevice;
using TestSupport::Picture;

namespace {

// The inner capture graph on a camera of its own, without the filter around it.
struct CDirectGraph
{
    // Members die in reverse order, so the graph goes before the settings it was given by address
    // and before the camera it has open. The lock and the frame buffer, declared after the graph,
    // go earlier still, which is why the destructor has to stop the graph itself.
    CTestCameraDevice device;
    CCameraSettings settings;
    CDeviceGraph graph;
    CCritSec cs;
    std::vector<BYTE> last;
    int width = 0, height = 0;
    // Raised once per callback, after the frame is stored, so a higher count tells that last,
    // width and height are newer.
    LONG frames = 0;

    explicit CDirectGraph(const TestCamera::DeviceSpec& spec) : device(spec) {}
    ~CDirectGraph()
    {
        // OnFrame locks cs and writes to last, so the graph must stop delivering frames before
        // either is destroyed.
        graph.Stop();
        graph.DestroyGraph();
    }
    // Opens the camera but leaves the capture chain to Run. An empty configuration skips the load,
    // so the settings stay as constructed. The first failure, beginning with the camera's own
    // creation result, skips the remaining steps and is returned.
    HRESULT Open(const std::wstring& configuration = std::wstring())
    {
        if (!configuration.empty()) {
            CShotFolder folder;
            std::wstring path = folder.File(L"Configuration.xml");
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            // Each wide character is cut to one byte, so the configuration text has to be plain
            // ASCII.
            std::string text(configuration.begin(), configuration.end());
            DWORD written = 0;
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
            CloseHandle(file);
            settings.Load(path.c_str());
        }
        graph.SetCameraSettings(&settings);
        HRESULT hr = device.Result();
        if (SUCCEEDED(hr))
            hr = graph.CreateGraph();
        if (SUCCEEDED(hr))
            hr = graph.OpenCaptureDevice(device.FriendlyName().c_str(), device.DevicePath().c_str(),
                                         device.DisplayName().c_str());
        return hr;
    }
    HRESULT Run()
    {
        // Both callback slots get the same function with this object as context, so frames counts
        // calls from either.
        graph.SetSampleCallbacks(&CDirectGraph::OnFrame, &CDirectGraph::OnFrame, NULL, this);
        HRESULT hr = graph.BuildCaptureGraph(TRUE);
        return SUCCEEDED(hr) ? graph.Run() : hr;
    }
    static DWORD OnFrame(void* context, void* frame)
    {
        auto* self = static_cast<CDirectGraph*>(context);
        auto* record = static_cast<ZVFrameRecord*>(frame);
        CAutoLock lock(&self->cs);
        // Copied under the lock, so NextFrame can decode after this callback has returned and
        // never pairs the bytes of one frame with the size of another.
        self->last.assign(record->bits, record->bits + record->size);
        self->width = record->width;
        self->height = record->height;
        InterlockedIncrement(&self->frames);
        return 1;
    }
    // A frame that arrived after the call, as a top-down picture.
    bool NextFrame(Picture* picture)
    {
        // Two further callbacks are awaited, not one: with seen at 10, number 11 may carry a frame
        // already under way at the call, while 12 came after it. False means that no frame has
        // been stored at all or that the bytes do not decode.
        LONG seen = frames;
        DWORD end = GetTickCount() + 5000;
        while (frames < seen + 2 && GetTickCount() < end)
            Sleep(20);
        CAutoLock lock(&cs);
        if (last.empty())
            return false;
        return TestSupport::DecodeFrame(PixelFormat::RGB24, width, height, last.data(), static_cast<DWORD>(last.size()),
                                        picture);
    }
    // The camera's own control value.
    HRESULT Exposure(long property, long* value, long* flags)
    {
        // Asks the device filter itself, so a test sees what the camera holds and not what the
        // graph remembers. The property is passed through, which lets the same helper read the
        // iris.
        CComPtr<IAMCameraControl> control;
        HRESULT hr = graph.Device()->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control));
        return SUCCEEDED(hr) ? control->Get(property, value, flags) : hr;
    }
};

// The feature mask replaces the default one entirely, so callers derive theirs from
// kDefaultFeatures. With an empty control list the tests below expect automatic exposure at -6 in
// a range of -11 to -2.
TestCamera::DeviceSpec ControlSpec(DWORD features, std::vector<ControlSetting> controls)
{
    TestCamera::DeviceSpec spec = CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false);
    spec.features = features;
    spec.controls = controls;
    return spec;
}

// The numbers come in the order minimum, maximum, default, current value. The control offers both
// automatic and manual mode, whatever flags says about the current one.
ControlSetting Setting(const wchar_t* name, long min, long max, long def, long value, long flags)
{
    ControlSetting s;
    s.name = name;
    s.min = min;
    s.max = max;
    s.def = def;
    s.value = value;
    s.caps = CameraControl_Flags_Auto | CameraControl_Flags_Manual;
    s.flags = flags;
    return s;
}

// The running filter's picture, a moment after a control changed, is the pattern under controls.
testing::AssertionResult SettledPictureMatches(CRunningCamera& cam, const PictureControls& controls)
{
    // Frames made before the change may still be on their way, so they get time to arrive and are
    // then thrown away. At least three new ones are awaited and the last is judged.
    Sleep(200);
    cam.graph.ClearFrames();
    if (!cam.graph.WaitForFrames(3, 5000))
        return testing::AssertionFailure() << "no frames after the change";
    Picture picture;
    if (!cam.graph.Decode(cam.graph.Frames().back(), &picture))
        return testing::AssertionFailure() << "the last frame does not decode";
    CompareResult r = TestSupport::CheckPatternFrame(picture, controls, TestSupport::ToleranceFor(PixelFormat::RGB24));
    if (!r.match)
        return testing::AssertionFailure() << r.Describe();
    return testing::AssertionSuccess();
}

// The ratios are pasted in as text, so a case can pass a fraction such as 2.0 or a 0.
std::wstring RatioConfiguration(const wchar_t* exposure, const wchar_t* iris)
{
    return std::wstring(L"<Config><DefaultSettings><DeviceParameters><ExposureRatio>") + exposure
           + L"</ExposureRatio><IrisRatio>" + iris + L"</IrisRatio></DeviceParameters></DefaultSettings></Config>";
}

const DWORD kNoExposure = TestCamera::kDefaultFeatures & ~TestCamera::kFeatureExposure;

}  // namespace

// The adjusted value lies the range divided by the ratio above the minimum: -11 + 9 / 3 = -8, and
// with ratio 2 on -10..-1 it is -10 + 4.5 = -5.5, cut toward zero to -5. On a camera without
// exposure the iris takes its place. Restoring brings back automatic mode with the earlier value.
TEST(CameraExposure, AdjustAndRestoreFollowTheRangeAndTheRatio)
{
    const long kAuto = CameraControl_Flags_Auto;
    const long kManual = CameraControl_Flags_Manual;
    const struct
    {
        const char* what;
        DWORD features;
        std::vector<ControlSetting> controls;
        std::wstring configuration;
        // -1 marks a case with no control to read, so its value and flag columns are not compared.
        long property;
        // S_FALSE means that the control was already manual and was not touched; S_OK is also the
        // answer when the camera has neither control.
        HRESULT adjust;
        long value, flags;                 // after AdjustExposure
        HRESULT restore;
        long restoredValue, restoredFlags; // after RestoreExposure
    } cases[] = {
        { "auto exposure -11..-2, ratio 3", TestCamera::kDefaultFeatures, {}, L"", CameraControl_Exposure, S_OK, -8,
          kManual, S_OK, -6, kAuto },
        { "ratio 2 truncates -5.5 to -5", TestCamera::kDefaultFeatures, { Setting(L"Exposure", -10, -1, -3, -3, kAuto) },
          RatioConfiguration(L"2.0", L"3.0"), CameraControl_Exposure, S_OK, -5, kManual, S_OK, -3, kAuto },
        { "manual exposure is left alone and kept", TestCamera::kDefaultFeatures,
          { Setting(L"Exposure", -10, -1, -5, -3, kManual) }, L"", CameraControl_Exposure, S_FALSE, -3, kManual, S_OK,
          -3, kManual },
        { "a ratio of 0 is taken as 3", TestCamera::kDefaultFeatures, { Setting(L"Exposure", -10, -1, -5, -5, kAuto) },
          RatioConfiguration(L"0", L"0"), CameraControl_Exposure, S_OK, -7, kManual, S_OK, -5, kAuto },
        { "iris when there is no exposure", kNoExposure | TestCamera::kFeatureIris, {}, L"", CameraControl_Iris, S_OK, 3,
          kManual, S_OK, 5, kAuto },
        { "neither: nothing to change or undo", kNoExposure, {}, L"", -1, S_OK, 0, 0, E_UNEXPECTED, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own camera and graph, so no adjustment carries over from the case
        // before.
        CDirectGraph g(ControlSpec(c.features, c.controls));
        ASSERT_HRESULT_SUCCEEDED(g.Open(c.configuration));
        EXPECT_EQ(E_UNEXPECTED, g.graph.RestoreExposure()) << "nothing adjusted yet";
        EXPECT_EQ(c.adjust, g.graph.AdjustExposure());
        long value = 0, flags = 0;
        if (c.property >= 0) {
            ASSERT_HRESULT_SUCCEEDED(g.Exposure(c.property, &value, &flags));
            EXPECT_EQ(c.value, value);
            EXPECT_EQ(c.flags, flags);
        }
        // A manual exposure left alone still restores with S_OK. With neither control nothing was
        // recorded, and the call fails just as it did before the adjustment.
        EXPECT_EQ(c.restore, g.graph.RestoreExposure());
        if (c.property >= 0) {
            ASSERT_HRESULT_SUCCEEDED(g.Exposure(c.property, &value, &flags));
            EXPECT_EQ(c.restoredValue, value);
            EXPECT_EQ(c.restoredFlags, flags);
        }
        // A camera change forgets the change made on the previous camera.
        g.graph.CloseDevice();
        // E_POINTER tells a missing camera apart from E_UNEXPECTED, which means a camera with
        // nothing to undo.
        EXPECT_EQ(E_POINTER, g.graph.RestoreExposure());
    }
}

// The adjustment is judged by pixels here instead of control values: one graph runs throughout
// while exposure goes from automatic to manual and back, and each time a newer frame is compared
// with the pattern under the expected controls.
TEST(CameraExposure, AdjustedExposureDarkensTheRunningPicture)
{
    CDirectGraph g(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(g.Open());
    // A flip asked for before the renderer exists is kept and applied at the build.
    EXPECT_EQ(S_FALSE, g.graph.SetHorizontalFlip(TRUE));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    BYTE mirror = 0;
    EXPECT_EQ(S_OK, g.graph.GetHorizontalFlip(&mirror));
    EXPECT_EQ(1, mirror);
    PictureControls controls;
    // The flip stays on for the whole test, so the expected picture is mirrored in all three
    // comparisons.
    controls.mirror = true;
    Picture picture;
    ASSERT_TRUE(g.NextFrame(&picture));
    // The frame record is bottom-up as the renderer hands it over; DecodeFrame reads it so.
    CompareResult r = TestSupport::CheckPatternFrame(picture, controls, TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();

    // S_OK is demanded exactly, because S_FALSE also counts as success but would mean an unchanged
    // exposure.
    ASSERT_EQ(S_OK, g.graph.AdjustExposure());
    Sleep(200);
    ASSERT_TRUE(g.NextFrame(&picture));
    // The expected picture shifts by 16 for each exposure step away from the starting -6: going to
    // -8 is two steps down, so the offset is -32.
    controls.exposureOffset = (-8 + 6) * 16;
    r = TestSupport::CheckPatternFrame(picture, controls, TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << "manual exposure -8: " << r.Describe();

    ASSERT_EQ(S_OK, g.graph.RestoreExposure());
    Sleep(200);
    ASSERT_TRUE(g.NextFrame(&picture));
    controls.exposureOffset = 0;
    r = TestSupport::CheckPatternFrame(picture, controls, TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << "automatic again: " << r.Describe();
}

// Follows a setting all the way through the outer filter: the range, the value set and read back,
// then its effect on the pixels. The interfaces are obtained before the graph starts and used once
// it runs.
TEST(CameraControls, FilterInterfacesReachTheCamera)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(camera.FriendlyName()));
    CComPtr<IAMVideoProcAmp> amp;
    CComPtr<IAMCameraControl> control;
    ASSERT_HRESULT_SUCCEEDED(cam.filter->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amp)));
    ASSERT_HRESULT_SUCCEEDED(cam.filter->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control)));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());

    long min = 0, max = 0, step = 0, def = 0, caps = 0;
    ASSERT_EQ(S_OK, control->GetRange(CameraControl_Exposure, &min, &max, &step, &def, &caps));
    EXPECT_EQ(-11, min);
    EXPECT_EQ(-2, max);
    EXPECT_EQ(-6, def);
    ASSERT_EQ(S_OK, amp->GetRange(VideoProcAmp_Brightness, &min, &max, &step, &def, &caps));
    EXPECT_EQ(-64, min);
    EXPECT_EQ(64, max);

    // Both controls are changed before one picture check, which fails if either is lost on the
    // way: brightness 40 and, for exposure -7, an offset of (-7 + 6) * 16 = -16.
    ASSERT_EQ(S_OK, amp->Set(VideoProcAmp_Brightness, 40, VideoProcAmp_Flags_Manual));
    ASSERT_EQ(S_OK, control->Set(CameraControl_Exposure, -7, CameraControl_Flags_Manual));
    long value = 0, flags = 0;
    ASSERT_EQ(S_OK, control->Get(CameraControl_Exposure, &value, &flags));
    EXPECT_EQ(-7, value);
    EXPECT_EQ(CameraControl_Flags_Manual, flags);
    PictureControls controls;
    controls.brightness = 40;
    controls.exposureOffset = (-7 + 6) * 16;
    EXPECT_TRUE(SettledPictureMatches(cam, controls));
    // The camera's own answer for what it lacks.
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, control->Get(CameraControl_Iris, &value, &flags));
    cam.graph.Stop();
    // Both pointers hold references on the filter, so they go before Close shuts it down.
    amp.Release();
    control.Release();
    EXPECT_TRUE(cam.Close());
}

// The adjustment is made through the filter's property interface, and the test never asks for the
// undo: stopping alone has to bring it about. The control interface reads the camera in both
// states.
TEST(CameraExposure, ThroughTheFilterAndUndoneWhenItStops)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(camera.FriendlyName()));
    CComPtr<IAMCameraControl> control;
    ASSERT_HRESULT_SUCCEEDED(cam.filter->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control)));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());

    ASSERT_EQ(S_OK, cam.property->AdjustExposure());
    long value = 0, flags = 0;
    ASSERT_EQ(S_OK, control->Get(CameraControl_Exposure, &value, &flags));
    EXPECT_EQ(-8, value);
    EXPECT_EQ(CameraControl_Flags_Manual, flags);
    PictureControls controls;
    controls.exposureOffset = (-8 + 6) * 16;
    EXPECT_TRUE(SettledPictureMatches(cam, controls));

    // Stopping the filter gives the camera its automatic exposure back.
    cam.graph.Stop();
    ASSERT_EQ(S_OK, control->Get(CameraControl_Exposure, &value, &flags));
    EXPECT_EQ(-6, value);
    EXPECT_EQ(CameraControl_Flags_Auto, flags);
    control.Release();
    EXPECT_TRUE(cam.Close());
}

// With FALSE as the second argument the result alone tells whether there are pages: E_FAIL without
// a camera, S_OK with pages, E_NOINTERFACE for a camera that has none.
TEST(CameraControls, PropertyPagesAreProbedWithoutShowingThem)
{
    CDirectGraph withPages(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    EXPECT_EQ(E_FAIL, withPages.graph.ShowDevicePropertyPages(NULL, FALSE)) << "no camera yet";
    ASSERT_HRESULT_SUCCEEDED(withPages.Open());
    EXPECT_EQ(S_OK, withPages.graph.ShowDevicePropertyPages(NULL, FALSE));

    CDirectGraph without(ControlSpec(TestCamera::kDefaultFeatures & ~TestCamera::kFeaturePropertyPages, {}));
    ASSERT_HRESULT_SUCCEEDED(without.Open());
    EXPECT_EQ(E_NOINTERFACE, without.graph.ShowDevicePropertyPages(NULL, FALSE));
    // Without a camera the range forwarders say that nothing was found.
    without.graph.CloseDevice();
    // Left unset, since both range calls fail and the values are not read.
    long a, b, c, d, e;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), without.graph.CameraControlGetRange(CameraControl_Exposure, &a, &b, &c, &d, &e));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), without.graph.VideoProcAmpGetRange(VideoProcAmp_Gain, &a, &b, &c, &d, &e));
    // Setting without a camera gives the plain E_FAIL, unlike the range calls, so callers cannot
    // test for one common code.
    EXPECT_EQ(E_FAIL, without.graph.VideoProcAmpSet(VideoProcAmp_Gain, 1, VideoProcAmp_Flags_Manual));
}
