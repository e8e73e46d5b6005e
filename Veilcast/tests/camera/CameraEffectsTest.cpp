// The virtual camera on the test camera with the face-tracking host beside it: an overlay picture
// and the time stamp are composed into the delivered frames, and once both are off the frames are
// the camera's pattern again.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CGrabberGraph;
using TestSupport::GrabbedFrame;
using TestSupport::Picture;

namespace {

struct EffectsCase
{
    const wchar_t* device;
    PixelFormat format;
};

class CameraEffects : public ::testing::TestWithParam<EffectsCase>
{
};

bool IsMagenta(const TestPattern::Rgb& p)
{
    return p.r >= 235 && p.g <= 20 && p.b >= 235;
}

// An opaque magenta block over the lower left quarter, transparent elsewhere (top-down ARGB).
std::vector<BYTE> OverlayPicture(int width, int height)
{
    std::vector<BYTE> bits(static_cast<size_t>(width) * height * 4, 0);
    for (int y = height / 2; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) {
            BYTE* p = &bits[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = 255;
            p[1] = 0;
            p[2] = 255;
            p[3] = 255;
        }
    return bits;
}

// Pixels of the region [x0, x1) x [y0, y1) that differ from the pattern beyond the format's tolerance.
int Differences(const Picture& actual, const Picture& expected, int x0, int x1, int y0, int y1, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const TestPattern::Rgb& a = actual.At(x, y);
            const TestPattern::Rgb& e = expected.At(x, y);
            if (abs(a.r - e.r) > tolerance || abs(a.g - e.g) > tolerance || abs(a.b - e.b) > tolerance)
                ++count;
        }
    return count;
}

}  // namespace

TEST_P(CameraEffects, OverlayAndTimeStampReachTheFramesAndLeaveWithThem)
{
    const EffectsCase& c = GetParam();
    CComPtr<IBaseFilter> veilcast;
    ASSERT_HRESULT_SUCCEEDED(CreateVeilcast(c.device, &veilcast));
    CComPtr<IWebCamEffectSetting> effects;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effects)));
    CComPtr<ITimeStampMaker> stamp;
    ASSERT_HRESULT_SUCCEEDED(veilcast->QueryInterface(IID_ITimeStampMaker, reinterpret_cast<void**>(&stamp)));

    CGrabberGraph g;
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    ASSERT_HRESULT_SUCCEEDED(g.Build(veilcast, &type, NULL, false));
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    ASSERT_TRUE(g.WaitForFrames(4, 10000));
    Picture first;
    ASSERT_TRUE(g.Decode(g.Frames().back(), &first));
    const int w = first.width;
    const int h = first.height;
    ASSERT_LE(w, 640);
    ASSERT_LE(h, 480);

    // The overlay is fitted to the output size once the pin is connected.
    std::vector<BYTE> overlay = OverlayPicture(w, h);
    ASSERT_HRESULT_SUCCEEDED(effects->SetOverlayImage(w, h, overlay.data(), 1));
    effects->EnableOverlayImage(1);
    TimeStampFormat format;
    stamp->GetFormat(&format);
    wcscpy(format.timeFormat, L"HH':'mm':'ss");
    stamp->SetFormat(&format);
    const float position[2] = { 0.55f, 0.55f };
    ASSERT_HRESULT_SUCCEEDED(stamp->SetPosition(position));
    stamp->Enable(TRUE);

    g.SetKeepLimit(4);
    g.ClearFrames();
    ASSERT_TRUE(g.WaitForFrames(4, 10000));
    const TestSupport::CompareOptions tolerance = TestSupport::ToleranceFor(c.format);
    const int level = tolerance.tolerance + 8;
    int composed = 0;
    std::string failure;
    for (const GrabbedFrame& frame : g.Frames()) {
        Picture picture;
        ASSERT_TRUE(g.Decode(frame, &picture));
        DWORD number = 0;
        if (!TestSupport::ReadPatternFrame(picture, &number)) {
            failure = "frame number unreadable";
            continue;
        }
        Picture expected = TestSupport::ExpectedPicture(number, w, h);
        // Inside the block (a margin for the converters' edges) the overlay; its corners are
        // sampled.
        bool block = IsMagenta(picture.At(4, h / 2 + 4)) && IsMagenta(picture.At(w / 2 - 5, h - 5))
                     && IsMagenta(picture.At(w / 4, h * 3 / 4));
        // The top right quarter is untouched camera picture below the bar.
        int topRight = Differences(picture, expected, w / 2 + 4, w - 4, h / 8, h / 2 - 4, level);
        // The stamp's text lies in the lower right quarter.
        int stampArea = Differences(picture, expected, w / 2 + 2, w, h / 2 + 2, h, level);
        if (block && topRight == 0 && stampArea > 20)
            ++composed;
        else
            failure = "block " + std::to_string(block) + ", top right " + std::to_string(topRight) + ", stamp area "
                      + std::to_string(stampArea);
    }
    EXPECT_GE(composed, 3) << failure;

    // Both off: the frames are the camera's pattern again.
    effects->EnableOverlayImage(0);
    stamp->Enable(FALSE);
    g.ClearFrames();
    ASSERT_TRUE(g.WaitForFrames(4, 10000));
    int plain = 0;
    for (const GrabbedFrame& frame : g.Frames()) {
        Picture picture;
        ASSERT_TRUE(g.Decode(frame, &picture));
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestPattern::PictureControls(), tolerance);
        if (r.match)
            ++plain;
        else
            failure = r.Describe();
    }
    EXPECT_GE(plain, 3) << failure;
    g.Stop();
    g.Close();
    stamp.Release();
    effects.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(veilcast, kTheFilter));
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraEffects,
                         ::testing::Values(EffectsCase{ L"Valdrex Test Camera RGB24", PixelFormat::RGB24 },
                                           EffectsCase{ L"Valdrex Test Camera YUY2", PixelFormat::YUY2 }));
