// The free-hand drawer on its own: canvas sizing and clearing, pen strokes and dots, the eraser,
// recoloured stamps, the canvas copied and composited onto frames and saved to files, bad input
// refused without overruns, and the class created from the registered module.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <math.h>
#include <process.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport/Lib/LastRelease.h"
#include "Veilcast/FreeHandDrawer.h"
#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/ImageFiles.h"
#include "Veilcast/VeilcastIds.h"
#include "Veilcast/tests/DrawingTestSupport.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

// A cleared pixel has alpha 0 but white colour bits, so it differs from a zeroed pixel although
// both are transparent.
const Gdiplus::ARGB kClear = 0x00FFFFFF;

// A CUnknown starts with a reference count of 0, so a half-made object is deleted rather than
// released. The query for the interface adds the first reference, which the returned pointer owns.
// An empty pointer means that creation failed, and callers test for it.
CComPtr<IFreeHandDrawer> NewDrawer()
{
    HRESULT hr = S_OK;
    CUnknown* object = CFreeHandDrawer::CreateInstance(NULL, &hr);
    CComPtr<IFreeHandDrawer> drawer;
    if (object == NULL)
        return drawer;
    if (FAILED(hr)) {
        delete object;
        return drawer;
    }
    object->NonDelegatingQueryInterface(IID_IFreeHandDrawer, reinterpret_cast<void**>(&drawer));
    return drawer;
}

// The canvas read back through GetCanvasBits, with guard words behind it.
class CCanvasPixels
{
public:
    // Takes a snapshot: what is drawn later needs a new object to be seen. The buffer is as large
    // as GetCanvasBufferSize says plus 64 guard words, so a copy that writes past the reported
    // size changes a guard instead of foreign memory.
    explicit CCanvasPixels(IFreeHandDrawer* drawer)
    {
        drawer->GetCanvasSize(&m_width, &m_height);
        DWORD bytes = 0;
        // If this fails with the size still 0, the buffer consists of guard words and
        // GetCanvasBits is not called.
        m_result = drawer->GetCanvasBufferSize(&bytes);
        m_pixels.assign(bytes / 4 + kGuardWords, kGuardWord);
        if (SUCCEEDED(m_result))
            m_result = drawer->GetCanvasBits(reinterpret_cast<BYTE*>(m_pixels.data()));
    }
    HRESULT Result() const { return m_result; }
    // Rows run top-down without padding, so on a canvas 200 wide pixel (3, 2) is word 403. The
    // position is not checked and must lie on the canvas.
    Gdiplus::ARGB At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    BYTE Alpha(int x, int y) const { return static_cast<BYTE>(At(x, y) >> 24); }
    bool Intact() const
    {
        for (size_t i = m_pixels.size() - kGuardWords; i < m_pixels.size(); ++i)
            if (m_pixels[i] != kGuardWord)
                return false;
        return true;
    }
    // Pixels whose alpha is not 0.
    int Inked() const
    {
        int n = 0;
        // The bound leaves out the guard words, whose top byte 0xA5 would otherwise count as ink.
        for (size_t i = 0; i + kGuardWords < m_pixels.size(); ++i)
            n += (m_pixels[i] >> 24) != 0;
        return n;
    }
    // The box of inked pixels (right and bottom excluded).
    RECT InkBox() const
    {
        // Starts inside out so that the first inked pixel sets all four sides. On a canvas without
        // ink it stays that way, with left and top at the canvas size and right and bottom at 0.
        RECT box = { m_width, m_height, 0, 0 };
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Alpha(x, y) != 0) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

private:
    static constexpr size_t kGuardWords = 64;
    static constexpr Gdiplus::ARGB kGuardWord = 0xA5A5A5A5;
    int m_width = 0;
    int m_height = 0;
    HRESULT m_result = E_FAIL;
    std::vector<Gdiplus::ARGB> m_pixels;
};

// A drawer with a cleared canvas of that size and an opaque pen of that colour and width.
CComPtr<IFreeHandDrawer> CanvasDrawer(int width, int height, Gdiplus::ARGB pen = 0xFFFF0000, float penWidth = 10.0f)
{
    CComPtr<IFreeHandDrawer> drawer = NewDrawer();
    if (!drawer)
        return drawer;
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. A
    // failure here is recorded and the test goes on, while a missing drawer is left for the caller
    // to check.
    EXPECT_EQ(S_OK, drawer->CreateCanvas(width, height));
    EXPECT_EQ(S_OK, drawer->ClearCanvas());
    EXPECT_EQ(S_OK, drawer->SetPenColor(&pen));
    EXPECT_EQ(S_OK, drawer->SetPenWidth(penWidth));
    return drawer;
}

// A 32-bit ARGB picture file made here, each pixel from its function.
bool WritePicture(const std::wstring& path, int width, int height, const std::function<Gdiplus::ARGB(int, int)>& pixel)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData data;
    if (bitmap.LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    for (int y = 0; y < height; ++y) {
        // The stride counts bytes, so the offset is added to a byte pointer before the cast to
        // pixels.
        auto* row = reinterpret_cast<Gdiplus::ARGB*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < width; ++x)
            row[x] = pixel(x, y);
    }
    // The pixels are handed back to the bitmap here, which must happen before it is saved.
    bitmap.UnlockBits(&data);
    return SaveImageByExtension(&bitmap, path.c_str()) != FALSE;
}

Gdiplus::ARGB Rgb(Gdiplus::ARGB c) { return c & 0x00FFFFFF; }

// The members live longer than the local variables of a test body, so bitmaps and drawers made in
// a test are gone before the session and the folder are torn down.
class FreeHandDrawer : public testing::Test
{
protected:
    CGdiplusSession m_gdiplus;
    CTempFolder m_folder;
};

}  // namespace

