// Still pictures from the test camera's still pin through the virtual camera: the still branch in
// the inner graph, the trigger, the saved files with mirror and flip, the still formats, a camera
// button, an ignored trigger and overlapping requests.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/tests/camera/SnapshotTestSupport.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestPattern::PictureControls;
using TestSupport::CompareResult;
using TestSupport::CTestCameraDevice;
using TestSupport::Picture;

namespace {

// The virtual camera on a camera of its own with the still branch asked for and the recorder
// registered.
struct CStillCamera
{
    // Members go in reverse order: the recorder first, then cam, the device last. The destructor
    // body unregisters before any of them is destroyed, so keep the call there and keep this
    // order.
    CTestCameraDevice device;
    CRunningCamera cam;
    CStillRecorder recorder;
    DWORD cookie = 0;

    explicit CStillCamera(const TestCamera::DeviceSpec& spec) : device(spec) {}
    ~CStillCamera() { Unregister(); }
    // Runs twice in a normal test, from Close() and again from the destructor. After Close() the
    // effects pointer is null, so the second run only clears the cookie.
    void Unregister()
    {
        if (cam.effects)
            cam.effects->UnregisterCallback(cookie);
        cookie = 0;
    }
    // The recorder leaves, then the filter's last reference goes.
    testing::AssertionResult Close()
    {
        // The callback has to be withdrawn first, because cam.Close() releases the effects
        // interface that Unregister() needs.
        Unregister();
        return cam.Close();
    }
    // Each step runs only when the one before it succeeded, and the first failing code is
    // returned. The graph is not started here, so a test can still choose a still format between
    // Create() and cam.Start().
    HRESULT Create()
    {
        HRESULT hr = device.Result();
        if (SUCCEEDED(hr))
            hr = cam.Create(device.FriendlyName());
        if (SUCCEEDED(hr))
            hr = cam.still->EnableStillPin(TRUE);
        if (SUCCEEDED(hr))
            hr = cam.effects->RegisterCallback(&recorder, &cookie);
        return hr;
    }
    // A still taken to path, its report (the reports-th) a success, and the file read back.
    testing::AssertionResult TakeAndLoad(const std::wstring& path, size_t reports, Picture* still)
    {
        // TakeStill only accepts the request; how the still turned out arrives later through
        // OnStillSaved. Comparing with S_OK makes other success codes count as failures too.
        HRESULT hr = cam.still->TakeStill(path.c_str());
        if (hr != S_OK)
            return testing::AssertionFailure() << "TakeStill: 0x" << std::hex << hr;
        // The number is the total since the recorder was made, not the reports of this call. The
        // recorder never clears its list, so a number that is too small would be met at once by an
        // older report.
        if (!recorder.WaitFor(reports, 8000))
            return testing::AssertionFailure() << "no report " << reports;
        // The last report belongs to this request only while no other one is pending. Tests with
        // overlapping requests read Reports() by index instead.
        hr = recorder.Reports().back().hr;
        if (hr != S_OK)
            return testing::AssertionFailure() << "reported 0x" << std::hex << hr;
        if (!TestSupport::LoadPicture(path.c_str(), still))
            return testing::AssertionFailure() << "the still file does not load";
        return testing::AssertionSuccess();
    }
};

// The video pin gets a single format and the still pin a standard list made from the given ones.
// For RGB24 alone the tests below find two capabilities, the one at index 1 being 1280 x 720.
TestCamera::DeviceSpec StillSpec(PixelFormat video, std::vector<PixelFormat> still)
{
    TestCamera::DeviceSpec spec = CTestCameraDevice::Spec({ video }, false);
    spec.stillCaps = TestCamera::StandardStillCaps(still);
    return spec;
}

}  // namespace

