// The parts of snapshots and stills that need no camera: the flash pictures, the still grabber's
// saves, GIF's reduced colours and the logo that stands in before a camera is in use.
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/Picture.h"
#include "Veilcast/FrameFlash.h"
#include "Veilcast/ImageFiles.h"
#include "Veilcast/PaletteQuantizer.h"
#include "Veilcast/StillGrabberCallback.h"
#include "Veilcast/WebCamSourceFilter.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;
using TestSupport::Picture;

namespace {

// Checks the picture code with buffers and bitmaps built in memory, so no camera has to be
// present. The flash tests draw into small or grey frames and look at the bytes; the grabber tests
// set a format, deliver a sample, save, and load the file back. The colour test measures how far
// an 8-bit copy strays from its source, and the logo tests reach a filter object through its
// effects interface. Rows of 24-bit frames are padded to four bytes, and the stride helper keeps
// builders and readers agreed on that.
int Rgb24Stride(int width)
{
    // Rounds the row up to a multiple of four bytes: width 2 gives (6 + 3) & ~3 = 8, while width
    // 640 stays at 1920.
    return (width * 3 + 3) & ~3;
}

// A bottom-up RGB24 frame of grey 100.
std::vector<BYTE> GreyFrame(int width, int height)
{
    // The cast comes before the multiplication, so the size is computed in size_t rather than int.
    // Padding bytes get the value 100 too.
    return std::vector<BYTE>(static_cast<size_t>(Rgb24Stride(width)) * height, 100);
}

// y counts rows as they lie in memory, with no flip for bottom-up frames. One non-zero channel is
// enough to make a pixel lit.
bool Lit(const std::vector<BYTE>& frame, int width, int x, int y)
{
    const BYTE* p = &frame[static_cast<size_t>(y) * Rgb24Stride(width) + x * 3];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

// The lit pixels' bounding box.
RECT LitBox(const std::vector<BYTE>& frame, int width, int height)
{
    // The box starts inside out, so the first lit pixel replaces all four edges. A frame with no
    // lit pixel returns it unchanged, with right and bottom at -1.
    RECT r = { width, height, -1, -1 };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Lit(frame, width, x, y)) {
                r.left = x < r.left ? x : r.left;
                r.top = y < r.top ? y : r.top;
                r.right = x + 1 > r.right ? x + 1 : r.right;
                r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
            }
    return r;
}

}  // namespace