TEST_F(FreeHandDrawer, CanvasSizesAndBadSizesKeepTheOldCanvas)
{
    CComPtr<IFreeHandDrawer> drawer = NewDrawer();
    ASSERT_TRUE(drawer);
    // Values other than 0 show that the failing getters clear their outputs rather than leave them
    // alone.
    int w = 7, h = 7;
    DWORD bytes = 7;
    EXPECT_EQ(E_FAIL, drawer->GetCanvasSize(&w, &h));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_EQ(E_FAIL, drawer->GetCanvasBufferSize(&bytes));
    EXPECT_EQ(0u, bytes);

    // The limits concern the area as well as the sides: 8193 x 1 is refused for its width, and
    // 5000 x 5000, which is 100,000,000 bytes, although both its sides are shorter than that.
    // 65536 x 65536 is 2^32 pixels, a product that wraps to 0 in 32 bits, so it must not pass as a
    // small canvas.
    const struct { int width, height; HRESULT expected; } cases[] = {
        { 320, 240, S_OK },           { 1, 1, S_OK },
        { 0, 0, E_OUTOFMEMORY },      { 0, 10, E_OUTOFMEMORY },
        { -5, 10, E_OUTOFMEMORY },    { 10, -1, E_OUTOFMEMORY },
        { 100000, 10, E_OUTOFMEMORY }, { 8193, 1, E_OUTOFMEMORY },
        { 5000, 5000, E_OUTOFMEMORY }, { 0x7FFFFFFF, 0x7FFFFFFF, E_OUTOFMEMORY },
        { 65536, 65536, E_OUTOFMEMORY }, { 640, 480, S_OK },
        { 1920, 1080, S_OK },
    };
    int lastWidth = 0, lastHeight = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(HrText(c.expected), HrText(drawer->CreateCanvas(c.width, c.height)));
        // Successful sizes alone move the expectation on. After a refusal the getters must still
        // report the last good canvas: 320 x 240 is replaced by 1 x 1, which then has to survive
        // the run of refused sizes up to 640 x 480.
        if (c.expected == S_OK) {
            lastWidth = c.width;
            lastHeight = c.height;
        }
        ASSERT_EQ(S_OK, drawer->GetCanvasSize(&w, &h));
        EXPECT_EQ(lastWidth, w);
        EXPECT_EQ(lastHeight, h);
        ASSERT_EQ(S_OK, drawer->GetCanvasBufferSize(&bytes));
        EXPECT_EQ(static_cast<DWORD>(lastWidth) * lastHeight * 4, bytes);
    }
    ASSERT_EQ(S_OK, drawer->CreateCanvas(320, 240));
    ASSERT_EQ(S_OK, drawer->GetCanvasBufferSize(&bytes));
    EXPECT_EQ(307200u, bytes);
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, ClearingMakesEveryPixelTransparentWhite)
{
    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(97, 41);
    ASSERT_TRUE(drawer);
    ASSERT_EQ(S_OK, drawer->PenDown(0.5f, 0.5f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.9f, 0.9f));
    // Proves that there is ink to remove; without it the test would also pass if the stroke had
    // drawn nothing.
    ASSERT_GT(CCanvasPixels(drawer).Inked(), 0);
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    CCanvasPixels canvas(drawer);
    ASSERT_EQ(S_OK, canvas.Result());
    EXPECT_TRUE(canvas.Intact());
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 97; ++x)
            ASSERT_EQ(kClear, canvas.At(x, y)) << x << "," << y;
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, AClickLeavesARoundDotOfThePenWidth)
{
    const Gdiplus::ARGB red = 0xFFFF0000;
    for (float width : { 10.0f, 21.0f, 31.0f }) {
        SCOPED_TRACE(width);
        CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(200, 100, red, width);
        TestSupport::CReleaseLastAtExit<IFreeHandDrawer> released(drawer, "the free-hand drawer");
        ASSERT_TRUE(drawer);
        // Pen positions are fractions of the canvas, so 0.5, 0.5 is (100, 50) here. Down and up at
        // the same point make a stroke of no length, which must still leave a mark.
        ASSERT_EQ(S_OK, drawer->PenDown(0.5f, 0.5f));
        ASSERT_EQ(S_OK, drawer->PenUp(0.5f, 0.5f));
        CCanvasPixels canvas(drawer);
        ASSERT_EQ(S_OK, canvas.Result());
        EXPECT_TRUE(canvas.Intact());
        const RECT box = canvas.InkBox();
        const double r = width / 2.0;
        // Centred on (100, 50), as wide as high, about the pen's width.
        EXPECT_NEAR(box.right - box.left, width + 1, 3.0);
        EXPECT_NEAR(box.bottom - box.top, width + 1, 3.0);
        // Right and bottom are exclusive, so the mean of both edges is the centre: a box from 95
        // to 105 gives 100.
        EXPECT_NEAR((box.left + box.right) / 2.0, 100.0, 1.5);
        EXPECT_NEAR((box.top + box.bottom) / 2.0, 50.0, 1.5);
        // Solid red within the radius. Round, with nothing in the corners of its square, wherever
        // the rasteriser has the pixels to show it (Wine fills small round caps as near-squares).
        if (width < 20.0f) {
            EXPECT_EQ(red, canvas.At(100, 50));
            // Two pixels left and two down is about 2.8 from the centre, well inside the radius of
            // 5.
            EXPECT_EQ(red, canvas.At(98, 52));
            continue;
        }
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                // A ring of 2 pixels on either side of the radius is left unchecked, since soft
                // edges fall there. For width 21 the radius is 10.5: pixels nearer than 8.5 must
                // be solid and those beyond 12.5 untouched.
                const double d = hypot(x - 100.25, y - 50.25);
                if (d < r - 2.0) {
                    EXPECT_EQ(red, canvas.At(x, y)) << x << "," << y;
                }
                if (d > r + 2.0) {
                    EXPECT_EQ(0, canvas.Alpha(x, y)) << x << "," << y;
                }
            }
        // For a round dot of width 31 a corner of the box lies about 22 from the centre, against a
        // radius of 15.5.
        EXPECT_EQ(0, canvas.Alpha(box.left, box.top));
        EXPECT_EQ(0, canvas.Alpha(box.right - 1, box.bottom - 1));
    }
}

