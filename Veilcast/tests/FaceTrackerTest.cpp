// The face tracker with the real host library beside the deliverables, the avatar enumerator
// (directly and through COM) and the avatar frame-rate monitor.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

#include "TestSupport/Lib/LastRelease.h"
#include "Veilcast/AvatarEffectsEnumerator.h"
#include "Veilcast/AvatarRateMonitor.h"
#include "Veilcast/FaceTracker.h"
#include "Veilcast/IWebCamEffectCallback.h"
#include "Veilcast/VeilcastIds.h"

namespace {

// Checks the tracker's sizing, path and allocation rules, then the tracker driven through the real
// host library in the bin folder next to the test exe's folder, and at last the avatar enumerator
// and the frame-rate monitor. The picture tests run Setup, which registers the images, render a
// frame and read pixels back from the tracker's own images. CheckEnumerator puts an enumerator
// made directly and one made by COM through the same steps. The monitor tests feed scripted rates
// to a monitor thread and collect its notices through a window or a callback, which is why they
// pump, poll or sleep.
std::wstring BinFolder()
{
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    *(wcsrchr(path, L'\\') + 1) = L'\0';
    return std::wstring(path) + L"..\\bin\\";
}

std::wstring Fixtures()
{
    std::string file = __FILE__;
    std::string root = file.substr(0, file.rfind("/Veilcast/"));
    std::wstring w = L"Z:";
    for (char c : root)
        w += c == '/' ? L'\\' : static_cast<WCHAR>(c);
    return w + L"\\Veilcast\\tests\\fixtures\\";
}

// Copies at most 259 characters, so the zeroed 260th WCHAR of the 520 bytes remains as terminator.
void Params(BYTE* params, const std::wstring& path)
{
    memset(params, 0, 520);
    wcsncpy(reinterpret_cast<WCHAR*>(params), path.c_str(), 259);
}

// Reads a 4-byte pixel as 0xAARRGGBB, because blue lies first in memory and the machine is
// little-endian; an image with another pixel size would be addressed wrongly.
DWORD PixelAt(const CHostImage& image, int x, int y)
{
    DWORD v;
    memcpy(&v, image.Pixels() + y * image.Stride() + x * 4, 4);
    return v;
}

void Fill(CHostImage& image, DWORD bgra)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            memcpy(image.Pixels() + y * image.Stride() + x * 4, &bgra, 4);
}

