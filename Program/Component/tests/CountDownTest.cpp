// The count-down: 72 pictures sent to the overlay as 32-bit ARGB whatever their files hold, the
// overlay switched on before and off after, and the completion called once, about three seconds
// after the start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Component/CountDown.h"
#include "Program/Component/tests/CountDownPictures.h"
#include "Program/Component/tests/ToolkitTestKit.h"

using namespace CountDownTest;

namespace {

// Runs the count-down against an overlay that only records. Pictures are written to a temporary
// folder and loaded into the static frames, then a count-down with an owner window is started; its
// ticks come either straight from the test or from the owner's timer. The overlay keeps the order
// of the calls and a copy of each image, which the tests compare with the colours that were
// written. Because the frames are shared by the whole process, loading has to come before the
// start.
struct Sent
{
    int width, height;
    BYTE topDown;
    std::vector<BYTE> pixels;
};

class CRecordingOverlay : public ICountDownOverlay
{
public:
    // Holds calls of both kinds in order, while m_sent holds the images alone; that order shows
    // the overlay is on before the first image and off after the last.
    std::vector<std::string> m_calls;
    std::vector<Sent> m_sent;
    void EnableOverlayImage(BOOL enable) override { m_calls.push_back(enable ? "on" : "off"); }
    HRESULT SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown) override
    {
        m_calls.push_back("image");
        // Reads exactly what the filter reads: width x height x 4 bytes.
        m_sent.push_back({ width, height, topDown, std::vector<BYTE>(bits, bits + static_cast<size_t>(width) * height * 4) });
        return S_OK;
    }
};

// The bytes of a pixel lie in the order blue, green, red, alpha and are joined to 0xAARRGGBB. In a
// picture 64 wide, pixel (0, 24) starts at byte 24 x 64 x 4 = 6144.
DWORD PixelAt(const Sent& s, int x, int y)
{
    const BYTE* p = &s.pixels[(static_cast<size_t>(y) * s.width + x) * 4];
    return static_cast<DWORD>(p[3]) << 24 | static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
}

// A COLORREF has red in its lowest byte, so the channels change places: RGB(255, 0, 0) is
// 0x000000FF and becomes 0xFFFF0000.
DWORD Argb(COLORREF c)
{
    return 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class CountDownFormats : public ::testing::TestWithParam<FormatCase>
{
};

}  // namespace

TEST_P(CountDownFormats, EveryPictureReachesTheOverlayAs32BitArgb)
{
    const FormatCase& c = GetParam();
    CTestAppServices app;   // GDI+ and the skin folder
    CPictureFolder pictures(c.format, 64, 48);
    ASSERT_TRUE(pictures.Ok());
    CCountDownFrames::LoadFrom(pictures.Folder().c_str());
    ASSERT_EQ(CCountDownFrames::LoadedCount(), 72);

    // m_pCountDown stays null here, so the owner passes on no timer ticks and the test alone
    // decides how many there are.
    CCountDownOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CRecordingOverlay overlay;
    CCountDown countDown(&owner, &overlay);
    int completed = 0;
    ASSERT_NE(countDown.Start([&] { ++completed; }), 0u);
    // Makes 71 ticks, one short of the end.
    for (int i = 1; i < 72; ++i)
        countDown.OnTimer();
    EXPECT_EQ(completed, 0);
    countDown.OnTimer();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(countDown.IsRunning());
    countDown.OnTimer();   // a late tick after the end changes nothing
    EXPECT_EQ(completed, 1);

    ASSERT_EQ(overlay.m_sent.size(), 72u);
    // The 72 images plus one "on" and one "off".
    ASSERT_EQ(overlay.m_calls.size(), 74u);
    EXPECT_EQ(overlay.m_calls.front(), "on");
    EXPECT_EQ(overlay.m_calls.back(), "off");
    const bool alpha = HasAlpha(c.format);
    for (int i = 0; i < 72; ++i) {
        const Sent& s = overlay.m_sent[i];
        ASSERT_EQ(s.width, 64);
        ASSERT_EQ(s.height, 48);
        EXPECT_EQ(s.topDown, 1);
        // This point and the next are opposite corners of the coloured quarter, which covers x 0
        // to 31 and y 24 to 47.
        EXPECT_EQ(PixelAt(s, 0, 24), Argb(PhaseColour(i))) << "frame " << i;
        EXPECT_EQ(PixelAt(s, 31, 47), Argb(PhaseColour(i))) << "frame " << i;
        // All four points lie outside the coloured quarter; (32, 47) and (10, 23) are just one
        // pixel past its edges, so a shifted or flipped picture shows up.
        for (const POINT& p : { POINT{ 50, 30 }, POINT{ 5, 5 }, POINT{ 32, 47 }, POINT{ 10, 23 } }) {
            const DWORD rest = PixelAt(s, p.x, p.y);
            // For transparent pixels only the alpha byte counts. Formats without alpha must arrive
            // as opaque black.
            if (alpha)
                EXPECT_EQ(rest >> 24, 0u) << "frame " << i;
            else
                EXPECT_EQ(rest, 0xFF000000u) << "frame " << i;
        }
    }
    owner.DestroyWindow();
    // A folder that does not exist empties the static frames, so the pictures of this test do not
    // reach the next one.
    CCountDownFrames::LoadFrom(L"C:\\no such folder\\");
}