TEST_F(FreeHandDrawer, StrokesFollowThePointerAndEndAtTheRelease)
{
    const Gdiplus::ARGB blue = 0xFF0000FF;
    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(400, 200, blue, 6.0f);
    ASSERT_TRUE(drawer);
    // Right along y 100, up along x 200, then left to the release point.
    ASSERT_EQ(S_OK, drawer->PenDown(0.1f, 0.5f));
    // In pixels the path runs from (40, 100) to (200, 100), up to (200, 40) and left to (100, 40).
    ASSERT_EQ(S_OK, drawer->MoveTo(0.5f, 0.5f));
    ASSERT_EQ(S_OK, drawer->MoveTo(0.5f, 0.2f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.25f, 0.2f));
    // The release ended the stroke, so a further move fails. It must add no ink either: the point
    // would be (360, 180), and the box below would then reach far beyond 203.
    EXPECT_EQ(E_FAIL, drawer->MoveTo(0.9f, 0.9f));
    CCanvasPixels canvas(drawer);
    ASSERT_EQ(S_OK, canvas.Result());
    // The samples keep 5 pixels away from the ends of the segment, so caps and joins do not
    // matter.
    for (int x = 45; x <= 195; x += 10)
        EXPECT_EQ(blue, canvas.At(x, 100)) << "first segment at " << x;
    for (int y = 45; y <= 95; y += 10)
        EXPECT_EQ(blue, canvas.At(200, y)) << "second segment at " << y;
    for (int x = 105; x <= 195; x += 10)
        EXPECT_EQ(blue, canvas.At(x, 40)) << "last segment at " << x;
    // Nothing off the path: below the first segment, right of the second, left of the release.
    EXPECT_EQ(0, canvas.Alpha(100, 110));
    // The pen is 6 wide and reaches 3 pixels to each side of the path; this point is 10 away from
    // it.
    EXPECT_EQ(0, canvas.Alpha(210, 70));
    EXPECT_EQ(0, canvas.Alpha(90, 40));
    EXPECT_EQ(0, canvas.Alpha(300, 150));
    const RECT box = canvas.InkBox();
    // The path spans x 40 to 200 and y 40 to 100. Half the pen's width on each side gives 37 to
    // 203 and 37 to 103.
    EXPECT_NEAR(box.left, 37, 2);
    EXPECT_NEAR(box.right, 203, 2);
    EXPECT_NEAR(box.top, 37, 2);
    EXPECT_NEAR(box.bottom, 103, 2);
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, TheEraserRestoresTransparencyAndThePenBlendsAgainAfterIt)
{
    const Gdiplus::ARGB green = 0xFF00FF00;
    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(200, 200, green, 40.0f);
    ASSERT_TRUE(drawer);
    // A wide green band across the middle.
    ASSERT_EQ(S_OK, drawer->PenDown(0.1f, 0.5f));
    // The band lies around y 100 and is 40 wide, so it covers y 80 to 120 from x 20 to 180.
    ASSERT_EQ(S_OK, drawer->PenUp(0.9f, 0.5f));
    ASSERT_EQ(green, CCanvasPixels(drawer).At(100, 100));
    // Rubbed out down the middle, 20 pixels wide.
    ASSERT_EQ(S_OK, drawer->SetEraserWidth(20.0f));
    float width = 0;
    ASSERT_EQ(S_OK, drawer->GetEraserWidth(&width));
    EXPECT_FLOAT_EQ(20.0f, width);
    ASSERT_EQ(S_OK, drawer->EraserDown(0.5f, 0.05f));
    // The eraser shares MoveTo with the pen; which tool it continues depends on the last
    // EraserDown or PenDown.
    ASSERT_EQ(S_OK, drawer->MoveTo(0.5f, 0.5f));
    ASSERT_EQ(S_OK, drawer->EraserUp(0.5f, 0.95f));
    CCanvasPixels erased(drawer);
    // These rows stay 5 pixels inside the band. The eraser runs along x 100 and clears 90 to 110,
    // so 95 is empty while 70 and 130 keep their green.
    for (int y = 85; y <= 115; y += 5) {
        EXPECT_EQ(0, erased.Alpha(100, y)) << y;
        EXPECT_EQ(0, erased.Alpha(95, y)) << y;
        EXPECT_EQ(green, erased.At(70, y)) << y;
        EXPECT_EQ(green, erased.At(130, y)) << y;
    }
    // After the eraser the pen blends over the drawing again instead of replacing it.
    const Gdiplus::ARGB halfRed = 0x80FF0000;
    ASSERT_EQ(S_OK, drawer->SetPenColor(&halfRed));
    ASSERT_EQ(S_OK, drawer->SetPenWidth(10.0f));
    ASSERT_EQ(S_OK, drawer->PenDown(0.35f, 0.5f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.35f, 0.5f));
    // 0.35 of 200 is x 70, still green. Half-transparent red over opaque green gives about 0x80
    // red and 0x7F green with full alpha. Had the eraser's way of replacing pixels stayed on, the
    // alpha here would be 0x80.
    const Gdiplus::ARGB blended = CCanvasPixels(drawer).At(70, 100);
    EXPECT_EQ(0xFFu, blended >> 24);
    EXPECT_NEAR(0x80, static_cast<int>((blended >> 16) & 0xFF), 3);
    EXPECT_NEAR(0x7F, static_cast<int>((blended >> 8) & 0xFF), 3);
    // A click of the eraser leaves a transparent dot in the band.
    ASSERT_EQ(S_OK, drawer->EraserDown(0.75f, 0.5f));
    ASSERT_EQ(S_OK, drawer->EraserUp(0.75f, 0.5f));
    CCanvasPixels dotted(drawer);
    EXPECT_EQ(0, dotted.Alpha(150, 100));
    // About 5.7 pixels from the centre of the dot, inside its radius of 10. The next point is 15
    // away and must keep its green.
    EXPECT_EQ(0, dotted.Alpha(146, 96));
    EXPECT_EQ(green, dotted.At(150, 85));
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, StampsAreCentredScaledAndRecolouredKeepingTheirAlpha)
{
    const std::wstring square64 = m_folder.File(L"square64.png");
    const std::wstring square63 = m_folder.File(L"square63.png");
    const std::wstring halves = m_folder.File(L"halves.png");
    // Any colours: the stamp colour replaces them.
    ASSERT_TRUE(WritePicture(square64, 64, 64, [](int x, int y) { return 0xFF000000u | (x * 4 << 16) | (y * 4); }));
    ASSERT_TRUE(WritePicture(square63, 63, 63, [](int, int) { return 0xFF123456u; }));
    // Left half opaque, right half transparent, bottom rows half transparent.
    ASSERT_TRUE(WritePicture(halves, 40, 40, [](int x, int y) {
        // The three alpha values let one picture show painted, blended and skipped pixels.
        if (x >= 20)
            return 0x00FFFFFFu;
        return y >= 30 ? 0x80FFFFFFu : 0xFFFFFFFFu;
    }));

    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(200, 200);
    ASSERT_TRUE(drawer);
    const Gdiplus::ARGB magenta = 0xFFFF00FF;
    // Without a picture the call answers S_FALSE, which is a success code: there was nothing to
    // do.
    ASSERT_EQ(S_FALSE, drawer->DrawStamp(0.5f, 0.5f, &magenta));

    // 64 x 64 at half size: 32 x 32 pixels centred on (100, 100).
    ASSERT_EQ(S_OK, drawer->SetStampImage(square64.c_str()));
    ASSERT_EQ(S_OK, drawer->SetStampSize(0.5f, 0.5f));
    ASSERT_EQ(S_OK, drawer->DrawStamp(0.5f, 0.5f, &magenta));
    {
        CCanvasPixels canvas(drawer);
        RECT box = canvas.InkBox();
        EXPECT_NEAR(box.left, 84, 1);
        EXPECT_NEAR(box.top, 84, 1);
        EXPECT_NEAR(box.right, 116, 1);
        EXPECT_NEAR(box.bottom, 116, 1);
        // Starts 2 pixels inside the stamp's edges, where scaling may soften the colour.
        for (int y = 86; y < 114; y += 3)
            for (int x = 86; x < 114; x += 3)
                EXPECT_EQ(magenta, canvas.At(x, y)) << x << "," << y;
    }

    // 63 x 63 at full size starts 31 pixels left of and above the point; the colour's alpha is
    // ignored (the picture's own alpha stays).
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    ASSERT_EQ(S_OK, drawer->SetStampImage(square63.c_str()));
    ASSERT_EQ(S_OK, drawer->SetStampSize(1.0f, 1.0f));
    const Gdiplus::ARGB transparentGreen = 0x0000FF00;
    // The result below has alpha 0xFF from the picture and green from this colour, whose own alpha
    // is 0.
    ASSERT_EQ(S_OK, drawer->DrawStamp(0.5f, 0.5f, &transparentGreen));
    {
        CCanvasPixels canvas(drawer);
        RECT box = canvas.InkBox();
        EXPECT_NEAR(box.left, 69, 1);
        EXPECT_NEAR(box.top, 69, 1);
        EXPECT_NEAR(box.right, 132, 1);
        EXPECT_NEAR(box.bottom, 132, 1);
        EXPECT_EQ(0xFF00FF00u, canvas.At(71, 71));
        EXPECT_EQ(0xFF00FF00u, canvas.At(129, 129));
    }

    // The picture's alpha decides what is painted; factors (2, 1) stretch it sideways.
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    ASSERT_EQ(S_OK, drawer->SetStampImage(halves.c_str()));
    ASSERT_EQ(S_OK, drawer->SetStampSize(2.0f, 1.0f));
    const Gdiplus::ARGB orange = 0xFFFF8000;
    ASSERT_EQ(S_OK, drawer->DrawStamp(0.25f, 0.25f, &orange));
    {
        // Centre (50, 50): 80 x 40 pixels from (10, 30); the opaque half is x 10 to 50.
        CCanvasPixels canvas(drawer);
        // Dividing by the factors leads back to the picture: (20, 40) is 10 right of and 10 below
        // the stamp's corner, so it shows picture pixel (5, 10), which is opaque. (60, 40) shows
        // (25, 10) in the transparent half.
        EXPECT_EQ(orange, canvas.At(20, 40));
        EXPECT_EQ(orange, canvas.At(45, 55));
        EXPECT_EQ(0, canvas.Alpha(60, 40));
        EXPECT_EQ(0, canvas.Alpha(85, 40));
        EXPECT_EQ(0, canvas.Alpha(5, 40));
        // Shows picture pixel (10, 35), from the rows with alpha 0x80.
        const Gdiplus::ARGB half = canvas.At(30, 65);
        EXPECT_NEAR(0x80, static_cast<int>(half >> 24), 3);
        // The colour comes back whole beside its alpha of about 0x80, so the canvas hands out
        // colours that are not multiplied by alpha, and the white bits of a cleared pixel do not
        // mix in.
        EXPECT_EQ(Rgb(orange), Rgb(half));
    }

    // The picture was copied: its file can go, and stamps go on.
    ASSERT_TRUE(DeleteFileW(halves.c_str()));
    // Centred on (150, 150) the stamp starts at x 110, so the pixel checked next, at x 130, lies
    // in its opaque half.
    ASSERT_EQ(S_OK, drawer->DrawStamp(0.75f, 0.75f, &orange));
    EXPECT_EQ(orange, CCanvasPixels(drawer).At(130, 150));

    // No picture any more: nothing to stamp.
    ASSERT_EQ(S_OK, drawer->SetStampImage(L""));
    EXPECT_EQ(S_FALSE, drawer->DrawStamp(0.5f, 0.5f, &orange));
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, BadStampFilesAndFactorsKeepTheOldStamp)
{
    const std::wstring good = m_folder.File(L"good.png");
    ASSERT_TRUE(WritePicture(good, 10, 10, [](int, int) { return 0xFFFFFFFFu; }));
    const std::wstring garbage = m_folder.File(L"garbage.png");
    HANDLE file = CreateFileW(garbage.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const char junk[] = "this is not a picture at all, just some bytes";
    DWORD written = 0;
    WriteFile(file, junk, sizeof(junk), &written, NULL);
    // The file was opened without sharing, so it has to be closed before the drawer tries it.
    // Otherwise the refusal could come from the open handle instead of the contents.
    CloseHandle(file);
    const std::wstring empty = m_folder.File(L"empty.bmp");
    CloseHandle(CreateFileW(empty.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));

    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(100, 100);
    ASSERT_TRUE(drawer);
    // A working stamp is set first so that there is something for the refused calls to damage.
    ASSERT_EQ(S_OK, drawer->SetStampImage(good.c_str()));
    const struct { const char* name; std::wstring path; HRESULT expected; } files[] = {
        { "missing file", m_folder.File(L"missing.png"), E_FAIL },
        { "not a picture", garbage, E_FAIL },
        { "empty file", empty, E_FAIL },
        { "a folder", m_folder.Path(), E_FAIL },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(HrText(f.expected), HrText(drawer->SetStampImage(f.path.c_str())));
    }
    // Negative values, values that are not finite and factors that are too large are refused, 65
    // among them. Factor 0 is not in this list because it is accepted, as the end of the test
    // shows.
    const struct { float w, h; } factors[] = {
        { -1.0f, 1.0f }, { 1.0f, -0.5f }, { NAN, 1.0f }, { 1.0f, INFINITY }, { 1.0e9f, 1.0f }, { 65.0f, 1.0f },
    };
    for (const auto& f : factors)
        EXPECT_EQ(E_INVALIDARG, drawer->SetStampSize(f.w, f.h)) << f.w << "," << f.h;
    // The 10 x 10 picture at its own size is still there.
    const Gdiplus::ARGB white = 0xFFFFFFFF;
    // Shows two things at once: the refused files did not replace the picture, and the refused
    // factors did not change its scale of 1.
    ASSERT_EQ(S_OK, drawer->DrawStamp(0.5f, 0.5f, &white));
    CCanvasPixels canvas(drawer);
    RECT box = canvas.InkBox();
    EXPECT_NEAR(box.right - box.left, 10, 1);
    EXPECT_NEAR(box.bottom - box.top, 10, 1);
    // Factor 0 stamps nothing.
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    ASSERT_EQ(S_OK, drawer->SetStampSize(0.0f, 1.0f));
    // S_OK, unlike the S_FALSE for a missing picture: a stamp is set, it just covers no pixels.
    EXPECT_EQ(S_OK, drawer->DrawStamp(0.5f, 0.5f, &white));
    EXPECT_EQ(0, CCanvasPixels(drawer).Inked());
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, WithoutACanvasNothingDrawsAndBadArgumentsAreRefused)
{
    const std::wstring stamp = m_folder.File(L"stamp.png");
    ASSERT_TRUE(WritePicture(stamp, 8, 8, [](int, int) { return 0xFFFFFFFFu; }));
    CComPtr<IFreeHandDrawer> drawer = NewDrawer();
    ASSERT_TRUE(drawer);
    // A picture can be loaded before there is a canvas. With it in place, the E_FAIL expected from
    // DrawStamp below must come from the missing canvas, as a missing picture would answer
    // S_FALSE.
    ASSERT_EQ(S_OK, drawer->SetStampImage(stamp.c_str()));
    const Gdiplus::ARGB colour = 0xFF000000;
    BYTE bits[64];
    float width = 0;
    // The rows run in order and build on each other: PenDown succeeds because it just notes the
    // point, so the MoveTo after it fails for want of a canvas and not of a stroke. The NULL
    // colour gives E_POINTER even here, which means that the argument is judged before the canvas.
    const struct { const char* name; std::function<HRESULT()> run; HRESULT expected; } noCanvas[] = {
        { "ClearCanvas", [&] { return drawer->ClearCanvas(); }, E_FAIL },
        { "GetCanvasBits", [&] { return drawer->GetCanvasBits(bits); }, E_FAIL },
        { "SaveCanvas", [&] { return drawer->SaveCanvas(m_folder.File(L"none.png").c_str()); }, E_FAIL },
        { "PenDown records the point", [&] { return drawer->PenDown(0.5f, 0.5f); }, S_OK },
        { "MoveTo", [&] { return drawer->MoveTo(0.6f, 0.6f); }, E_FAIL },
        { "PenUp", [&] { return drawer->PenUp(0.5f, 0.5f); }, E_FAIL },
        { "EraserDown", [&] { return drawer->EraserDown(0.5f, 0.5f); }, E_FAIL },
        { "EraserUp", [&] { return drawer->EraserUp(0.5f, 0.5f); }, E_FAIL },
        { "DrawStamp", [&] { return drawer->DrawStamp(0.5f, 0.5f, &colour); }, E_FAIL },
        { "DrawStamp(NULL colour)", [&] { return drawer->DrawStamp(0.5f, 0.5f, NULL); }, E_POINTER },
    };
    for (const auto& c : noCanvas) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HrText(c.expected), HrText(c.run()));
    }

    // Widths the pens refuse answer GDI+'s InvalidParameter (2) and keep the old width.
    ASSERT_EQ(S_OK, drawer->SetPenWidth(7.0f));
    ASSERT_EQ(S_OK, drawer->SetEraserWidth(9.0f));
    for (float bad : { -1.0f, NAN, INFINITY, 1.0e9f, 5000.0f }) {
        EXPECT_EQ(2, drawer->SetPenWidth(bad)) << bad;
        EXPECT_EQ(2, drawer->SetEraserWidth(bad)) << bad;
    }
    drawer->GetPenWidth(&width);
    EXPECT_FLOAT_EQ(7.0f, width);
    drawer->GetEraserWidth(&width);
    EXPECT_FLOAT_EQ(9.0f, width);

    // Coordinates that are not numbers or lie far off the canvas are refused; the canvas stays clear.
    ASSERT_EQ(S_OK, drawer->CreateCanvas(50, 50));
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    // This stroke stays open through the refused calls. A refused PenUp must not end it and a
    // refused EraserDown must not switch the tool, since the MoveTo after the loop continues it.
    ASSERT_EQ(S_OK, drawer->PenDown(0.5f, 0.5f));
    // The accepted range is wider than the canvas: -17 is refused, while the stroke after the loop
    // goes to 3.0 and -2.0 and succeeds.
    for (float bad : { NAN, INFINITY, -INFINITY, 1.0e30f, -17.0f }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(E_INVALIDARG, drawer->MoveTo(bad, 0.5f));
        EXPECT_EQ(E_INVALIDARG, drawer->MoveTo(0.5f, bad));
        EXPECT_EQ(E_INVALIDARG, drawer->PenUp(bad, bad));
        EXPECT_EQ(E_INVALIDARG, drawer->EraserDown(bad, 0.0f));
        EXPECT_EQ(E_INVALIDARG, drawer->DrawStamp(0.0f, bad, &colour));
    }
    // PenDown alone paints nothing; ink appears with the first move or release.
    EXPECT_EQ(0, CCanvasPixels(drawer).Inked());
    // A stroke that leaves the canvas is clipped to it.
    ASSERT_EQ(S_OK, drawer->MoveTo(3.0f, 0.5f));
    ASSERT_EQ(S_OK, drawer->PenUp(-2.0f, -2.0f));
    CCanvasPixels clipped(drawer);
    EXPECT_TRUE(clipped.Intact());
    EXPECT_EQ(0xFF000000u, clipped.At(45, 25));
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