struct ComScope
{
    ComScope() { CoInitializeEx(NULL, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

bool Near(float a, float b) { return fabsf(a - b) < 1e-5f; }

// --- pure rules ---------------------------------------------------------------------------

TEST(FaceTrackerRules, SharedPictureFitting)
{
    // LayoutRect is filled in the order left, right, top, bottom. 640 x 360 is halved to 320 x 180
    // and leaves 30 of 240 rows above it, so top is 0.125. A width of 101 is made even, 100, and
    // centring gives 110 / 320 = 0.34375. The height isn't made even: the last case keeps 1 row,
    // starting at 119.5 / 240.
    struct Case
    {
        int w, h, fw, fh;
        LayoutRect image;
    } cases[] = {
        { 1024, 768, 320, 240, { 0, 1, 0, 1 } },
        { 640, 360, 320, 180, { 0, 1, 0.125f, 0.875f } },
        { 101, 240, 100, 240, { 0.34375f, 0.65625f, 0, 1 } },
        { 1, 1000, 2, 240, { 0.496875f, 0.503125f, 0, 1 } },   // 0 wide becomes 1, then even: 2
        { 100000, 1, 320, 1, { 0, 1, 119.5f / 240, 120.5f / 240 } },
    };
    for (const Case& c : cases) {
        SIZE s = CFaceTracker::FitSharedSize(c.w, c.h, 320, 240);
        EXPECT_EQ(c.fw, s.cx) << c.w << "x" << c.h;
        EXPECT_EQ(c.fh, s.cy) << c.w << "x" << c.h;
        LayoutRect image, extra;
        CFaceTracker::SharedRects(s.cx, s.cy, 320, 240, &image, &extra);
        EXPECT_TRUE(Near(c.image.left, image.left) && Near(c.image.right, image.right) &&
                    Near(c.image.top, image.top) && Near(c.image.bottom, image.bottom))
            << c.w << "x" << c.h;
        // The second rectangle is the first one shrunk to 0.3 and moved by 0.65 on both axes: a
        // top of 0.125 becomes 0.0375 + 0.65 = 0.6875.
        EXPECT_TRUE(Near(image.top * 0.3f + 0.65f, extra.top));
    }
    LayoutRect image, extra;
    CFaceTracker::SharedRects(320, 180, 320, 240, &image, &extra);
    EXPECT_TRUE(Near(0.65f, extra.left) && Near(0.95f, extra.right) && Near(0.6875f, extra.top) &&
                Near(0.9125f, extra.bottom));
}

TEST(FaceTrackerRules, RateDropReportedOncePerFall)
{
    // IsDrop carries its state from call to call in previous, so the steps depend on one another.
    // Climbing to exactly 8 doesn't arm the check again, hence 7.5 is no new drop; after 9, the
    // 7.9 counts.
    float previous = 30.0f;
    struct Step
    {
        float rate;
        bool drop;
    } steps[] = { { 7.0f, true }, { 6.0f, false }, { 8.0f, false }, { 7.5f, false }, { 9.0f, false },
                  { 7.9f, true }, { 30.0f, false } };
    for (const Step& s : steps)
        EXPECT_EQ(s.drop, CAvatarRateMonitor::IsDrop(s.rate, &previous, 8.0f)) << s.rate;
}

TEST(FaceTrackerRules, ImageAllocationAlignsKeepsAndFailsCleanly)
{
    CHostImage image(1, PixelFormat32bppRGB);
    ASSERT_TRUE(image.Allocate(101, 7, PixelFormat24bppRGB));
    EXPECT_EQ(0u, reinterpret_cast<ULONG_PTR>(image.Pixels()) % 32);
    EXPECT_EQ(304, image.Stride());
    EXPECT_EQ(1, image.Desc().format);
    BYTE* pixels = image.Pixels();
    ASSERT_TRUE(image.Allocate(101, 7, PixelFormat24bppRGB));
    // An unchanged layout must keep its buffer, so pointers to the pixels stay valid across such a
    // call.
    EXPECT_EQ(pixels, image.Pixels());
    ASSERT_TRUE(image.Allocate(8, 8, PixelFormat32bppARGB));
    EXPECT_EQ(32, image.Stride());
    EXPECT_EQ(5, image.Desc().format);
    // Sizes that are empty, negative or too large in bytes: 100000 x 100000 x 4 is 40,000,000,000,
    // and 0x7FFFFFFF pixels of 4 bytes overflow a 32-bit stride. The first failure also has to
    // drop the 8 x 8 buffer from above, so that no old pixels remain behind a zero size.
    const int sizes[][2] = { { 0, 5 }, { 5, -1 }, { 100000, 100000 }, { 0x7FFFFFFF, 2 } };
    for (const auto& s : sizes) {
        EXPECT_FALSE(image.Allocate(s[0], s[1], PixelFormat32bppRGB));
        EXPECT_FALSE(image.HasPixels());
        EXPECT_EQ(0, image.Width());
        EXPECT_EQ(0, image.Desc().width);
        EXPECT_EQ(0, image.Desc().stride);
        EXPECT_EQ(2, image.Desc().format);
    }
}

TEST(FaceTrackerRules, PathEditComparesWholeEntries)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring parent = std::wstring(temp) + L"vc_path_edit";
    std::wstring child = parent + L"\\inner";
    CreateDirectoryW(parent.c_str(), NULL);
    CreateDirectoryW(child.c_str(), NULL);
    // Saved here and put back at the end, since Path belongs to the whole process and other tests
    // run in it.
    WCHAR saved[32768];
    DWORD n = GetEnvironmentVariableW(L"Path", saved, 32768);
    // The child's path contains the parent's text, so a plain substring search would take the
    // parent as present and not add it.
    SetEnvironmentVariableW(L"Path", (L"C:\\windows;" + child).c_str());
    EXPECT_TRUE(CFaceTracker::AddFolderToProcessPath(parent.c_str()));
    WCHAR now[32768];
    GetEnvironmentVariableW(L"Path", now, 32768);
    EXPECT_EQ(L"C:\\windows;" + child + L";" + parent, std::wstring(now));
    EXPECT_TRUE(CFaceTracker::AddFolderToProcessPath((parent + L"\\").c_str()));
    GetEnvironmentVariableW(L"Path", now, 32768);
    EXPECT_EQ(L"C:\\windows;" + child + L";" + parent, std::wstring(now));
    EXPECT_FALSE(CFaceTracker::AddFolderToProcessPath((parent + L"\\missing").c_str()));
    EXPECT_FALSE(CFaceTracker::AddFolderToProcessPath(NULL));
    // A length of 0 means there was no value to restore, and NULL then deletes the variable.
    SetEnvironmentVariableW(L"Path", n > 0 ? saved : NULL);
    RemoveDirectoryW(child.c_str());
    RemoveDirectoryW(parent.c_str());
}

// --- the tracker without and with the host ------------------------------------------------

TEST(FaceTrackerHost, WithoutTheLibraryEverythingAnswersFail)
{
    CFaceTracker tracker;
    tracker.SetLibraryFolder((Fixtures() + L"Effects").c_str());   // no Nightpaw.dll there
    EXPECT_FALSE(tracker.IsLibraryPresent());
    EXPECT_FALSE(tracker.GetHost());
    BYTE params[520] = {};
    EXPECT_EQ(E_FAIL, tracker.ApplyEffect(params, 3, 0, 0));
    EXPECT_EQ(E_FAIL, tracker.ApplyEffect(params, 1, 0, 0));
    EXPECT_EQ(E_FAIL, tracker.RemoveEffect(3));
    EXPECT_EQ(E_FAIL, tracker.StartAvatar(params));
    EXPECT_EQ(E_FAIL, tracker.StopAvatar());
    EXPECT_FALSE(tracker.Setup(320, 240, 0, 0, 0, 0));
    tracker.TearDown();
}

class FaceTrackerTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests may use Host() without
    // checking it.
    void SetUp() override
    {
        m_tracker.SetLibraryFolder(BinFolder().c_str());
        ASSERT_TRUE(m_tracker.IsLibraryPresent());
        ASSERT_TRUE(m_tracker.GetHost());
    }
    int Flag()
    {
        int flag = -1;
        m_tracker.Host()->QueryEffectFrame(0, &flag);
        return flag;
    }
    // Composes one frame as the pipeline does in effects mode 0: camera, layer, overlay.
    void Compose(DWORD camera)
    {
        // Later draws lie over earlier ones, so the order decides what is visible. The result ends
        // up in the camera image itself, which is therefore filled again for each frame. DrawImage
        // takes left, right, top, bottom. The overlay is drawn after SyncImage has given it a
        // handle that fits its present layout.
        INightpawHost* host = m_tracker.Host();
        Fill(m_tracker.m_cameraImage, camera);
        const LayoutRect& v = m_tracker.m_videoRect;
        host->DrawImage(m_tracker.m_cameraImage.m_nHandle, v.left, v.right, v.top, v.bottom);
        host->DrawImage(m_tracker.m_layerImage.m_nHandle, 0, 1, 0, 1);
        if (m_tracker.IsOverlayEnabled() && m_tracker.SyncImage(&m_tracker.m_overlayImage))
            host->DrawImage(m_tracker.m_overlayImage.m_nHandle, 0, 1, 0, 1);
        host->RenderFrame(0, NULL);
        host->EndFrame();
    }

    // Declared before the tracker so that it is destroyed after it: COM stays initialised until
    // the tracker has let go of its host.
    ComScope m_com;
    CFaceTracker m_tracker;
};

TEST_F(FaceTrackerTest, StopAvatarWithoutAvatarImageAnswersFalse)
{
    EXPECT_EQ(S_FALSE, m_tracker.StopAvatar());
    BYTE params[520];
    Params(params, Fixtures() + L"Avatar_Models\\Fox");
    EXPECT_EQ(E_FAIL, m_tracker.StartAvatar(params));
}

TEST_F(FaceTrackerTest, SetupRegistersImagesAndTearDownReleasesThem)
{
    ASSERT_TRUE(m_tracker.Setup(64, 48, 0, 480, 360, 0));
    INightpawHost* host = m_tracker.Host();
    int count = 0, w = 0, h = 0;
    host->GetImageCount(&count);
    EXPECT_EQ(3, count);
    host->GetTrackingSize(&w, &h);
    EXPECT_EQ(64, w);
    EXPECT_EQ(48, h);
    EXPECT_EQ(64, m_tracker.m_avatarImage.Width());
    EXPECT_EQ(64, m_tracker.m_nFitWidth);
    // Speed-up applies when the small size is inside the working size and differs from it.
    ASSERT_TRUE(m_tracker.Setup(64, 48, 1, 32, 24, 1));
    EXPECT_EQ(32, m_tracker.m_avatarImage.Width());
    host = m_tracker.Host();
    host->GetImageCount(&count);
    // Still three: a second Setup replaces the images instead of adding to them.
    EXPECT_EQ(3, count);
    BYTE on = 0;
    host->GetDisplayTracking(&on);
    EXPECT_EQ(1, on);
    ASSERT_TRUE(m_tracker.Setup(64, 48, 1, 64, 48, 0));
    EXPECT_EQ(64, m_tracker.m_avatarImage.Width());
    // 24 rows would fit into 48, but 128 columns don't fit into 64, so the small size is refused
    // as a whole.
    ASSERT_TRUE(m_tracker.Setup(64, 48, 1, 128, 24, 0));
    EXPECT_EQ(64, m_tracker.m_avatarImage.Width());
    // Larger outputs are worked at 640 x 480.
    ASSERT_TRUE(m_tracker.Setup(800, 300, 0, 0, 0, 0));
    EXPECT_EQ(640, m_tracker.m_cameraImage.Width());
    EXPECT_EQ(480, m_tracker.m_cameraImage.Height());
    ASSERT_TRUE(m_tracker.Setup(64, 48, 0, 0, 0, 0));

    BYTE params[520];
    Params(params, Fixtures() + L"Avatar_Models\\Fox");
    ASSERT_EQ(S_OK, m_tracker.StartAvatar(params));
    // Called with the avatar still running. Afterwards the handles are back at -1 and the buffers
    // are gone, so no image refers to the released host.
    m_tracker.TearDown();
    EXPECT_FALSE(m_tracker.HasHost());
    EXPECT_EQ(-1, m_tracker.m_cameraImage.m_nHandle);
    EXPECT_EQ(-1, m_tracker.m_avatarImage.m_nHandle);
    EXPECT_FALSE(m_tracker.m_cameraImage.HasPixels());
    EXPECT_EQ(0, m_tracker.m_layerImage.Desc().width);
    // The next connection makes a new host.
    EXPECT_TRUE(m_tracker.GetHost());
}

TEST_F(FaceTrackerTest, EffectKindsFollowTheDisabledValue)
{
    ASSERT_TRUE(m_tracker.Setup(64, 48, 0, 0, 0, 0));
    BYTE params[520];
    Params(params, Fixtures() + L"Effects\\RedHat");
    EXPECT_EQ(S_OK, m_tracker.ApplyEffect(params, 0, 0, 1234));
    EXPECT_EQ(1, m_tracker.m_bEffectActive);
    EXPECT_EQ(1, Flag());
    m_tracker.SetEffectsDisabled(1);   // removes kind 0 at once
    EXPECT_EQ(0, m_tracker.m_bEffectActive);
    EXPECT_EQ(0, Flag());
    EXPECT_EQ(S_FALSE, m_tracker.ApplyEffect(params, 3, 0, 0));
    EXPECT_EQ(0, Flag());
    Params(params, Fixtures() + L"Effects\\WhiteLeft.png");
    EXPECT_EQ(S_OK, m_tracker.ApplyEffect(params, 1, 0, 0));   // kind 1 applies while disabled
    EXPECT_EQ(1, m_tracker.m_bKind1Active);
    EXPECT_EQ(1, Flag());
    EXPECT_EQ(0, memcmp(params, m_tracker.m_kind1Params, 520));
    EXPECT_EQ(S_OK, m_tracker.RemoveEffect(1));
    EXPECT_EQ(0, Flag());
    m_tracker.SetEffectsDisabled(0);
    Params(params, Fixtures() + L"Effects\\NoSuchEffect");
    EXPECT_EQ(E_INVALIDARG, m_tracker.ApplyEffect(params, 3, 1, 0));   // nothing to set the option on
    EXPECT_EQ(E_POINTER, m_tracker.ApplyEffect(NULL, 3, 1, 0));
}

TEST_F(FaceTrackerTest, EffectLayerAndOverlayComposedIntoAKnownFrame)
{
    ASSERT_TRUE(m_tracker.Setup(64, 48, 0, 0, 0, 0));
    BYTE params[520];
    Params(params, Fixtures() + L"Effects\\RedHat");
    ASSERT_EQ(S_OK, m_tracker.ApplyEffect(params, 3, 0, 0));
    // The layer: an opaque white mark at (1, 1).
    DWORD white = 0xFFFFFFFF;
    memcpy(m_tracker.m_layerImage.Pixels() + m_tracker.m_layerImage.Stride() + 4, &white, 4);
    // The overlay: a bottom-up 64 x 48 picture, clear except its bottom-right pixel half-green.
    std::vector<DWORD> overlay(64 * 48, 0);
    // Index 63 is column 63 of the first row in memory. Alpha 0x80 is 128 of 255, and the colour
    // isn't premultiplied.
    overlay[63] = 0x8000FF00;   // bottom row of a bottom-up picture
    ASSERT_EQ(S_OK, m_tracker.SetOverlayImage(64, 48, reinterpret_cast<BYTE*>(overlay.data()), 0));
    m_tracker.EnableOverlay(1);
    Compose(0xFF204080);
    const CHostImage& frame = m_tracker.m_cameraImage;
    EXPECT_EQ(0xFFFF0000u, PixelAt(frame, 32, 24));   // the effect on the face
    EXPECT_EQ(0xFF204080u, PixelAt(frame, 5, 40));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(frame, 1, 1));
    DWORD p = PixelAt(frame, 63, 47);
    // Straight alpha over the camera: green is (255 * 128 + 64 * 127 + 127) / 255 = 160, blue is
    // (128 * 127 + 127) / 255 = 64. The added 127 rounds to the nearest value, and the tolerance
    // of 1 allows for a different rounding in the host.
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), (255 * 128 + 0x40 * 127 + 127) / 255, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), (0x80 * 127 + 127) / 255, 1);
    // The camera in a smaller video rectangle: black outside.
    CFaceTracker::ClampRect(&m_tracker.m_videoRect, 0.5f, 1.0f, 0.0f, 1.0f);
    m_tracker.RemoveEffect(3);
    m_tracker.EnableOverlay(0);
    EXPECT_FALSE(m_tracker.m_overlayImage.HasPixels());
    Compose(0xFF204080);
    // The video rectangle now covers columns 32 to 63 of 64: column 10 lies outside and is opaque
    // black, column 50 inside. frame is a reference, so it shows the new composition.
    EXPECT_EQ(0xFF000000u, PixelAt(frame, 10, 24));
    EXPECT_EQ(0xFF204080u, PixelAt(frame, 50, 24));
}