INSTANTIATE_TEST_SUITE_P(Pictures, CountDownFormats, ::testing::ValuesIn(kPictureFormats), FormatCaseName);

TEST(CountDown, RunsAboutThreeSecondsOnTimer9AndCompletesOnceAfterTheOverlayIsOff)
{
    CTestAppServices app;
    CPictureFolder pictures(PixelFormat32bppARGB, 32, 24);
    ASSERT_TRUE(pictures.Ok());
    CCountDownFrames::LoadFrom(pictures.Folder().c_str());
    CCountDownOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CRecordingOverlay overlay;
    CCountDown countDown(&owner, &overlay);
    // Without this link WM_TIMER would go to the default handling and the completion would never
    // come.
    owner.m_pCountDown = &countDown;
    int completed = 0;
    size_t callsAtCompletion = 0;
    const DWORD start = GetTickCount();
    DWORD finished = 0;
    EXPECT_EQ(countDown.Start([&] {
        ++completed;
        callsAtCompletion = overlay.m_calls.size();
        finished = GetTickCount();
    }), static_cast<UINT_PTR>(CCountDown::kTimerId));
    while (completed == 0 && GetTickCount() - start < 10000)
        PumpMessages(20);
    ASSERT_EQ(completed, 1);
    // 72 frames of 42 ms; the system's timer may run a little slower, never faster.
    EXPECT_GE(finished - start, 2900u);
    // 72 x 42 ms is 3024 ms, so the lower limit leaves 124 ms for coarse ticks and this one allows
    // for a slow timer.
    EXPECT_LT(finished - start, 8000u);
    EXPECT_EQ(overlay.m_sent.size(), 72u);
    // Equal counts mean that nothing was sent after the completion, so the final "off" came before
    // it.
    EXPECT_EQ(callsAtCompletion, overlay.m_calls.size());
    EXPECT_EQ(overlay.m_calls.back(), "off");
    // Leaves time for a late timer message, which must not complete the count-down again.
    PumpMessages(200);
    EXPECT_EQ(completed, 1);
    owner.DestroyWindow();
    CCountDownFrames::LoadFrom(L"C:\\no such folder\\");
}

TEST(CountDown, MissingPicturesAreSentAsNothing)
{
    CTestAppServices app;
    CCountDownFrames::LoadFrom(L"C:\\no such folder\\");
    EXPECT_EQ(CCountDownFrames::LoadedCount(), 0);
    CCountDownOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CRecordingOverlay overlay;
    CCountDown countDown(&owner, &overlay);
    int completed = 0;
    countDown.Start([&] { ++completed; });
    // Ticks count even without pictures, so the run still ends at the 72nd.
    for (int i = 0; i < 72; ++i)
        countDown.OnTimer();
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(overlay.m_sent.empty());
    EXPECT_EQ(overlay.m_calls, (std::vector<std::string>{ "on", "off" }));
    owner.DestroyWindow();
}

TEST(CountDown, ShippedPicturesAreComplete)
{
    CTestAppServices app;
    std::wstring folder = CTestAppServices::SkinFolder() + L"CountDown\\";
    CCountDownFrames::LoadFrom(folder.c_str());
    EXPECT_EQ(CCountDownFrames::LoadedCount(), 72);
    CCountDownFrames::LoadFrom(L"C:\\no such folder\\");
}