// What the frame pipeline does with the canvas: copied into a layer of the output size and laid
// over the camera frame by its alpha.
TEST_F(FreeHandDrawer, TheCanvasIsCompositedOntoFramesAndCopiedIntoLayers)
{
    const Gdiplus::ARGB red = 0xFFFF0000;
    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(160, 120, red, 10.0f);
    ASSERT_TRUE(drawer);
    ASSERT_EQ(S_OK, drawer->PenDown(0.25f, 0.25f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.25f, 0.25f));
    const Gdiplus::ARGB halfGreen = 0x8000FF00;
    ASSERT_EQ(S_OK, drawer->SetPenColor(&halfGreen));
    // Lands on (120, 90) and the red dot on (40, 30); the frame checks below rely on these two
    // places.
    ASSERT_EQ(S_OK, drawer->PenDown(0.75f, 0.75f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.75f, 0.75f));
    // A thin diagonal of soft edges across the right half, clear of both dots.
    const Gdiplus::ARGB softBlue = 0xC00000FF;
    ASSERT_EQ(S_OK, drawer->SetPenColor(&softBlue));
    ASSERT_EQ(S_OK, drawer->SetPenWidth(3.0f));
    ASSERT_EQ(S_OK, drawer->PenDown(0.55f, 0.05f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.95f, 0.55f));
    // The cast down to the class is valid because NewDrawer built a CFreeHandDrawer in this
    // program. A pointer obtained from the registered module must not be treated so.
    auto* object = static_cast<CFreeHandDrawer*>(static_cast<IFreeHandDrawer*>(drawer));

    for (int bpp : { 3, 4 })
        for (bool bottomUp : { true, false }) {
            SCOPED_TRACE(testing::Message() << bpp << (bottomUp ? " bottom-up" : " top-down"));
            // A blue frame (B = 200).
            CTestFrame frame(160, 120, bpp, bottomUp, 0);
            // Byte 0 of a frame pixel is blue. The other channels stay 0, so the background can be
            // told from each of the drawn colours.
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    frame.At(x, y)[0] = 200;
            ASSERT_EQ(S_OK, object->CompositeOnto(frame.Bits(), 160, 120, frame.Stride(), bpp, bottomUp));
            EXPECT_TRUE(frame.Intact());
            const BYTE* dot = frame.At(40, 30);
            EXPECT_EQ(0, dot[0]);
            EXPECT_EQ(0, dot[1]);
            EXPECT_EQ(255, dot[2]);
            const BYTE* blend = frame.At(120, 90);
            // With alpha 128, blue becomes 200 + ((0 - 200) x 128 >> 8) = 100, and green 255 x 128
            // >> 8 = 127.
            EXPECT_NEAR(100, blend[0], 2);
            EXPECT_NEAR(128, blend[1], 2);
            EXPECT_EQ(0, blend[2]);
            const BYTE* untouched = frame.At(60, 100);
            EXPECT_EQ(200, untouched[0]);
            EXPECT_EQ(0, untouched[1]);
            EXPECT_EQ(0, untouched[2]);
            // Every pixel as the blend of its canvas pixel: d + ((s - d) x a) >> 8.
            CCanvasPixels canvas(drawer);
            // Differences are counted so that a wrong blend gives one failure instead of up to
            // 57,600.
            int mismatches = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) {
                    const Gdiplus::ARGB s = canvas.At(x, y);
                    const int a = static_cast<int>(s >> 24);
                    const int source[3] = { static_cast<int>(s & 0xFF), static_cast<int>((s >> 8) & 0xFF),
                                            static_cast<int>((s >> 16) & 0xFF) };
                    const int before[3] = { 200, 0, 0 };
                    for (int c = 0; c < 3; ++c) {
                        // Full alpha needs its own case because the shift by 8 divides by 256: 0 +
                        // (255 x 255 >> 8) is 254, so an opaque red would lose one step. Alpha 0
                        // leaves the frame's value unchanged.
                        const int expected = a == 0     ? before[c]
                                             : a == 255 ? source[c]
                                                        : before[c] + (((source[c] - before[c]) * a) >> 8);
                        mismatches += frame.At(x, y)[c] != expected;
                    }
                }
            EXPECT_EQ(0, mismatches);
        }

    // Frames of another size get the part they share with the canvas, and nothing beyond it.
    CTestFrame small(100, 80, 3, true);
    // S_FALSE reports that the sizes differ, yet the shared part is drawn, as the red dot shows.
    EXPECT_EQ(S_FALSE, object->CompositeOnto(small.Bits(), 100, 80, small.Stride(), 3, TRUE));
    EXPECT_TRUE(small.Intact());
    EXPECT_EQ(255, small.At(40, 30)[2]);
    CTestFrame large(320, 240, 4, false);
    EXPECT_EQ(S_FALSE, object->CompositeOnto(large.Bits(), 320, 240, large.Stride(), 4, FALSE));
    EXPECT_TRUE(large.Intact());
    // The frame is larger than the canvas, so changes must end at the canvas's 160 x 120.
    CTestFrame::Box box = large.ChangedBox();
    EXPECT_LE(box.right, 160);
    EXPECT_LE(box.bottom, 120);
    // 100 pixels of 3 bytes need a stride of 300, so 299 is the first value that is too small. The
    // huge width times 4 overflows 32 bits and has to be caught before it is used as a row size.
    const struct { const char* name; BYTE* bits; int w, h, stride, bpp; HRESULT expected; } bad[] = {
        { "NULL frame", NULL, 160, 120, 480, 3, E_POINTER },
        { "width 0", small.Bits(), 0, 80, 300, 3, E_INVALIDARG },
        { "negative height", small.Bits(), 100, -80, 300, 3, E_INVALIDARG },
        { "stride below the row", small.Bits(), 100, 80, 299, 3, E_INVALIDARG },
        { "2 bytes per pixel", small.Bits(), 100, 80, 300, 2, E_INVALIDARG },
        { "huge width", small.Bits(), 0x7FFFFFFF, 1, 300, 4, E_INVALIDARG },
    };
    for (const auto& b : bad)
        EXPECT_EQ(HrText(b.expected), HrText(object->CompositeOnto(b.bits, b.w, b.h, b.stride, b.bpp, FALSE)))
            << b.name;

    // Layers: the same size copies the canvas; a smaller one gets what fits; a larger one the canvas
    // and transparency around it. Never a byte beyond the layer.
    for (SIZE size : { SIZE{ 160, 120 }, SIZE{ 64, 48 }, SIZE{ 320, 240 } }) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        // The fill of 0xEE makes bytes that the copy skipped visible, also in the part beyond the
        // canvas.
        CTestFrame layer(size.cx, size.cy, 4, false, 0xEE);
        const HRESULT expected = size.cx == 160 ? S_OK : S_FALSE;
        ASSERT_EQ(expected, object->CopyCanvasTo(layer.Bits(), size.cx, size.cy, layer.Stride()));
        EXPECT_TRUE(layer.Intact());
        EXPECT_EQ(red, *reinterpret_cast<const Gdiplus::ARGB*>(layer.At(40, 30)));
        EXPECT_EQ(kClear, *reinterpret_cast<const Gdiplus::ARGB*>(layer.At(10, 10)));
        if (size.cx > 160) {
            // Outside the canvas the layer gets zeros, not the transparent white of a cleared
            // canvas.
            EXPECT_EQ(0u, *reinterpret_cast<const Gdiplus::ARGB*>(layer.At(200, 50)));
            EXPECT_EQ(0u, *reinterpret_cast<const Gdiplus::ARGB*>(layer.At(50, 200)));
        }
    }
    CTestFrame layer(160, 120, 4, false);
    // A row of 160 pixels takes 640 bytes, so 639 is one too few.
    EXPECT_EQ(E_INVALIDARG, object->CopyCanvasTo(layer.Bits(), 160, 120, 639));
    EXPECT_EQ(E_POINTER, object->CopyCanvasTo(NULL, 160, 120, 640));
    EXPECT_EQ(E_INVALIDARG, object->CopyCanvasTo(layer.Bits(), -160, 120, 640));
    // None of the three refused calls may have written to the layer.
    EXPECT_EQ(0, layer.ChangedBox().count);
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, SavedCanvasesReadBackWithTheirPixels)
{
    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(120, 90, 0xFF0000FF, 12.0f);
    ASSERT_TRUE(drawer);
    ASSERT_EQ(S_OK, drawer->PenDown(0.2f, 0.5f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.8f, 0.5f));
    // The capital letters check that the extension is matched without regard to case.
    const std::wstring png = m_folder.File(L"canvas.PNG");
    const std::wstring bmp = m_folder.File(L"canvas.bmp");
    ASSERT_EQ(S_OK, drawer->SaveCanvas(png.c_str()));
    ASSERT_EQ(S_OK, drawer->SaveCanvas(bmp.c_str()));
    EXPECT_EQ(E_FAIL, drawer->SaveCanvas(m_folder.File(L"canvas.jpeg").c_str()));
    EXPECT_EQ(E_FAIL, drawer->SaveCanvas(m_folder.File(L"no-extension").c_str()));
    EXPECT_EQ(E_FAIL, drawer->SaveCanvas(L""));
    // Saving does not create missing folders.
    EXPECT_EQ(E_FAIL, drawer->SaveCanvas(m_folder.File(L"missing\\folder\\canvas.png").c_str()));
    // The refused format must not leave a file behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_folder.File(L"canvas.jpeg").c_str()));

    Gdiplus::Bitmap read(png.c_str());
    ASSERT_EQ(Gdiplus::Ok, read.GetLastStatus());
    EXPECT_EQ(120u, read.GetWidth());
    EXPECT_EQ(90u, read.GetHeight());
    Gdiplus::Color c;
    // The stroke runs along y 45 from x 24 to 96 and is 12 wide, so this point is on it, while
    // (60, 10) lies above and (5, 45) to the left of its cap.
    read.GetPixel(60, 45, &c);
    EXPECT_EQ(0xFF0000FFu, c.GetValue());
    read.GetPixel(60, 10, &c);
    EXPECT_EQ(0, c.GetA());
    read.GetPixel(5, 45, &c);
    EXPECT_EQ(0, c.GetA());
    Gdiplus::Bitmap readBmp(bmp.c_str());
    ASSERT_EQ(Gdiplus::Ok, readBmp.GetLastStatus());
    readBmp.GetPixel(60, 45, &c);
    // The colour alone is compared, since the alpha read back from a BMP depends on how the file
    // stores it.
    EXPECT_EQ(0x0000FFu, c.GetValue() & 0xFFFFFF);
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

namespace {

// Shared by the test and its drawing thread. The drawer is a plain pointer without a reference of
// its own, so the test must keep its reference until the thread has ended.
struct DrawingRace
{
    IFreeHandDrawer* drawer;
    volatile LONG stop;
};

// Has the signature that _beginthreadex asks for. It draws until stop is set and ignores the
// results of the calls, as what counts is that they overlap with the copying and resizing on the
// other thread.
unsigned __stdcall DrawStrokes(void* context)
{
    auto* race = static_cast<DrawingRace*>(context);
    int i = 0;
    while (!race->stop) {
        // Runs from 0 to 0.99 and starts again, so the coordinates stay on the canvas whatever its
        // current size.
        const float t = (i % 100) / 100.0f;
        race->drawer->PenDown(t, 1.0f - t);
        race->drawer->MoveTo(1.0f - t, t);
        race->drawer->PenUp(0.5f, t);
        if (i % 7 == 0)
            race->drawer->ClearCanvas();
        ++i;
    }
    return 0;
}

}  // namespace

// Strokes arrive on one thread while the streaming side copies the canvas and the canvas is
// re-made at other sizes: every copy is whole and bounded by what the caller was told.
TEST_F(FreeHandDrawer, DrawingWhileTheCanvasIsCopiedAndResized)
{
    CComPtr<IFreeHandDrawer> drawer = CanvasDrawer(320, 240);
    ASSERT_TRUE(drawer);
    auto* object = static_cast<CFreeHandDrawer*>(static_cast<IFreeHandDrawer*>(drawer));
    DrawingRace race = { drawer, 0 };
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, DrawStrokes, &race, 0, NULL));
    ASSERT_NE(nullptr, thread);
    // The layer keeps its size while the canvas changes, so copies meet canvases both larger and
    // smaller than their target. The guard check at the end covers all 200 copies.
    CTestFrame layer(320, 240, 4, false);
    for (int i = 0; i < 200; ++i) {
        // Every 25 rounds the canvas is replaced: 640 x 480 at round 0, 160 x 120 at 25, 640 x 480
        // again at 50.
        if (i % 25 == 0) {
            EXPECT_EQ(S_OK, drawer->CreateCanvas(i % 50 == 0 ? 640 : 160, i % 50 == 0 ? 480 : 120));
        }
        HRESULT hr = object->CopyCanvasTo(layer.Bits(), 320, 240, layer.Stride());
        EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << HrText(hr);
    }
    // The order matters: stop, wait, and then release the drawer. The race structure is on this
    // stack and the thread uses it until it returns.
    InterlockedExchange(&race.stop, 1);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_TRUE(layer.Intact());
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