TEST_F(FaceTrackerTest, AvatarStartsChangesAndStops)
{
    ASSERT_TRUE(m_tracker.Setup(64, 48, 0, 0, 0, 0));
    BYTE params[520];
    Params(params, Fixtures() + L"Avatar_Models\\Fox");
    ASSERT_EQ(S_OK, m_tracker.StartAvatar(params));
    INightpawHost* host = m_tracker.Host();
    Fill(m_tracker.m_avatarImage, 0xFF101010);
    host->DrawImage(m_tracker.m_avatarImage.m_nHandle, 0, 1, 0, 1);
    host->RenderFrame(0, NULL);
    host->EndFrame();
    EXPECT_EQ(0xFFFF8000u, PixelAt(m_tracker.m_avatarImage, 32, 24));
    Params(params, Fixtures() + L"Avatar_Models\\Owl\\Model.ini");
    ASSERT_EQ(S_OK, m_tracker.StartAvatar(params));   // running: changed
    host->DrawImage(m_tracker.m_avatarImage.m_nHandle, 0, 1, 0, 1);
    host->RenderFrame(0, NULL);
    host->EndFrame();
    EXPECT_EQ(0xFF8000FFu, PixelAt(m_tracker.m_avatarImage, 32, 24));
    EXPECT_EQ(S_OK, m_tracker.StopAvatar());
    EXPECT_EQ(S_OK, m_tracker.StopAvatar());   // not running: QueryAvatar's result
    int running = 1;
    host->QueryAvatar(m_tracker.m_avatarImage.m_nHandle, &running);
    EXPECT_EQ(0, running);
}

