// The shipped program in standalone mode: the engine previews the test camera
// into the layout's preview area in both standalone layouts.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "TestSupport/Lib/PatternCheck.h"

namespace
{
// The pattern frame as the camera gives it at source size, stretched over the
// preview window by the renderer: each window pixel the mean of the source pixels it
// covers (a frame larger than the window is shrunk with filtering; a smaller one is
// enlarged, one source pixel a block).
TestSupport::Picture StretchedPattern(DWORD frame, int sw, int sh, int w, int h)
{
    TestSupport::Picture source = TestSupport::ExpectedPicture(frame, sw, sh);
    TestSupport::Picture out;
    out.width = w;
    out.height = h;
    out.pixels.resize((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            const int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
            int r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx, ++n)
                {
                    const auto& p = source.At(sx, sy);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            out.At(x, y) = {(BYTE)(r / n), (BYTE)(g / n), (BYTE)(b / n)};
        }
    return out;
}

// The preview area holds a frame of the test pattern at one of the camera's
// 4:3 sizes, stretched to the window (the renderer paints on its own
// schedule: a few looks, the first match counts).
::testing::AssertionResult PreviewShowsPattern(HWND preview, const std::wstring& shotName)
{
    RECT rc;
    ::GetWindowRect(preview, &rc);
    TestSupport::Picture picture;
    TestSupport::CompareOptions options = TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24);
    // The renderer stretches with filtering: smooth areas stay close, the sharp
    // edges are smeared over a source pixel's width.
    options.tolerance = 40;
    options.maxMeanError = 8;
    options.edgeTolerance = -1;
    options.edgeRadius = 4;
    const SIZE sizes[] = {{160, 120}, {320, 240}, {640, 480}};
    std::string failures;
    for (int look = 0; look < 30; ++look)
    {
        ::Sleep(200);
        if (!CaptureScreenPicture(rc, &picture))
            return ::testing::AssertionFailure() << "no screenshot";
        DWORD frame = 0;
        if (!TestSupport::ReadPatternFrame(picture, &frame))
            continue;
        failures.clear();
        for (const SIZE& s : sizes)
        {
            TestSupport::CompareResult r = TestSupport::ComparePictures(
                StretchedPattern(frame, s.cx, s.cy, picture.width, picture.height), picture, options);
            // A frame larger than the window is shrunk by the renderer's own filter: its sharp
            // edges (the moving box, the bar cells) land up to a pixel apart from the model's.
            // Such a frame matches when its mean stays within bounds and at most one pixel in
            // twenty is off.
            const bool shrunk = s.cx > picture.width;
            if (r.match || (shrunk && r.sizeMatch && r.meanError <= options.maxMeanError &&
                            r.mismatches * 20 <= r.compared))
            {
                TestSupport::SavePicture(picture, (FacettaProgramFolder() + L"..\\testbin\\" + shotName).c_str());
                return ::testing::AssertionSuccess() << "frame " << frame << " from " << s.cx << "x" << s.cy;
            }
            failures += " " + std::to_string(s.cx) + "x" + std::to_string(s.cy) + ": " + r.Describe();
        }
    }
    TestSupport::SavePicture(picture, (FacettaProgramFolder() + L"..\\testbin\\" + shotName).c_str());
    return ::testing::AssertionFailure() << "no pattern frame in " << picture.width << "x" << picture.height << ";"
                                         << failures;
}
} // namespace

struct PreviewLayoutCase
{
    DWORD largeSkin; // LargeSkinAlways
    int width, height;
    const wchar_t* shot;
};

class StandalonePreview : public ::testing::TestWithParam<PreviewLayoutCase>
{
};

TEST_P(StandalonePreview, TheLayoutsPreviewAreaShowsTheTestCamera)
{
    const PreviewLayoutCase& c = GetParam();
    CProductValueGuard large(L"LargeSkinAlways");
    SetPrefFlag(c.largeSkin, L"LargeSkinAlways");
    CProductValueGuard corner(L"StandaloneTopLeft");
    // The program opens the camera it stored last; any earlier program run may have stored
    // another one, so the case names the camera whose pattern it models.
    CProductValueGuard device(L"CaptureDevice");
    SetPrefString(L"Valdrex Test Camera YUY2", L"CaptureDevice");
    CFacettaProcess program;
    ASSERT_TRUE(program.Start());
    HWND frame = program.WaitForFrame();
    ASSERT_TRUE(frame);
    HWND preview = NULL;
    for (int i = 0; i < 50 && !preview; ++i, ::Sleep(100))
        preview = FindPreviewWindow(frame);
    ASSERT_TRUE(preview) << "no preview window shown";
    RECT rc;
    ::GetClientRect(preview, &rc);
    EXPECT_EQ(rc.right, c.width);
    EXPECT_EQ(rc.bottom, c.height);
    EXPECT_TRUE(PreviewShowsPattern(preview, c.shot));
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    EXPECT_TRUE(program.WaitForExit(30000));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StandalonePreview,
                         ::testing::Values(PreviewLayoutCase{0, 320, 240, L"standalone-preview-320x240.png"},
                                           PreviewLayoutCase{1, 640, 480, L"standalone-preview-640x480.png"}),
                         [](const ::testing::TestParamInfo<PreviewLayoutCase>& info) {
                             return info.param.largeSkin ? std::string("Large640x480") : std::string("Small320x240");
                         });
