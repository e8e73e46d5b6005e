// A DirectShow client (Wine's filter graph with the Sample Grabber) opens the virtual camera and
// receives the test camera's picture through the inner capture graph.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/FastAccess/FastAccessStandIn.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/tests/FilterTestSupport.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"
#include "Veilcast/tests/camera/PatternFrames.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CGrabberGraph;
using TestSupport::CTestCameraDevice;
using TestSupport::GrabbedFrame;
using TestSupport::Picture;

namespace {

// Names the major type and subtype and leaves out the format block, so the size stays open and is
// settled when the pins connect.
CMediaType Rgb24Partial()
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    return mt;
}

// One camera and orientation to try. The output pin delivers RGB24 in each case; format is what
// the camera side delivers and is passed to CheckFrames for the comparison.
struct FormatCase
{
    const wchar_t* device;
    PixelFormat format;
    bool mirror;
    bool flip;
};

class CameraPicture : public ::testing::TestWithParam<FormatCase>
{
};

}  // namespace

// Sets the same mirror and flip on the filter and on the expected pattern, so a frame matches just
// when the filter applied exactly what was asked.
TEST_P(CameraPicture, PatternArrivesAtTheOutputPin)
{
    const FormatCase& c = GetParam();
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(c.device, &veilcast));
    // A name the filter does not find leaves the last device selected. Without this check the test
    // could go on to judge another camera's picture.
    ASSERT_EQ(SelectedDevice(veilcast), c.device);
    CComPtr<ISetWebCameraProperty> property;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    property->SetHorizontalFlip(c.mirror);
    property->SetVerticalFlip(c.flip);

    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    CMediaType connected;
    ASSERT_HRESULT_SUCCEEDED(g.ConnectedType(&connected));
    EXPECT_EQ(*connected.Subtype(), MEDIASUBTYPE_RGB24);
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(8, 10000));
    // The first 8 frames only show that the stream is up. They are cleared so that the check works
    // on frames that came later.
    g.SetKeepLimit(4);
    g.ClearFrames();
    ASSERT_TRUE(g.WaitForFrames(4, 5000));
    TestPattern::PictureControls controls;
    controls.mirror = c.mirror;
    controls.flip = c.flip;
    std::string failure;
    // Four frames were awaited and three matches are enough, so a single odd frame does not fail
    // the test.
    EXPECT_GE(CheckFrames(g, c.format, controls, &failure), 3) << failure;
    g.Stop();
    g.Close();
    // ReleaseLast expects to drop the last reference. The graph and each interface got by
    // QueryInterface hold one too, so Close and this release have to come first.
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// Mirror and flip are each tried alone, mirror on the RGB24 camera and flip on the YUY2 one. They
// are not combined here.
INSTANTIATE_TEST_SUITE_P(Formats, CameraPicture,
                         ::testing::Values(FormatCase{ L"Valdrex Test Camera RGB24", PixelFormat::RGB24, false, false },
                                           FormatCase{ L"Valdrex Test Camera YUY2", PixelFormat::YUY2, false, false },
                                           FormatCase{ L"Valdrex Test Camera MJPG", PixelFormat::MJPG, false, false },
                                           FormatCase{ L"Valdrex Test Camera RGB24", PixelFormat::RGB24, true, false },
                                           FormatCase{ L"Valdrex Test Camera YUY2", PixelFormat::YUY2, false, true }));

// Walks the stream capabilities of the first pin without building a graph, so the list must be
// available on an unconnected pin.
TEST(CameraOutput, OffersTheCameraSizesAsRgb24)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera YUY2", &veilcast));
    CComPtr<IEnumPins> pins;
    ASSERT_HRESULT_SUCCEEDED(veilcast->EnumPins(&pins));
    CComPtr<IPin> pin;
    // Compared with S_OK rather than tested for success, because Next returns the success code
    // S_FALSE when there is no pin to give. The fetched count may be NULL as just one pin is asked
    // for.
    ASSERT_EQ(pins->Next(1, &pin, NULL), S_OK);
    CComPtr<IAMStreamConfig> config;
    ASSERT_HRESULT_SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
    int count = 0;
    int size = 0;
    ASSERT_HRESULT_SUCCEEDED(config->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(count, 7);   // the standard sizes
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = NULL;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // Each call allocates a media type with its format block. The caller owns both and frees
        // them with DeleteMediaType at the end of the pass.
        ASSERT_HRESULT_SUCCEEDED(config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)));
        EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB24);
        const BITMAPINFOHEADER& h = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
        EXPECT_EQ(h.biBitCount, 24);
        // Rows are padded to a multiple of 4 bytes. A width of 640 gives 1920 bytes, already a
        // multiple, and 1920 * 480 = 921600; a width of 162 would give 486 bytes, rounded up to
        // 488.
        EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(((h.biWidth * 3 + 3) & ~3) * h.biHeight));
        DeleteMediaType(type);
    }
    config.Release();
    pin.Release();
    pins.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// Sets 640 x 480 on the pin, then connects with a type that names no size. The delivered picture