TEST_F(FaceTrackerTest, SharedPictureIsFittedKeptUprightAndSynchronised)
{
    ASSERT_TRUE(m_tracker.Setup(64, 48, 0, 0, 0, 0));
    m_tracker.SetFitSize(320, 240);
    // 640 x 360, 24-bit bottom-up: top half red, bottom half blue.
    const int w = 640, h = 360, stride = w * 3;
    std::vector<BYTE> rgb(static_cast<size_t>(stride) * h);
    for (int row = 0; row < h; ++row)   // row 0 is the bottom of the picture
        for (int x = 0; x < w; ++x) {
            BYTE* p = &rgb[row * stride + x * 3];
            // Rows count from the bottom here, so the upper half of the picture starts at row 180;
            // the bytes of a pixel are blue, green, red.
            bool top = row >= h / 2;
            p[0] = top ? 0 : 255;
            p[2] = top ? 255 : 0;
            p[1] = 0;
        }
    ASSERT_EQ(S_OK, m_tracker.SetSharedImage(w, h, rgb.data(), 0, PixelFormat24bppRGB));
    EXPECT_EQ(320, m_tracker.m_sharedImage.Width());
    EXPECT_EQ(180, m_tracker.m_sharedImage.Height());
    // The scaled 24-bit picture is kept as 32bppRGB, whose top byte carries no meaning; the pixel
    // checks below therefore set it with OR before comparing.
    EXPECT_EQ(PixelFormat32bppRGB, m_tracker.m_sharedImage.Format());
    EXPECT_TRUE(Near(0.125f, m_tracker.m_sharingImageRect.top));
    EXPECT_TRUE(Near(0.9125f, m_tracker.m_sharingExtraRect.bottom));
    EXPECT_EQ(0xFFFF0000u, PixelAt(m_tracker.m_sharedImage, 160, 10) | 0xFF000000u);
    EXPECT_EQ(0xFF0000FFu, PixelAt(m_tracker.m_sharedImage, 160, 170) | 0xFF000000u);
    // The same size is copied; top-down 32-bit input keeps its row order.
    std::vector<DWORD> small(320 * 240, 0xFF00FF00);
    small[0] = 0xFFFFFFFF;
    ASSERT_EQ(S_OK, m_tracker.SetSharedImage(320, 240, reinterpret_cast<BYTE*>(small.data()), 1,
                                             PixelFormat32bppARGB));
    EXPECT_EQ(PixelFormat32bppARGB, m_tracker.m_sharedImage.Format());
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(m_tracker.m_sharedImage, 0, 0));
    // Registration follows the picture: same layout keeps the handle, a new layout makes a new one.
    ASSERT_TRUE(m_tracker.SyncImage(&m_tracker.m_sharedImage));
    int first = m_tracker.m_sharedImage.m_nHandle;
    ASSERT_TRUE(m_tracker.SyncImage(&m_tracker.m_sharedImage));
    EXPECT_EQ(first, m_tracker.m_sharedImage.m_nHandle);
    std::vector<DWORD> wide(640 * 360, 0xFF0000FF);
    ASSERT_EQ(S_OK, m_tracker.SetSharedImage(640, 360, reinterpret_cast<BYTE*>(wide.data()), 1, PixelFormat32bppRGB));
    ASSERT_TRUE(m_tracker.SyncImage(&m_tracker.m_sharedImage));
    NightpawImageDesc desc = {};
    ASSERT_EQ(S_OK, m_tracker.Host()->GetImageDesc(m_tracker.m_sharedImage.m_nHandle, &desc));
    EXPECT_EQ(180, desc.height);
    EXPECT_EQ(2, desc.format);
    // Bad input is refused without touching the picture.
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetSharedImage(0, 10, rgb.data(), 1, PixelFormat24bppRGB));
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetSharedImage(10, -1, rgb.data(), 1, PixelFormat24bppRGB));
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetSharedImage(10, 10, NULL, 1, PixelFormat24bppRGB));
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetSharedImage(10, 10, rgb.data(), 1, PixelFormat16bppRGB565));
    // 0x40000000 pixels of 4 bytes are 2^32, which becomes 0 in 32 bits, so a check on the plain
    // product would let this size through.
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetSharedImage(0x40000000, 0x40000000, rgb.data(), 1, PixelFormat32bppRGB));
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetOverlayImage(0, 1, rgb.data(), 1));
    EXPECT_EQ(E_INVALIDARG, m_tracker.SetOverlayImage(1, 1, NULL, 1));
}