TEST(CameraStill, TriggeredPictureIsSavedAndReported)
{
    CStillCamera s(StillSpec(PixelFormat::RGB24, { PixelFormat::RGB24 }));
    ASSERT_HRESULT_SUCCEEDED(s.Create());
    ASSERT_HRESULT_SUCCEEDED(s.cam.Start());
    BYTE flag = 0;
    // The flag starts at 0, so the 1 expected here must have been written by the call.
    ASSERT_EQ(S_OK, s.cam.still->IsStillPinSupported(&flag));
    EXPECT_EQ(1, flag);
    ASSERT_EQ(S_OK, s.cam.still->IsStillPinConnected(&flag));
    EXPECT_EQ(1, flag);
    int count = 0, size = 0;
    ASSERT_HRESULT_SUCCEEDED(s.cam.still->GetStillNumberOfCapabilities(&count, &size));
    EXPECT_EQ(2, count);
    EXPECT_GE(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));

    CShotFolder folder;
    const struct
    {
        // All four combinations of the two settings are taken, and the names also vary the file
        // type between PNG, BMP and TIFF.
        bool mirror, flip;
        const wchar_t* name;
    } cases[] = {
        { false, false, L"still.png" },
        { true, false, L"still-mirror.bmp" },
        { false, true, L"still-flip.tiff" },
        { true, true, L"still-both.png" },
    };
    // Counts on through all cases, so TakeAndLoad waits for report 1, 2, 3 and then 4.
    size_t reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << ", flip " << c.flip);
        // Both settings are written in each case while the graph runs, so nothing is left over
        // from the case before.
        ASSERT_HRESULT_SUCCEEDED(s.cam.property->SetMirrorImage(c.mirror));
        ASSERT_HRESULT_SUCCEEDED(s.cam.property->SetVerticalFlip(c.flip));
        std::wstring path = folder.File(c.name);
        Picture still;
        ASSERT_TRUE(s.TakeAndLoad(path, ++reports, &still));
        EXPECT_EQ(path, s.recorder.Reports().back().path);
        EXPECT_EQ(640, still.width);
        EXPECT_EQ(480, still.height);
        PictureControls controls;
        controls.mirror = c.mirror;
        controls.flip = c.flip;
        // The saved file is checked against the pattern with the same mirror and flip applied, so
        // a setting that was ignored or applied twice shows up as a mismatch.
        CompareResult cr = TestSupport::CheckPatternFrame(still, controls, TestSupport::ToleranceFor(PixelFormat::RGB24));
        EXPECT_TRUE(cr.match) << cr.Describe();
        // The live picture is mirrored and flipped alike.
        s.cam.graph.ClearFrames();
        // Frames grabbed before the clearing may still carry the settings of the previous case.
        // Waiting for three new ones and decoding the newest keeps those out of the comparison.
        ASSERT_TRUE(s.cam.graph.WaitForFrames(3, 5000));
        Picture live;
        ASSERT_TRUE(s.cam.graph.Decode(s.cam.graph.Frames().back(), &live));
        cr = TestSupport::CheckPatternFrame(live, controls, TestSupport::ToleranceFor(PixelFormat::RGB24));
        EXPECT_TRUE(cr.match) << "live: " << cr.Describe();
    }
    // While the graph runs the still format stays.
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    // The refusal comes from the running graph; the test below that chooses a format before the
    // start gets S_OK from the same method.
    EXPECT_EQ(E_FAIL, s.cam.still->SetStillStreamFormat(&type));
    s.cam.graph.Stop();
    EXPECT_TRUE(s.Close());
}

// YUY2 rows are stored top-down, while an RGB bitmap with a positive height is stored bottom-up. A
// still converted without regard to this would be saved upside down, which the flip checks catch.
TEST(CameraStill, Yuy2StillsKeepTheirOrientation)
{
    CStillCamera s(StillSpec(PixelFormat::YUY2, { PixelFormat::YUY2 }));
    ASSERT_HRESULT_SUCCEEDED(s.Create());
    ASSERT_HRESULT_SUCCEEDED(s.cam.Start());
    CShotFolder folder;
    size_t reports = 0;
    for (bool flip : { false, true }) {
        for (bool mirror : { false, true }) {
            SCOPED_TRACE(testing::Message() << "mirror " << mirror << ", flip " << flip);
            s.cam.property->SetMirrorImage(mirror);
            s.cam.property->SetVerticalFlip(flip);
            // The two digits are mirror and flip: mirror on and flip off gives yuy2-10.bmp. Each
            // case thus has its own file and cannot load the picture of another.
            std::wstring path = folder.File(L"yuy2-" + std::to_wstring(mirror) + std::to_wstring(flip) + L".bmp");
            Picture still;
            ASSERT_TRUE(s.TakeAndLoad(path, ++reports, &still));
            PictureControls controls;
            controls.mirror = mirror;
            controls.flip = flip;
            CompareResult cr =
                TestSupport::CheckPatternFrame(still, controls, TestSupport::ToleranceFor(PixelFormat::YUY2));
            EXPECT_TRUE(cr.match) << cr.Describe();
        }
    }
    s.cam.graph.Stop();
    EXPECT_TRUE(s.Close());
}