TEST_F(FreeHandDrawer, TheRegisteredModuleCreatesTheClassOnItsOwn)
{
    // Checked first so that a missing registration fails with a clear message instead of an error
    // code from CoCreateInstance.
    ASSERT_FALSE(RegisteredModulePath(CLSID_ZVFreeHandDrawer).empty()) << "Veilcast.ax is not registered";
    CComPtr<IFreeHandDrawer> drawer;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZVFreeHandDrawer, NULL, CLSCTX_INPROC_SERVER, IID_IFreeHandDrawer,
                                     reinterpret_cast<void**>(&drawer)));
    CComPtr<IUnknown> other;
    // The class offers the drawer by itself, without being a filter.
    EXPECT_EQ(E_NOINTERFACE, drawer->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&other)));
    float width = 0;
    ASSERT_EQ(S_OK, drawer->GetPenWidth(&width));
    EXPECT_FLOAT_EQ(10.0f, width);
    ASSERT_EQ(S_OK, drawer->GetEraserWidth(&width));
    EXPECT_FLOAT_EQ(10.0f, width);
    Gdiplus::ARGB colour = 0;
    ASSERT_EQ(S_OK, drawer->GetPenColor(&colour));
    EXPECT_EQ(0xFF000000u, colour);

    // A stroke of the default black pen drawn through the module's object.
    ASSERT_EQ(S_OK, drawer->CreateCanvas(80, 60));
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    ASSERT_EQ(S_OK, drawer->PenDown(0.25f, 0.5f));
    ASSERT_EQ(S_OK, drawer->MoveTo(0.5f, 0.5f));
    // In pixels the stroke goes from (20, 30) through (40, 30) to (60, 30) with the default width
    // of 10. The point (40, 10), 20 pixels above it, must keep its cleared value.
    ASSERT_EQ(S_OK, drawer->PenUp(0.75f, 0.5f));
    CCanvasPixels canvas(drawer);
    ASSERT_EQ(S_OK, canvas.Result());
    EXPECT_EQ(0xFF000000u, canvas.At(40, 30));
    EXPECT_EQ(0xFF000000u, canvas.At(25, 30));
    EXPECT_EQ(kClear, canvas.At(40, 10));
    EXPECT_TRUE(canvas.Intact());
    EXPECT_TRUE(TestSupport::ReleaseLast(drawer, "the free-hand drawer"));
}