TEST_F(FaceTrackerTest, OverlayCopiedReversedOrScaledToItsTarget)
{
    m_tracker.SetFitSize(4, 2);
    DWORD rows[] = { 1, 1, 1, 1, 2, 2, 2, 2 };   // bottom-up: row of 1s is the bottom
    ASSERT_EQ(S_OK, m_tracker.SetOverlayImage(4, 2, reinterpret_cast<BYTE*>(rows), 0));
    // Zero as the last argument means bottom-up, so the second row in memory becomes the top one.
    EXPECT_EQ(2u, PixelAt(m_tracker.m_overlayImage, 0, 0));
    EXPECT_EQ(1u, PixelAt(m_tracker.m_overlayImage, 3, 1));
    ASSERT_EQ(S_OK, m_tracker.SetOverlayImage(4, 2, reinterpret_cast<BYTE*>(rows), 1));
    EXPECT_EQ(1u, PixelAt(m_tracker.m_overlayImage, 0, 0));
    std::vector<DWORD> one(1, 0x80112233);
    ASSERT_EQ(S_OK, m_tracker.SetOverlayImage(1, 1, reinterpret_cast<BYTE*>(one.data()), 1));
    EXPECT_EQ(0x80112233u, PixelAt(m_tracker.m_overlayImage, 3, 1));
}