TEST(FlashPictures, ShutterAndCircleAt640x480)
{
    const int w = 640, h = 480;
    const struct
    {
        const char* what;
        bool circle;
        int step;
        // The circle's edge itself is black, so radius 80 around x = 320 lights 241 to 399 and the
        // exclusive right edge is 400. Radius 30 gives 291 to 350 in the same way.
        RECT box;   // lit pixels, end exclusive
    } cases[] = {
        { "shutter step 0", false, 0, { 160, 120, 480, 360 } },
        { "shutter step 1", false, 1, { 280, 210, 360, 270 } },
        { "shutter step 2", false, 2, { 280, 210, 360, 270 } },
        { "circle step 0 (radius 80)", true, 0, { 241, 161, 400, 320 } },
        { "circle step 1 (radius 30)", true, 1, { 291, 211, 350, 270 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> frame = GreyFrame(w, h);
        if (c.circle)
            CircleFrame(frame.data(), w, h, Rgb24Stride(w), 3, c.step);
        else
            ShutterFrame(frame.data(), w, h, Rgb24Stride(w), 3, c.step);
        // The radius below comes out negative, 160 - 240 = -80 for step 0 and 210 - 240 = -30 for
        // step 1. That does not matter, because it enters the comparison as a square.
        if (c.circle) {
            // Every pixel: black exactly where (x - w/2)^2 + (y - h/2)^2 >= r^2.
            const long long r = c.step == 0 ? h / 3 - h / 2 : 7 * h / 16 - h / 2;
            // Mismatches are summed, so a wrong shape gives one failure with a count instead of up
            // to 307200 messages.
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    long long dx = x - w / 2, dy = y - h / 2;
                    wrong += Lit(frame, w, x, y) != (dx * dx + dy * dy < r * r);
                }
            EXPECT_EQ(0, wrong);
        }
        RECT box = LitBox(frame, w, h);
        EXPECT_EQ(c.box.left, box.left);
        EXPECT_EQ(c.box.top, box.top);
        EXPECT_EQ(c.box.right, box.right);
        EXPECT_EQ(c.box.bottom, box.bottom);
    }
}

TEST(FlashPictures, BrightenIsWhiteThenFiftyBrighter)
{
    // One row of two pixels at eight bytes, so the fourth byte of a pixel is brightened like the
    // others. 204 reaches 254, while 205 and 250 must stop at 255; 250 + 50 would wrap to 44 in a
    // byte.
    std::vector<BYTE> frame = { 0, 100, 204, 205, 250, 255, 1, 2 };
    BrightenFrame(frame.data(), 2, 1, 8, 1);
    EXPECT_EQ((std::vector<BYTE>{ 50, 150, 254, 255, 255, 255, 51, 52 }), frame);
    // Step 0 turns every byte white whatever it held, which also sets the known content that the
    // refused calls below must leave alone.
    BrightenFrame(frame.data(), 2, 1, 8, 0);
    EXPECT_EQ(std::vector<BYTE>(8, 255), frame);
    // Bad frames are left alone.
    BrightenFrame(NULL, 2, 1, 8, 0);
    // The buffer holds eight bytes, so a call that ignored the negative width, or the stride of 2
    // where two pixels need 6, would change bytes or run past the end.
    ShutterFrame(frame.data(), -1, 5, 8, 3, 0);
    CircleFrame(frame.data(), 2, 1, 2, 3, 0);
    EXPECT_EQ(std::vector<BYTE>(8, 255), frame);
}

// Gives every grabber test its own temporary folder, target path and new callback, so no format or
// sample carries over from another test.
class StillGrabber : public ::testing::Test
{
protected:
    void SetUp() override { m_path = m_folder.Path() + L"still.png"; }
    CTempFolder m_folder;
    std::wstring m_path;
    CStillGrabberCallback m_callback;
};

TEST_F(StillGrabber, SampleShorterThanItsFormatIsNotRead)
{
    ASSERT_EQ(S_OK, m_callback.SetFormat(64, 48, kStillRgb24));
    EXPECT_EQ(E_FAIL, m_callback.SaveStillImage(m_path.c_str(), 0, 0)) << "no sample yet";
    // A 64 by 48 frame needs 192 * 48 = 9216 bytes; this sample has 24 rows, 4608 bytes. Reading
    // it at the full format would run past its end.
    std::vector<BYTE> half(static_cast<size_t>(Rgb24Stride(64)) * 24, 7);
    ASSERT_EQ(S_OK, m_callback.BufferCB(1.5, half.data(), static_cast<long>(half.size())));
    // The short sample is accepted and still signals the event; its length counts against it when
    // the save is tried. The zero timeout polls without waiting.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_callback.Event(), 0));
    EXPECT_EQ(E_FAIL, m_callback.SaveStillImage(m_path.c_str(), 1, 1));
    // A refused save must not leave an empty or partial file behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_path.c_str()));
    EXPECT_EQ(E_POINTER, m_callback.BufferCB(0, NULL, 10));
    EXPECT_EQ(E_INVALIDARG, m_callback.SetFormat(-1, 48, kStillRgb24));
    // Having no still format is a valid setting, so SetFormat succeeds and the save answers
    // E_NOTIMPL instead of E_FAIL.
    ASSERT_EQ(S_OK, m_callback.SetFormat(64, 48, kStillNone));
    EXPECT_EQ(E_NOTIMPL, m_callback.SaveStillImage(m_path.c_str(), 0, 0));
}

TEST_F(StillGrabber, KindsAndOrientations)
{
    // A picture whose top left quarter is red: where it lands tells the orientation.
    const int w = 32, h = 16;
    struct Case
    {
        int kind;
        bool topDownSource;   // YUY2 rows come top-down
        BYTE mirror, flip;
        bool redLeft, redTop;
    };
    // Mirror moves the red quarter from left to right and flip moves it from top to bottom, so
    // with both set it is expected at the bottom right.
    const Case cases[] = {
        { kStillRgb24, false, 0, 0, true, true },  { kStillRgb24, false, 1, 0, false, true },
        { kStillRgb24, false, 0, 1, true, false }, { kStillRgb32, false, 1, 1, false, false },
        { kStillRgb32, false, 0, 0, true, true },  { kStillYuy2, true, 0, 0, true, true },
        { kStillYuy2, true, 1, 1, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mirror " << int(c.mirror) << " flip " << int(c.flip));
        std::vector<BYTE> sample;
        int rowBytes = c.kind == kStillRgb24 ? Rgb24Stride(w) : c.kind == kStillRgb32 ? w * 4 : w * 2;
        sample.resize(static_cast<size_t>(rowBytes) * h);
        for (int row = 0; row < h; ++row) {
            // For bottom-up samples memory row 0 is picture row 15, so the red quarter goes into
            // the last rows of the buffer.
            int y = c.topDownSource ? row : h - 1 - row;   // picture row of this memory row
            BYTE* p = &sample[static_cast<size_t>(row) * rowBytes];
            for (int x = 0; x < w; ++x) {
                bool red = x < w / 2 && y < h / 2;
                if (c.kind == kStillYuy2) {
                    // Red (Y 82, U 90, V 240) or grey (Y 128, U V 128).
                    p[x * 2] = red ? 82 : 128;
                    // A YUY2 pair shares its chroma: the even pixel carries U and the odd one V.
                    // Red ends at x = 16, an even column, so no pair mixes both colours.
                    p[x * 2 + 1] = (x % 2 == 0) ? (red ? 90 : 128) : (red ? 240 : 128);
                } else {
                    int bpp = c.kind == kStillRgb24 ? 3 : 4;
                    BYTE* q = p + x * bpp;
                    q[0] = red ? 0 : 128;
                    q[1] = red ? 0 : 128;
                    q[2] = red ? 255 : 128;
                    if (bpp == 4)
                        q[3] = 0;   // no alpha from the camera
                }
            }
        }
        // The same callback serves all cases, so the new format must be set before the sample
        // arrives, or the bytes would be taken in the previous layout.
        ASSERT_EQ(S_OK, m_callback.SetFormat(w, h, c.kind));
        ASSERT_EQ(S_OK, m_callback.BufferCB(0, sample.data(), static_cast<long>(sample.size())));
        ASSERT_EQ(S_OK, m_callback.SaveStillImage(m_path.c_str(), c.mirror, c.flip));
        Picture saved;
        ASSERT_TRUE(TestSupport::LoadPicture(m_path.c_str(), &saved));
        ASSERT_EQ(w, saved.width);
        ASSERT_EQ(h, saved.height);
        // Probes lie two pixels in from the expected corner, at x 2 or 29 and y 2 or 13. The
        // diagonally opposite point must be grey, which rules out a picture that is red all over.
        int x = c.redLeft ? 2 : w - 3;
        int y = c.redTop ? 2 : h - 3;
        EXPECT_GT(saved.At(x, y).r, 200);
        EXPECT_LT(saved.At(x, y).g, 60);
        EXPECT_LT(abs(saved.At(w - 1 - x, h - 1 - y).r - 128), 10) << "grey across";
        // Without the delete, a later case that wrote nothing could pass on this picture.
        DeleteFileW(m_path.c_str());
    }
}

TEST(GifColours, GradientKeepsCloseToItsColours)
{
    const int w = 256, h = 64;
    Gdiplus::Bitmap source(w, h, PixelFormat24bppRGB);
    // Red follows x and green follows y, so all 16384 pixels differ in colour and a palette of 256
    // entries has to approximate.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            source.SetPixel(x, y, Gdiplus::Color(255, static_cast<BYTE>(x), static_cast<BYTE>(y * 4),
                                                 static_cast<BYTE>((x + y * 8) & 255)));
    // The copy is a new bitmap that belongs to the caller, hence the delete once the pixels are
    // compared.
    Gdiplus::Bitmap* indexed = MakeIndexedCopy(&source);
    ASSERT_NE(nullptr, indexed);
    EXPECT_EQ(static_cast<Gdiplus::PixelFormat>(PixelFormat8bppIndexed), indexed->GetPixelFormat());
    int worst = 0;
    double total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Gdiplus::Color a, b;
            source.GetPixel(x, y, &a);
            indexed->GetPixel(x, y, &b);
            // The error is the sum over three channels, at most 765 for a pixel. The mean limit of
            // 18 is therefore about 6 per channel.
            int d = abs(a.GetR() - b.GetR()) + abs(a.GetG() - b.GetG()) + abs(a.GetB() - b.GetB());
            worst = d > worst ? d : worst;
            total += d;
        }
    delete indexed;
    EXPECT_LT(total / (w * h), 18.0);
    EXPECT_LT(worst, 120);

    // Saved as GIF and read back: the same picture within that error.
    CTempFolder folder;
    std::wstring path = folder.Path() + L"gradient.gif";
    ASSERT_TRUE(SaveImageByExtension(&source, path.c_str()));
    Picture back;
    ASSERT_TRUE(TestSupport::LoadPicture(path.c_str(), &back));
    EXPECT_EQ(w, back.width);
    Gdiplus::Color a;
    source.GetPixel(100, 30, &a);
    // The source here is red 100, green 120. Blue is left out of this comparison.
    EXPECT_LT(abs(back.At(100, 30).r - a.GetR()) + abs(back.At(100, 30).g - a.GetG()), 40);
}

class LogoSnapshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HRESULT hr = S_OK;
        CUnknown* object = CWebCamSourceFilter::CreateInstance(NULL, &hr);
        ASSERT_EQ(S_OK, hr);
        // A CUnknown starts with a count of zero. This temporary reference keeps the object alive
        // through the query, and releasing it leaves m_effects as the owner.
        object->NonDelegatingAddRef();
        object->NonDelegatingQueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&m_effects));
        object->NonDelegatingRelease();
        // A plain pointer without a reference, valid as long as m_effects holds the object;
        // TearDown therefore clears it first.
        m_filter = static_cast<CWebCamSourceFilter*>(object);
        ASSERT_TRUE(m_effects);
        ASSERT_NE(nullptr, m_filter->Logo()) << "ZVLogo.jpg beside the test exe";
    }
    void TearDown() override
    {
        m_filter = nullptr;
        if (m_effects) {
            EXPECT_TRUE(TestSupport::ReleaseLast(m_effects, kTheFilter));
        }
    }
    CComPtr<IWebCamEffectSetting> m_effects;
    CWebCamSourceFilter* m_filter = nullptr;
    CTempFolder m_folder;
};

TEST_F(LogoSnapshots, BeforeACameraTheLogoIsThePicture)
{
    ASSERT_FALSE(m_filter->IsInitialized());
    const int w = static_cast<int>(m_filter->Logo()->GetWidth());
    const int h = static_cast<int>(m_filter->Logo()->GetHeight());
    std::wstring plain = m_folder.Path() + L"logo.png";
    ASSERT_EQ(S_OK, m_effects->SaveSnapshot(plain.c_str()));
    Picture saved;
    ASSERT_TRUE(TestSupport::LoadPicture(plain.c_str(), &saved));
    EXPECT_EQ(w, saved.width);
    EXPECT_EQ(h, saved.height);

    std::wstring same = m_folder.Path() + L"same.bmp";
    EXPECT_EQ(S_OK, m_effects->SaveScaledSnapshot(same.c_str(), w, h));
    std::wstring other = m_folder.Path() + L"other.bmp";
    // One pixel more than the logo's width is refused, and the next check makes sure no file was
    // created.
    EXPECT_EQ(E_NOTIMPL, m_effects->SaveScaledSnapshot(other.c_str(), w + 1, h));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(other.c_str()));

    // The logo scaled into the caller's buffer matches the saved picture at its centre.
    std::vector<BYTE> buffer(static_cast<size_t>(w) * 4 * h, 0);
    const ImageDesc desc = { w, h, w * 4, 1 };
    ASSERT_EQ(S_OK, m_effects->GetSnapshot(buffer.data(), &desc));
    // Bytes are in blue, green, red order, so index 2 is red and 1 is green. The first buffer row
    // is taken as the top of the picture.
    const BYTE* centre = &buffer[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
    EXPECT_LT(abs(centre[2] - saved.At(w / 2, h / 2).r), 8);
    EXPECT_LT(abs(centre[1] - saved.At(w / 2, h / 2).g), 8);

    TimeStampFormat format = CTimeStampMaker::DefaultFormat();
    TimeStampFont font = CTimeStampMaker::DefaultFont();
    const float pos[2] = { 0.0f, 0.0f };
    std::wstring stamped = m_folder.Path() + L"stamped.jpg";
    EXPECT_EQ(S_OK, m_effects->SaveTimeStampSnapshot(stamped.c_str(), 80, 60, &format, &font, pos));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(stamped.c_str()));
}

TEST_F(LogoSnapshots, AvatarSmallFrameSizeTakesOnlyPictureSizes)
{
    int w = 0, h = 0;
    m_effects->SetSpeedupAvatarSmallFrameSize(320, 240);
    // Zero, negative and oversized values are tried in turn. The sizes are read back after the
    // last one, so 320 by 240 has to survive all four calls.
    for (const auto& bad : { std::pair<int, int>{ 0, 240 }, { 320, -1 }, { 100000, 240 }, { -5, -5 } })
        m_effects->SetSpeedupAvatarSmallFrameSize(bad.first, bad.second);
    m_effects->GetSpeedupAvatarSmallFrameSize(&w, &h);
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
}
