// Cameras, capabilities and the microphone as the main program lists them through the engine.
#include <gtest/gtest.h>

#include <stdio.h>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/TestCameraControl.h"

using namespace EngineTest;

namespace
{

// Checks the device lists the engine gives out and what becomes of a choice made from them. The
// camera tests create a test camera, find it by name, select it and enumerate its formats;
// VideoCaps then copies the engine's list into Cap entries that the tests print, check and pick an
// index from. The microphone test enumerates repeatedly to see that a selection survives. The last
// test stores a format and starts the preview, once with the device held and once not, to see when
// the choice reaches the camera.
struct Cap
{
    int width, height;
    DWORD compression;
};

// Reads the list already present in the engine, so EnumVideoCap, or EnumStillCap when still is
// true, has to come first. If the count cannot be read the result is empty, which a caller cannot
// tell from a list without entries.
std::vector<Cap> VideoCaps(IReelcore* core, bool still = false)
{
    std::vector<Cap> caps;
    int count = 0;
    if (FAILED(still ? core->GetStillCapCount(&count) : core->GetVideoCapCount(&count)))
        return caps;
    for (int i = 0; i < count; i++) {
        int size[2] = {0, 0}, compression = -1;
        HRESULT hr1 = still ? core->GetStillCapInfo(i, 1, size) : core->GetVideoCapInfo(i, 1, size);
        HRESULT hr2 = still ? core->GetStillCapInfo(i, 2, &compression) : core->GetVideoCapInfo(i, 2, &compression);
        // The ASSERT macros cannot be used in a function that returns a value. A failure is
        // recorded here and the loop goes on, so the result keeps one entry per index.
        EXPECT_EQ(S_OK, hr1);
        EXPECT_EQ(S_OK, hr2);
        caps.push_back({size[0], size[1], static_cast<DWORD>(compression)});
    }
    return caps;
}

std::string FourCC(DWORD c)
{
    // BI_RGB is 0, so its four bytes would come out as an empty string.
    if (c == BI_RGB)
        return "RGB";
    // The lowest byte is the first character: 0x32595559 gives 0x59, 0x55, 0x59, 0x32, which reads
    // "YUY2". The fifth element ends the string.
    char s[5] = {char(c & 0xff), char((c >> 8) & 0xff), char((c >> 16) & 0xff), char((c >> 24) & 0xff), 0};
    return s;
}

} // namespace

TEST(EngineDevices, ListsTheTestCamerasWithTheirCapabilities)
{
    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::YUY2}));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    ASSERT_EQ(S_OK, e.core->Init());
    ASSERT_EQ(S_OK, e.property->SetIMMode(FALSE));

    int count = 0;
    ASSERT_EQ(S_OK, e.property->GetDeviceCount(&count));
    std::vector<std::wstring> names;
    for (int i = 0; i < count; i++) {
        wchar_t name[256] = L"", path[260] = L"";
        ASSERT_EQ(S_OK, e.property->GetDeviceNameAndPath(i, name, path));
        names.push_back(name);
        printf("camera %d: %s [%s]\n", i, Narrow(name).c_str(), Narrow(path).c_str());
    }
    for (const wchar_t* expected : {L"Valdrex Test Camera RGB24", L"Valdrex Test Camera YUY2",
                                    L"Valdrex Test Camera MJPG"})
        EXPECT_NE(-1, FindCamera(e.property, expected)) << Narrow(expected);
    const int own = FindCamera(e.property, camera.FriendlyName());
    // FindCamera answers -1 when no name matches; the test stops here so that -1 is never passed
    // on as a device index.
    ASSERT_NE(-1, own);

    ASSERT_HRESULT_SUCCEEDED(e.property->SelectVideoDevice(own));
    int current = -1;
    e.property->GetCurrentDevice(&current);
    EXPECT_EQ(own, current);

    // Comes after the selection because it needs a camera: SlotsAnswerInContractOrder expects
    // E_FAIL without one.
    ASSERT_EQ(S_OK, e.core->EnumVideoCap());
    std::vector<Cap> caps = VideoCaps(e.core);
    ASSERT_FALSE(caps.empty());
    for (size_t i = 0; i < caps.size(); i++) {
        printf("  video cap %u: %dx%d %s\n", unsigned(i), caps[i].width, caps[i].height,
               FourCC(caps[i].compression).c_str());
        EXPECT_GT(caps[i].width, 0);
        // Only 0 is ruled out, since bitmap headers use a negative height for images stored top
        // row first.
        EXPECT_NE(0, caps[i].height);
    }
    int chosen = -2;
    ASSERT_EQ(S_OK, e.core->GetVideoCap(&chosen));
    // The current format is reported as an index into the list just read, so it must lie from 0 to
    // the size less one.
    EXPECT_GE(chosen, 0);
    EXPECT_LT(chosen, static_cast<int>(caps.size()));

    // The still pin's capabilities: the camera has a still pin.
    ASSERT_EQ(S_OK, e.core->EnumStillCap());
    std::vector<Cap> stills = VideoCaps(e.core, true);
    for (size_t i = 0; i < stills.size(); i++)
        printf("  still cap %u: %dx%d %s\n", unsigned(i), stills[i].width, stills[i].height,
               FourCC(stills[i].compression).c_str());
    EXPECT_FALSE(stills.empty());
    // EXPECT_FALSE above records a failure but does not stop the test, so index 0 is used only if
    // the list has an entry.
    if (!stills.empty()) {
        EXPECT_EQ(S_OK, e.core->SetStillCap(0));
    }

    // Controls of the camera reach it through the engine.
    long min = 0, max = 0, step = 0, def = 0, flags = 0;
    // A camera need not offer a brightness control; if the range cannot be read, the checks on it
    // are left out.
    if (SUCCEEDED(e.core->GetVideoProcAmpRange(VideoProcAmp_Brightness, &min, &max, &step, &def, &flags))) {
        EXPECT_LE(min, max);
        long value = 0;
        EXPECT_HRESULT_SUCCEEDED(e.core->GetVideoProcAmp(VideoProcAmp_Brightness, &value, &flags));
    }
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}