// --- the enumerator ------------------------------------------------------------------------

void CheckEnumerator(IAvatarEffectsEnumerator* e)
{
    // Needs an enumerator with no folder set yet. The refused paths must leave it that way, which
    // makes the first Reset yield an empty list. A failed ASSERT leaves just this function, not
    // the calling test.
    EXPECT_EQ(E_INVALIDARG, e->SetPath(NULL));
    EXPECT_EQ(E_INVALIDARG, e->SetPath(L""));
    EXPECT_EQ(E_INVALIDARG, e->SetPath((Fixtures() + L"Missing").c_str()));
    std::wstring tooLong(300, L'a');
    EXPECT_EQ(E_INVALIDARG, e->SetPath(tooLong.c_str()));
    EXPECT_EQ(S_OK, e->Reset());   // no folder: empty list
    AvatarModelInfo records[5];
    ULONG n = 9;
    EXPECT_EQ(S_FALSE, e->Next(5, records, &n));
    EXPECT_EQ(0u, n);

    ASSERT_EQ(S_OK, e->SetPath((Fixtures() + L"Avatar_Models\\").c_str()));
    ASSERT_EQ(S_OK, e->Reset());
    // The count pointer may be left out when one record is asked for, but not for two, as the
    // caller couldn't tell how many were filled.
    EXPECT_EQ(E_INVALIDARG, e->Next(2, records, NULL));
    ASSERT_EQ(S_OK, e->Next(1, records, NULL));
    EXPECT_STREQ(L"Fox", records[0].name);
    EXPECT_EQ(S_OK, e->Next(1, records, &n));
    EXPECT_EQ(1u, n);
    EXPECT_STREQ(L"Owl", records[0].name);
    EXPECT_EQ(S_FALSE, e->Next(1, records, NULL));
    ASSERT_EQ(S_OK, e->Reset());
    // Fewer records than asked for give S_FALSE, yet the two that were found are valid and n
    // counts them.
    EXPECT_EQ(S_FALSE, e->Next(5, records, &n));
    EXPECT_EQ(2u, n);
    EXPECT_STREQ(L"Owl", records[1].name);
    ASSERT_EQ(S_OK, e->Reset());
    EXPECT_EQ(S_OK, e->Skip(1));
    EXPECT_EQ(S_FALSE, e->Skip(5));
    EXPECT_EQ(S_FALSE, e->Next(1, records, NULL));
    ASSERT_EQ(S_OK, e->Reset());
    EXPECT_EQ(S_OK, e->Skip(1));
    // Position 1 plus 0xFFFFFFFF is 0 in 32 bits, so an unchecked addition would start the list
    // again.
    EXPECT_EQ(S_FALSE, e->Skip(0xFFFFFFFFu));   // no wrap back to the start
    EXPECT_EQ(S_FALSE, e->Next(1, records, NULL));
}