// shows whether the pin kept the setting through the connection.
TEST(CameraOutput, ChosenSizeIsDelivered)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera YUY2", &veilcast));
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    // The buffer belongs to the media type and is freed with it. Its contents are not initialised,
    // hence the ZeroMemory before the fields are set.
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(info, sizeof(*info));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 640;
    info->bmiHeader.biHeight = 480;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    // No padding term is needed: 640 * 3 = 1920 is a multiple of 4.
    info->bmiHeader.biSizeImage = 640 * 480 * 3;
    // A client sets the size through the pin's stream configuration before it connects.
    CComPtr<IEnumPins> pins;
    ASSERT_HRESULT_SUCCEEDED(veilcast->EnumPins(&pins));
    CComPtr<IPin> pin;
    ASSERT_EQ(pins->Next(1, &pin, NULL), S_OK);
    CComPtr<IAMStreamConfig> config;
    ASSERT_HRESULT_SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
    ASSERT_HRESULT_SUCCEEDED(config->SetFormat(&type));
    CGrabberGraph g;
    // Carries no size, so the 640 x 480 checked below cannot come from the graph's request.
    CMediaType partial = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &partial, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(6, 10000));
    std::vector<GrabbedFrame> frames = g.Frames();
    Picture picture;
    ASSERT_TRUE(g.Decode(frames.back(), &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    // The tolerance is that of the camera's YUY2, not of the RGB24 output, because the colour loss
    // happens in the conversion from YUY2.
    TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestPattern::PictureControls(),
                                                                  TestSupport::ToleranceFor(PixelFormat::YUY2));
    EXPECT_TRUE(r.match) << r.Describe();
    g.Close();
    config.Release();
    pin.Release();
    pins.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// Covers selection by saved name: an exact name is found, and a name that matches nothing leaves
// the last device in the list selected.
TEST(CameraDevices, SavedChoiceAndTheLastDevice)
{
    CTestCameraDevice first(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    CTestCameraDevice second(CTestCameraDevice::Spec({ PixelFormat::YUY2 }, false));
    ASSERT_HRESULT_SUCCEEDED(first.Result());
    ASSERT_HRESULT_SUCCEEDED(second.Result());
    // Both names are tried because the last device is also what an unknown name ends up with. At
    // most one of the two can be last, so the other one's selection must come from its name.
    for (const std::wstring& name : { first.FriendlyName(), second.FriendlyName() }) {
        CComPtr<IBaseFilter> veilcast;
        ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(name, &veilcast));
        EXPECT_EQ(SelectedDevice(veilcast), name);
        EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
    }
    // A name that differs in case only selects nothing: the last device stays selected.
    std::wstring upper = first.FriendlyName();
    // This works as long as the friendly name has a lower-case letter; otherwise the result would
    // be the exact name again.
    std::transform(upper.begin(), upper.end(), upper.begin(), towupper);
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(upper, &veilcast));
    CComPtr<ISetWebCameraProperty> property;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    int count = 0;
    int index = -1;
    property->GetDeviceCount(&count);
    property->GetCurrentDevice(&index);
    EXPECT_EQ(index, count - 1);
    // The system's own programs never list Fast Access's virtual camera.
    for (int i = 0; i < count; ++i) {
        WCHAR name[256] = L"";
        ASSERT_HRESULT_SUCCEEDED(property->GetDeviceName(i, name));
        // _wcsicmp returns 0 for names equal apart from case, so not equal to 0 means the device
        // is a different one.
        EXPECT_NE(_wcsicmp(name, L"fa virtual cam"), 0);
    }
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// Leaves out the last argument of CreateVeilcast, which means IM mode; the next test passes FALSE
// for the opposite behaviour.
TEST(CameraDevices, RefusingCameraFallsBackToTheNextInImMode)
{
    CTestCameraDevice refusing(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(refusing.Result());
    ASSERT_HRESULT_SUCCEEDED(refusing.RefuseConnect(true));
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(refusing.FriendlyName(), &veilcast));
    // The refusing camera is still the selected one after creation. This makes the changed name
    // after the run proof that the filter moved on by itself.
    ASSERT_EQ(SelectedDevice(veilcast), refusing.FriendlyName());
    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(4, 10000));
    EXPECT_NE(SelectedDevice(veilcast), refusing.FriendlyName());
    std::string failure;
    int matched = CheckFrames(g, PixelFormat::MJPG, TestPattern::PictureControls(), &failure);
    // Which camera takes over depends on the devices present, so the test asks for a different
    // name and at least one matching frame.
    EXPECT_GE(matched, 1) << failure;
    g.Stop();
    g.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

TEST(CameraDevices, RefusingCameraFailsTheStartOutsideImMode)
{
    CTestCameraDevice refusing(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(refusing.Result());
    ASSERT_HRESULT_SUCCEEDED(refusing.RefuseConnect(true));
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(refusing.FriendlyName(), &veilcast, FALSE));
    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    // Connecting the output pin succeeds even though the camera refuses. The refusal shows up when
    // the filter is started.
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    // The start fails on the filter itself (the graph manager may pass the failure over).
    EXPECT_EQ(veilcast->Pause(), E_FAIL);
    // Takes the filter back to stopped after the failed Pause, so that the graph's own start
    // begins from a known state.
    veilcast->Stop();
    // The result is not checked, since the graph manager may report success all the same. The
    // frame count below decides.
    g.Run();
    // The absence of frames has no event to wait for, so the test gives them a fixed second to
    // turn up.
    Sleep(1000);
    EXPECT_EQ(g.FrameCount(), 0u);
    g.Stop();
    g.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// An error raised by the camera inside the inner graph must come out as a single abort event on
// the client's graph, with its error code kept.
TEST(CameraDevices, DeviceErrorReachesTheOuterGraph)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(camera.FriendlyName(), &veilcast, FALSE));
    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    // The stream has to be running before the error is raised, so that this tests a failure in
    // mid-stream and not a failed start.
    ASSERT_TRUE(g.WaitForFrames(3, 10000));
    ASSERT_HRESULT_SUCCEEDED(camera.RaiseDeviceError(TestCamera::kDeviceErrorAbort));
    LONG_PTR param1 = 0;
    ASSERT_TRUE(g.WaitForEvent(EC_ERRORABORT, 5000, &param1));
    // The event parameter is pointer-sized while an HRESULT has 32 bits. The cast drops the upper
    // half so that sign extension cannot spoil the comparison.
    EXPECT_EQ(static_cast<HRESULT>(param1), HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED));
    // Exactly one.
    Sleep(600);
    g.DrainEvents();
    int aborts = 0;
    // The list still holds the event that WaitForEvent reported, so the expected total is 1 and a
    // repeat would make it 2.
    for (const TestSupport::GraphEvent& e : g.Events())
        aborts += e.code == EC_ERRORABORT;
    EXPECT_EQ(aborts, 1);
    g.Stop();
    g.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// Pauses for 1.5 seconds and then checks that the time stamps still keep pace with the arrival