TEST(CameraStill, ChosenFormatAndAnMjpgPinAtBuild)
{
    // An MJPG choice is set on the pin but refused for saving; the branch then replaces it with
    // the first listed uncompressed capability when it is built.
    CStillCamera s(StillSpec(PixelFormat::RGB24, { PixelFormat::RGB24, PixelFormat::MJPG }));
    ASSERT_HRESULT_SUCCEEDED(s.Create());
    int count = 0, size = 0;
    ASSERT_HRESULT_SUCCEEDED(s.cam.still->GetStillNumberOfCapabilities(&count, &size));
    EXPECT_EQ(2, count) << "the two RGB24 capabilities; MJPG is not listed";
    // The buffer holds at least 128 bytes whatever size was reported, and it is used again for the
    // second GetStillStreamCaps call near the end.
    std::vector<BYTE> caps(static_cast<size_t>(size < 128 ? 128 : size));
    AM_MEDIA_TYPE* mjpg = NULL;
    // The listed indexes are 0 and 1, so count, which is 2, is the first one beyond the list. In
    // the camera's own order that entry is the first MJPG one, after the two RGB24 ones.
    ASSERT_HRESULT_SUCCEEDED(s.cam.still->GetStillStreamCaps(count, &mjpg, caps.data()))
        << "an index beyond the list reads the camera's own";
    ASSERT_TRUE(mjpg != NULL);
    EXPECT_EQ(MEDIASUBTYPE_MJPG, mjpg->subtype);
    // The error does not mean that nothing changed: the next query shows that the pin holds the
    // MJPG format all the same.
    EXPECT_EQ(E_INVALIDARG, s.cam.still->SetStillStreamFormat(mjpg));
    // Media types handed out by these calls belong to the caller; DeleteMediaType frees the format
    // block as well as the structure.
    DeleteMediaType(mjpg);
    AM_MEDIA_TYPE* current = NULL;
    ASSERT_HRESULT_SUCCEEDED(s.cam.still->GetStillStreamFormat(&current));
    EXPECT_EQ(MEDIASUBTYPE_MJPG, current->subtype) << "the pin kept the MJPG format";
    DeleteMediaType(current);

    ASSERT_HRESULT_SUCCEEDED(s.cam.Start());
    CShotFolder folder;
    std::wstring path = folder.File(L"first-listed.png");
    Picture still;
    ASSERT_TRUE(s.TakeAndLoad(path, 1, &still));
    // A width of 640 together with the match at RGB24 tolerance shows that the still came from the
    // first listed capability and not from the MJPG choice.
    EXPECT_EQ(640, still.width);
    CompareResult cr =
        TestSupport::CheckPatternFrame(still, PictureControls(), TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(cr.match) << cr.Describe();
    s.cam.graph.Stop();

    // Once stopped the branch is gone with the rest of the inner graph, and a format can be
    // chosen again for the next start.
    AM_MEDIA_TYPE* big = NULL;
    ASSERT_HRESULT_SUCCEEDED(s.cam.still->GetStillStreamCaps(1, &big, caps.data()));
    // The same call gives E_FAIL while a graph runs, so this also shows that stopping lifted the
    // refusal.
    EXPECT_EQ(S_OK, s.cam.still->SetStillStreamFormat(big));
    DeleteMediaType(big);
    EXPECT_TRUE(s.Close());
}

TEST(CameraStill, LargerStillFormatChosenBeforeTheStart)
{
    CStillCamera s(StillSpec(PixelFormat::RGB24, { PixelFormat::RGB24 }));
    ASSERT_HRESULT_SUCCEEDED(s.Create());
    std::vector<BYTE> caps(256);
    AM_MEDIA_TYPE* big = NULL;
    ASSERT_HRESULT_SUCCEEDED(s.cam.still->GetStillStreamCaps(1, &big, caps.data()));
    // The choice must come before Start(), since the format is fixed once the graph runs.
    ASSERT_EQ(S_OK, s.cam.still->SetStillStreamFormat(big));
    DeleteMediaType(big);
    ASSERT_HRESULT_SUCCEEDED(s.cam.Start());
    CShotFolder folder;
    std::wstring path = folder.File(L"big.jpg");
    Picture still;
    ASSERT_TRUE(s.TakeAndLoad(path, 1, &still));
    EXPECT_EQ(1280, still.width);
    EXPECT_EQ(720, still.height);
    s.cam.graph.Stop();
    EXPECT_TRUE(s.Close());
}

TEST(CameraStill, ButtonPictureIsSavedAtOnceAndOverlappingRequestsKeepTheirPaths)
{
    CStillCamera s(StillSpec(PixelFormat::RGB24, { PixelFormat::RGB24 }));
    ASSERT_HRESULT_SUCCEEDED(s.Create());
    ASSERT_HRESULT_SUCCEEDED(s.cam.Start());
    CShotFolder folder;
    // Pressed without a request: the picture waits in the grabber for the next request.
    ASSERT_HRESULT_SUCCEEDED(s.device.PressStillButton());
    // The press was not a request, so no report tells when its picture has come through. The pause
    // gives it time to reach the grabber.
    Sleep(1000);
    // From here the camera does not answer triggers, so a still that succeeds next can only be the
    // picture already waiting.
    ASSERT_HRESULT_SUCCEEDED(s.device.IgnoreTrigger(true));
    std::wstring button = folder.File(L"button.png");
    DWORD start = GetTickCount();
    ASSERT_EQ(S_OK, s.cam.still->TakeStill(button.c_str()));
    ASSERT_TRUE(s.recorder.WaitFor(1, 8000));
    // The limit lies well below the 4500 ms or more that an unanswered trigger takes further down,
    // so the two paths cannot be confused.
    EXPECT_LT(GetTickCount() - start, 2000u) << "served by the buffered picture";
    EXPECT_EQ(S_OK, s.recorder.Reports()[0].hr);
    EXPECT_TRUE(FileExists(button));

    // A trigger the camera ignores: E_FAIL after the wait, nothing written.
    std::wstring ignored = folder.File(L"ignored.png");
    start = GetTickCount();
    ASSERT_EQ(S_OK, s.cam.still->TakeStill(ignored.c_str()));
    ASSERT_TRUE(s.recorder.WaitFor(2, 9000));
    DWORD waited = GetTickCount() - start;
    // The lower limit shows that the filter really waited for a picture instead of refusing the
    // request at once.
    EXPECT_GE(waited, 4500u);
    EXPECT_EQ(E_FAIL, s.recorder.Reports()[1].hr);
    EXPECT_EQ(ignored, s.recorder.Reports()[1].path);
    EXPECT_FALSE(FileExists(ignored));

    // Two requests in a row: each picture goes to its own file and each report names it.
    ASSERT_HRESULT_SUCCEEDED(s.device.IgnoreTrigger(false));
    Sleep(300);
    std::wstring first = folder.File(L"first.bmp");
    std::wstring second = folder.File(L"second.bmp");
    ASSERT_EQ(S_OK, s.cam.still->TakeStill(first.c_str()));
    // Sent without waiting for the first report, so both requests are open together.
    ASSERT_EQ(S_OK, s.cam.still->TakeStill(second.c_str()));
    // Four in all: the button picture, the ignored trigger and these two.
    ASSERT_TRUE(s.recorder.WaitFor(4, 9000));
    std::vector<CStillRecorder::Report> reports = s.recorder.Reports();
    EXPECT_EQ(S_OK, reports[2].hr);
    EXPECT_EQ(S_OK, reports[3].hr);
    // Which of the two is reported first is left open; only the paths must differ and both files
    // must exist.
    EXPECT_NE(reports[2].path, reports[3].path);
    EXPECT_TRUE(FileExists(first));
    EXPECT_TRUE(FileExists(second));
    s.cam.graph.Stop();
    EXPECT_TRUE(s.Close());
}

TEST(CameraStill, RequestsRefusedWithoutAStillBranch)
{
    // A camera without a still pin, and one whose branch was not asked for.
    CTestCameraDevice plain(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(plain.FriendlyName()));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    // Starts at 7, neither of the two valid answers, so the 0 expected below proves that the call
    // wrote it.
    BYTE flag = 7;
    EXPECT_EQ(S_OK, cam.still->IsStillPinSupported(&flag));
    EXPECT_EQ(0, flag);
    // Without a still pin the question itself fails. With a pin whose branch was not asked for,
    // further down, it succeeds and answers 0.
    EXPECT_EQ(E_FAIL, cam.still->IsStillPinConnected(&flag));
    EXPECT_EQ(E_FAIL, cam.still->TakeStill(L"never.png"));
    cam.graph.Stop();

    CTestCameraDevice withPin(StillSpec(PixelFormat::RGB24, { PixelFormat::RGB24 }));
    // CRunningCamera is used directly because CStillCamera::Create() would ask for the still
    // branch.
    CRunningCamera off;
    ASSERT_HRESULT_SUCCEEDED(off.Create(withPin.FriendlyName()));
    ASSERT_HRESULT_SUCCEEDED(off.Start());
    EXPECT_EQ(S_OK, off.still->IsStillPinSupported(&flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(S_OK, off.still->IsStillPinConnected(&flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(E_FAIL, off.still->TakeStill(L"never.png"));
    off.graph.Stop();
    EXPECT_TRUE(cam.Close());
    EXPECT_TRUE(off.Close());
}