TEST(AvatarEffectsEnumerator, ListsTheModelsOfAFolder)
{
    HRESULT hr = S_OK;
    CAvatarEffectsEnumerator* e = new CAvatarEffectsEnumerator(NULL, &hr);
    // The object starts with no reference, so this one keeps it alive, and the release at the end
    // of the test has to return 0.
    e->NonDelegatingAddRef();
    e->SetLibraryFolder(BinFolder().c_str());
    CheckEnumerator(e);
    // Without the host library the list is empty and Reset still succeeds.
    e->SetLibraryFolder((Fixtures() + L"Effects").c_str());
    EXPECT_EQ(S_OK, e->Reset());
    AvatarModelInfo record;
    EXPECT_EQ(S_FALSE, e->Next(1, &record, NULL));
    EXPECT_EQ(0u, e->NonDelegatingRelease());
}

TEST(AvatarEffectsEnumerator, CreatedThroughCom)
{
    ComScope com;
    IAvatarEffectsEnumerator* e = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZVAvatarEffectsEnumerator, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IAvatarEffectsEnumerator, reinterpret_cast<void**>(&e)));
    CheckEnumerator(e);
    EXPECT_TRUE(TestSupport::ReleaseLast(e, "the avatar effects enumerator"));
}

// --- the frame-rate monitor ----------------------------------------------------------------

class CRateCallback : public IWebCamEffectCallback
{
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so Release just counts and deletes nothing. The start
    // value of 1 is the test's own reference.
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&m_refs); }
    STDMETHODIMP OnStillSaved(HRESULT, LPCWSTR) override { return S_OK; }
    STDMETHODIMP OnLowFrameRate(const float* fps) override
    {
        // The rate is stored before the count goes up, because the test polls the count from its
        // own thread and then reads the rate.
        m_last = *fps;
        InterlockedIncrement(&m_calls);
        return S_OK;
    }
    LONG m_refs = 1;
    volatile LONG m_calls = 0;
    float m_last = 0;
};

class CScriptedRates : public IAvatarRateSource
{
public:
    HRESULT ReadFrameRate(float* fps) override
    {
        // Plays m_rates once, a negative entry making the read fail. After that the last entry
        // repeats (30 if there was none), or with m_loop 7 and 30 alternate, 7 at even positions.
        // The monitor thread reads the vector without a lock, so it has to be filled before Start.
        LONG i = InterlockedIncrement(&m_reads) - 1;
        if (i >= static_cast<LONG>(m_rates.size())) {
            *fps = m_rates.empty() ? 30.0f : m_rates.back();
            return m_loop ? (*fps = (i & 1) ? 30.0f : 7.0f, S_OK) : S_OK;
        }
        if (m_rates[i] < 0)
            return E_FAIL;
        *fps = m_rates[i];
        return S_OK;
    }
    float LowFrameRateThreshold() override { return 8.0f; }
    BOOL IsIMMode() override { return m_window != NULL; }
    HWND FindMainWindow() override { return m_window; }
    IWebCamEffectCallback* AcquireCallback() override
    {
        if (m_callback != NULL)
            m_callback->AddRef();
        return m_callback;
    }
    std::vector<float> m_rates;
    bool m_loop = false;
    volatile LONG m_reads = 0;
    HWND m_window = NULL;
    IWebCamEffectCallback* m_callback = NULL;
};