// times, both in units of 100 ns.
TEST(CameraTimes, FollowTheOuterClockAcrossPauseAndRun)
{
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera RGB24", &veilcast, FALSE));
    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(10, 10000));
    ASSERT_HRESULT_SUCCEEDED(g.Pause());
    Sleep(1500);
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    // Frames that waited through the pause go first; then the camera's own.
    Sleep(500);
    g.ClearFrames();
    ASSERT_TRUE(g.WaitForFrames(12, 5000));
    std::vector<GrabbedFrame> frames = g.Frames();
    const GrabbedFrame& first = frames.front();
    for (size_t i = 1; i < frames.size(); ++i) {
        const GrabbedFrame& f = frames[i];
        ASSERT_TRUE(f.hasTime);
        // No frame waits for the length of the pause.
        EXPECT_LT(f.tick - frames[i - 1].tick, 400u) << i;
        EXPECT_GT(f.start, frames[i - 1].start) << i;
        // The times advance with the outer graph's clock.
        LONGLONG byTime = f.start - first.start;
        LONGLONG byArrival = f.arrival - first.arrival;
        // Both spans count from the first frame, which cancels a constant delay. The limit is 150
        // ms: spans of 3333333 and 4000000 differ by 666667 and pass, while a slip by the whole
        // pause, 15000000, fails.
        EXPECT_LT(llabs(byTime - byArrival), 1500000LL) << i << ": " << byTime << " " << byArrival;
    }
    g.Stop();
    g.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