// The filter's own IFreeHandDrawer reaches its embedded drawer: what is drawn through the filter
// reads back through it.
TEST_F(FreeHandDrawer, TheFiltersInterfaceDrawsOnItsEmbeddedCanvas)
{
    CComPtr<IUnknown> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&filter)));
    CComPtr<IFreeHandDrawer> drawer;
    // From here on the test works through the filter's interface alone, so the pixels read back
    // must come from the same canvas that the strokes went to.
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IFreeHandDrawer, reinterpret_cast<void**>(&drawer)));
    ASSERT_EQ(S_OK, drawer->CreateCanvas(64, 48));
    ASSERT_EQ(S_OK, drawer->ClearCanvas());
    const Gdiplus::ARGB yellow = 0xFFFFFF00;
    ASSERT_EQ(S_OK, drawer->SetPenColor(&yellow));
    ASSERT_EQ(S_OK, drawer->PenDown(0.25f, 0.5f));
    ASSERT_EQ(S_OK, drawer->PenUp(0.75f, 0.5f));
    CCanvasPixels canvas(drawer);
    ASSERT_EQ(S_OK, canvas.Result());
    // The stroke runs from x 16 to 48 along y 24, and this is its middle.
    EXPECT_EQ(yellow, canvas.At(32, 24));
    EXPECT_EQ(0, canvas.Alpha(32, 5));
    EXPECT_TRUE(canvas.Intact());
    // This pointer came from the filter's QueryInterface and keeps it alive, so it has to go first
    // for the next release to be the filter's last.
    drawer.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, kTheFilter));
}