// Filled by the window procedure, which runs on the thread that made the window, here the test's
// own, so no lock is needed.
std::vector<float> g_notices;

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The size is checked before the data is read as a float; the value is copied because
        // lpData is valid just during the message.
        if (data->dwData == kLowFrameRateNotice && data->cbData == sizeof(float) && wParam == 0)
            g_notices.push_back(*static_cast<const float*>(data->lpData));
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeNoticeWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = NoticeWindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"FaceTrackerTestNotice";
    // The second test to come here finds the class already registered; that failure is ignored,
    // since the class can still be used.
    RegisterClassW(&wc);
    return CreateWindowW(L"FaceTrackerTestNotice", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, NULL, wc.hInstance, NULL);
}

void PumpFor(DWORD ms)
{
    // The signed difference below survives the wrap of the tick count: an end of 0x10 seen from
    // 0xFFFFFFF0 is still 32 ms away.
    DWORD end = GetTickCount() + ms;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG msg;
        // PeekMessageW also delivers messages sent from other threads, which is how the monitor's
        // WM_COPYDATA reaches NoticeWindowProc.
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

TEST(AvatarRateMonitor, NoticeToTheMainWindowInIMMode)
{
    g_notices.clear();
    HWND window = MakeNoticeWindow();
    ASSERT_NE(window, nullptr);
    CScriptedRates source;
    // 7 falls from the starting 30 and is reported, 6 isn't. The failed reading is passed over, 9
    // arms the check again, 5.5 is reported, and 5 then repeats without a notice.
    source.m_rates = { 7.0f, 6.0f, -1.0f, 9.0f, 5.5f, 5.0f };
    source.m_window = window;
    CAvatarRateMonitor monitor(&source, 20);
    ASSERT_EQ(S_OK, monitor.Start());
    PumpFor(600);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
    ASSERT_EQ(2u, g_notices.size());
    EXPECT_FLOAT_EQ(7.0f, g_notices[0]);
    EXPECT_FLOAT_EQ(5.5f, g_notices[1]);
    DestroyWindow(window);
}

TEST(AvatarRateMonitor, CallbackOutsideIMModeAndRestartBeginsAt30)
{
    // The callback and the source are declared before the monitor whose thread uses them, so they
    // are destroyed after it.
    CRateCallback callback;
    CScriptedRates source;
    source.m_rates = { 7.0f };
    source.m_callback = &callback;
    CAvatarRateMonitor monitor(&source, 10);
    ASSERT_EQ(S_OK, monitor.Start());
    for (int i = 0; i < 100 && callback.m_calls == 0; ++i)
        Sleep(10);
    Sleep(100);   // the following readings stay low: no second call
    EXPECT_EQ(1, callback.m_calls);
    EXPECT_FLOAT_EQ(7.0f, callback.m_last);
    // The old thread may still read before Start stops it; that does no harm, as the script's
    // single 7 repeats and isn't a new drop for it.
    source.m_reads = 0;
    ASSERT_EQ(S_OK, monitor.Start());   // a restart stops the old thread and begins at 30 again
    for (int i = 0; i < 100 && callback.m_calls < 2; ++i)
        Sleep(10);
    // Once the thread has ended, it can't hold a reference in passing, so the count checked below
    // is exact.
    monitor.Stop();
    EXPECT_EQ(2, callback.m_calls);
    EXPECT_EQ(1, callback.m_refs);   // every reference taken was given back
}

TEST(AvatarRateMonitor, StopEndsTheThreadWhileItSendsToTheStoppingThread)
{
    g_notices.clear();
    HWND window = MakeNoticeWindow();
    CScriptedRates source;
    source.m_loop = true;   // 7, 30, 7, 30 ...: a notice every other reading
    source.m_window = window;
    CAvatarRateMonitor monitor(&source, 1);
    ASSERT_EQ(S_OK, monitor.Start());
    Sleep(50);   // no pumping here: the monitor is blocked in its notice
    DWORD start = GetTickCount();
    // This thread owns the window the monitor is sending to, so a wait that handled no sent
    // messages and had no time limit would leave both threads waiting for each other.
    monitor.Stop();
    EXPECT_LT(GetTickCount() - start, 1500u);
    EXPECT_FALSE(monitor.IsRunning());
    monitor.Stop();   // twice is harmless
    DestroyWindow(window);
}

}  // namespace