TEST(CameraFastAccess, ReleaseOnStartAndTakeBackOnStop)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    TestSupport::CFastAccessStandIn fastAccess(camera.FriendlyName(), camera.DevicePath());
    ASSERT_TRUE(fastAccess.Start());
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(camera.FriendlyName(), &veilcast));
    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    // The start waited until Fast Access had let the camera go.
    EXPECT_EQ(fastAccess.Requests(), std::vector<WPARAM>({ 6 }));
    EXPECT_FALSE(fastAccess.Holding());
    ASSERT_TRUE(g.WaitForFrames(3, 10000));
    g.Stop();
    EXPECT_EQ(fastAccess.Requests(), std::vector<WPARAM>({ 6, 1 }));
    EXPECT_TRUE(fastAccess.Holding());
    g.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

// Plants a key as another host program would have it, sets the device for all applications, and
// reads the key back to see its choice replaced.
TEST(CameraDevices, DeviceForAllApplicationsWritesEveryHostKey)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(camera.FriendlyName(), &veilcast));
    CComPtr<ISetWebCameraProperty> property;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    int index = -1;
    property->GetCurrentDevice(&index);

    // Another host program's key, with another choice.
    std::wstring probe = L"SOFTWARE\\Norvane\\Facetta\\VeilcastProbe" + std::to_wstring(GetCurrentProcessId());
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, probe.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    WCHAR other[128] = L"Some Other Camera";
    // Writes the whole array, 128 characters of 2 bytes or 256 bytes, with zeros after the name.
    // The filter's own value is expected in the same size below.
    RegSetValueExW(key, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(other), sizeof(other));
    RegCloseKey(key);

    {
        CDeviceChoice hold(camera.FriendlyName());
        EXPECT_EQ(property->SetDeviceForAllApplications(index), S_OK);
        // An index past the last device is refused. The key is read after this call, so the read
        // also shows that the failed call left the valid choice in place.
        EXPECT_EQ(property->SetDeviceForAllApplications(1000), E_FAIL);
        // One element more than the 128 characters read. Binary data gets no terminator from the
        // registry call, and the zeroed last element ends the string even if the value fills all
        // 256 bytes.
        WCHAR read[129] = {};
        DWORD size = 256;
        DWORD type = 0;
        ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, probe.c_str(), L"DeviceName", RRF_RT_REG_BINARY, &type, read, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(size, 256u);
        EXPECT_EQ(std::wstring(read), camera.FriendlyName());
    }
    // Keys under HKEY_CURRENT_USER outlive the process, so the probe key is removed by hand.
    RegDeleteKeyW(HKEY_CURRENT_USER, probe.c_str());
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

TEST(CameraTimes, SkipFramesDropTheFirstFrames)
{
    // In IM mode the inner graph runs at 15 frames per second: one frame is 666666.
    const REFERENCE_TIME d = 666666;
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(L"Valdrex Test Camera RGB24", &veilcast));
    CComPtr<ISetWebCameraProperty> property;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    // Set before the graph is built and run, since it is the first frames of the run that are to
    // be dropped.
    property->SetSkipFrames(3);
    CGrabberGraph g;
    CMediaType type = Rgb24Partial();
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(6, 10000));
    std::vector<GrabbedFrame> frames = g.Frames();
    // The start time means something only if the sample carried one, so this is checked first.
    ASSERT_TRUE(frames.front().hasTime);
    // Three frames of 666666 make 1999998, about 200 ms. A first frame with an earlier start would
    // be one of those to be skipped.
    EXPECT_GE(frames.front().start, 3 * d);
    // The arrival is given 300 ms of slack against the stream time, which puts the bound at
    // 1999998 - 3000000 = -1000002.
    EXPECT_GE(frames.front().arrival, 3 * d - 3000000);
    g.Stop();
    g.Close();
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}