TEST(EngineDevices, ListsTheMicrophoneAndKeepsTheSelection)
{
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    ASSERT_EQ(S_OK, e.core->Init());
    ASSERT_HRESULT_SUCCEEDED(e.core->EnumAudioDevice());
    int count = 0;
    ASSERT_EQ(S_OK, e.core->GetAudioDeviceCount(&count));
    ASSERT_GE(count, 1) << "the test machine offers one capture device";
    for (int i = 0; i < count; i++) {
        WCHAR name[260] = L"";
        HRESULT hr = e.core->GetAudioDeviceName(i, name);
        GUID guid = GUID_NULL;
        HRESULT hrGuid = e.core->GetAudioDeviceGUID(i, &guid);
        printf("microphone %d: %s (0x%08lx)\n", i, Narrow(name).c_str(), static_cast<unsigned long>(hr));
        EXPECT_NE(L'\0', name[0]);
        // Paired with its DirectSound capture device: its description and GUID.
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(S_OK, hrGuid);
        EXPECT_FALSE(IsEqualGUID(GUID_NULL, guid));
    }
    int current = 5;
    EXPECT_EQ(S_OK, e.core->GetCurrentAudioDevice(&current));
    // Enumerating selects nothing by itself: the value stays at -1, no device chosen, until
    // SelectAudioDevice is called.
    EXPECT_EQ(-1, current);
    // The last valid index; with a single microphone this is 0, which still differs from the
    // initial -1.
    EXPECT_EQ(S_OK, e.core->SelectAudioDevice(count - 1));
    ASSERT_HRESULT_SUCCEEDED(e.core->EnumAudioDevice());
    EXPECT_EQ(S_OK, e.core->GetCurrentAudioDevice(&current));
    EXPECT_EQ(count - 1, current);  // still present: still selected
    EXPECT_EQ(S_OK, e.core->SelectAudioDevice(-1));
    // Having no selection must survive an enumeration too, without the first device being put in
    // its place.
    ASSERT_HRESULT_SUCCEEDED(e.core->EnumAudioDevice());
    EXPECT_EQ(S_OK, e.core->GetCurrentAudioDevice(&current));
    EXPECT_EQ(-1, current);
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}

// The chosen capability and frame rate reach the camera at the next graph build; with the
// device held they do not.
TEST(EngineDevices, ChosenCapabilityAppliesAtTheNextBuild)
{
    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    ASSERT_EQ(S_OK, e.core->Init());
    ASSERT_EQ(S_OK, e.property->SetIMMode(FALSE));
    int own = FindCamera(e.property, camera.FriendlyName());
    ASSERT_NE(-1, own);
    ASSERT_HRESULT_SUCCEEDED(e.property->SelectVideoDevice(own));
    ASSERT_EQ(S_OK, e.core->EnumVideoCap());
    std::vector<Cap> caps = VideoCaps(e.core);
    int before = -1;
    ASSERT_EQ(S_OK, e.core->GetVideoCap(&before));
    int other = -1;
    // Looks for the first entry whose width differs from the current one, so that the size read at
    // the end can tell the two formats apart.
    for (size_t i = 0; i < caps.size(); i++)
        if (static_cast<int>(i) != before && caps[i].width != caps[before].width) {
            other = static_cast<int>(i);
            break;
        }
    // GTEST_SKIP returns from the test, so the code below can count on other being an index into
    // caps.
    if (other < 0)
        GTEST_SKIP() << "the camera filter offers one size only";

    // Held: the build leaves the format alone.
    ASSERT_EQ(S_OK, e.property->SetHoldDevice(TRUE));
    // Succeeds although the device is held: the call only stores the choice, and it is the build
    // that leaves it unused.
    ASSERT_EQ(S_OK, e.core->SetVideoCap(other));
    // Starting the preview builds the graph. It can be stopped at once, since only the build
    // matters here.
    ASSERT_HRESULT_SUCCEEDED(e.core->StartSeamlessPreview(0));
    e.core->StopSeamlessPreview();
    int now = -1;
    ASSERT_EQ(S_OK, e.core->GetVideoCap(&now));
    EXPECT_EQ(before, now);

    ASSERT_EQ(S_OK, e.property->SetHoldDevice(FALSE));
    // Stored a second time, so the result does not depend on whether the held build kept the
    // earlier choice.
    ASSERT_EQ(S_OK, e.core->SetVideoCap(other));
    ASSERT_EQ(S_OK, e.core->SetPreferredFrameRate(15.0f));
    ASSERT_HRESULT_SUCCEEDED(e.core->StartSeamlessPreview(0));
    Pump(300);
    ASSERT_EQ(S_OK, e.core->GetVideoCap(&now));
    EXPECT_EQ(other, now);  // the stored entry, with its new frame time, is the pin's format
    int size[2] = {0, 0};
    e.core->GetVideoCapInfo(now, 1, size);
    EXPECT_EQ(caps[other].width, size[0]);
    e.core->StopSeamlessPreview();
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}
