// Snapshots of the virtual camera on the test camera: files of every supported kind read back
// with GDI+ and compared with the frame that was current, scaled and time-stamped snapshots,
// the flash on the frames that follow, concurrent requests, a camera without frames and bad
// arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/tests/camera/SnapshotTestSupport.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestPattern::PictureControls;
using TestPattern::Rgb;
using TestSupport::CompareOptions;
using TestSupport::CompareResult;
using TestSupport::CTestCameraDevice;
using TestSupport::GrabbedFrame;
using TestSupport::Picture;

namespace {

// Takes snapshots from a running camera and judges them by the pixels that come back. A saved file
// or filled buffer becomes a Picture; where the pattern moves, the frame number read out of it
// picks the picture to compare with, so no test has to guess which frame was current. The flash is
// judged on the grabbed frames that follow a request instead. Every test creates and starts the
// camera before asking for pictures, and stops the graph before Close, whose result is checked
// last.
const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";

// The JPEG encoder chooses its own quality (Wine's ignores the one asked for): the colour
// of the diagonal wave is shared by neighbours.
CompareOptions JpegTolerance()
{
    // The other limits stay those of MJPG; only the tolerance is replaced.
    CompareOptions o = TestSupport::ToleranceFor(PixelFormat::MJPG);
    o.tolerance = 40;
    return o;
}

// GIF keeps 256 colours of the picture: a few levels off on the gradients.
CompareOptions GifTolerance()
{
    CompareOptions o;
    o.tolerance = 40;
    o.edgeTolerance = -1;
    o.maxMeanError = 10;
    return o;
}

// The pattern of a static body (every frame the same below the bar) sampled at another size.
Picture ScaledStaticPattern(int fromWidth, int fromHeight, int width, int height)
{
    PictureControls c;
    c.staticBody = true;
    // Frame 0 can stand for any frame, because a static body differs between frames only in the
    // bar. Only the rows below the bar may be compared.
    Picture full = TestSupport::ExpectedPicture(0, fromWidth, fromHeight, c);
    Picture out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    // Takes one source pixel for each output pixel, rounding down: from 320 to 100 columns, x = 99
    // reads column 99 * 320 / 100 = 316. As x stays below width, the index stays below fromWidth.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.At(x, y) = full.At(x * fromWidth / width, y * fromHeight / height);
    return out;
}

// Pixels of rows [y0, y1) whose channels differ by more than tolerance.
int RowDifferences(const Picture& a, const Picture& b, int y0, int y1, int x0, int x1, int tolerance)
{
    // A pixel counts once however many of its channels differ, and tolerance 0 counts any
    // difference at all. The columns are half open like the rows, and both pictures must cover the
    // whole range.
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb& p = a.At(x, y);
            const Rgb& q = b.At(x, y);
            if (abs(p.r - q.r) > tolerance || abs(p.g - q.g) > tolerance || abs(p.b - q.b) > tolerance)
                ++count;
        }
    return count;
}

// Exact on purpose: a single level in one channel already makes a pixel lit for CountLit.
bool IsBlack(const Rgb& p)
{
    return p.r == 0 && p.g == 0 && p.b == 0;
}

// Pixels that are not black outside the window [x0, x1) x [y0, y1), and inside it.
void CountLit(const Picture& p, int x0, int x1, int y0, int y1, int* outside, int* inside)
{
    *outside = *inside = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Half open at both ends: with x0 = 80 and x1 = 240, column 80 is inside and column
            // 240 outside.
            bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (!IsBlack(p.At(x, y)))
                ++(in ? *inside : *outside);
        }
}

// Waits up to ten seconds for count frames and returns whatever decodes, so the list may be longer
// or shorter than count and callers check their indices. A timeout is recorded without ending the
// test. Callers clear the graph's frames first, so that the list starts near their request.
std::vector<Picture> FramesAfter(CRunningCamera& cam, size_t count)
{
    EXPECT_TRUE(cam.graph.WaitForFrames(count, 10000));
    std::vector<Picture> pictures;
    for (const GrabbedFrame& f : cam.graph.Frames()) {
        Picture p;
        if (cam.graph.Decode(f, &p))
            pictures.push_back(p);
    }
    return pictures;
}

}  // namespace

TEST(CameraSnapshots, EachFileKindHoldsTheCurrentFrame)
{
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    CShotFolder folder;
    const struct
    {
        // The extension decides the file kind. The upper-case one shows that case doesn't matter,
        // and the kinds that lose colour get a wider tolerance.
        const wchar_t* name;
        CompareOptions tolerance;
    } kinds[] = {
        { L"shot.bmp", TestSupport::ToleranceFor(PixelFormat::RGB24) },
        { L"shot.PNG", TestSupport::ToleranceFor(PixelFormat::RGB24) },
        { L"shot.tiff", TestSupport::ToleranceFor(PixelFormat::RGB24) },
        { L"shot.jpg", JpegTolerance() },
        { L"shot.gif", GifTolerance() },
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(testing::Message() << "file " << std::string(kind.name, kind.name + wcslen(kind.name)));
        std::wstring path = folder.File(kind.name);
        // Read before the request and again after it, these two numbers bracket the frame that the
        // file may hold.
        long before = cam.LastFrameNumber();
        ASSERT_EQ(S_OK, cam.effects->SaveSnapshot(path.c_str()));
        long after = cam.LastFrameNumber();
        Picture saved;
        ASSERT_TRUE(TestSupport::LoadPicture(path.c_str(), &saved));
        ASSERT_EQ(cam.width, saved.width);
        ASSERT_EQ(cam.height, saved.height);
        DWORD number = 0;
        // The match shows only that the file holds some frame of the pattern; number tells which
        // one, for the freshness checks below.
        CompareResult r = TestSupport::CheckPatternFrame(saved, PictureControls(), kind.tolerance, &number);
        EXPECT_TRUE(r.match) << r.Describe();
        // The frame that followed the request: newer than the last one seen before it, and
        // delivered by the time the call returned.
        ASSERT_TRUE(r.frameRead);
        EXPECT_GT(static_cast<long>(number), before);
        // The one extra allows for a frame that was saved but had not reached the grabber when the
        // call returned. With before and after both 10, frame 11 passes and frame 12 fails.
        EXPECT_LE(static_cast<long>(number), after + 1);
    }
    // A name whose extension has no encoder writes nothing.
    std::wstring jpeg = folder.File(L"shot.jpeg");
    // The .jpg extension is accepted above, so this shows that the longer spelling is not treated
    // as the same kind.
    EXPECT_EQ(E_FAIL, cam.effects->SaveSnapshot(jpeg.c_str()));
    EXPECT_FALSE(FileExists(jpeg));
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

TEST(CameraSnapshots, ScaledSnapshotsHaveTheRequestedSize)
{
    // A device of the test's own, so that the static body set below applies to this camera alone.
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    // With the body held still, a scaled picture can be compared without first reading its frame
    // number, which may not survive scaling.
    ASSERT_HRESULT_SUCCEEDED(camera.StaticBody(true));
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(camera.FriendlyName()));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    CShotFolder folder;
    // The sizes derive from the camera's, so the list is built once it runs. The last one changes
    // the proportions, which would show width and height being mixed up.
    const struct
    {
        int width, height;
        UINT bits;   // the frame's own size keeps 24 bits, any other is saved with 32
    } sizes[] = {
        { cam.width, cam.height, 24 },
        { cam.width / 2, cam.height / 2, 32 },
        { cam.width * 2, cam.height * 2, 32 },
        { 100, 300, 32 },
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        std::wstring path = folder.File(L"scaled" + std::to_wstring(s.width) + L".bmp");
        ASSERT_EQ(S_OK, cam.effects->SaveScaledSnapshot(path.c_str(), s.width, s.height));
        EXPECT_EQ(s.bits, FileBitsPerPixel(path));
        Picture saved;
        ASSERT_TRUE(TestSupport::LoadPicture(path.c_str(), &saved));
        ASSERT_EQ(s.width, saved.width);
        ASSERT_EQ(s.height, saved.height);
        // The body below the bar, sampled from the camera's size; the bar counts frames.
        Picture expected = ScaledStaticPattern(cam.width, cam.height, s.width, s.height);
        // The bar's height in the scaled picture, rounded up, plus two rows for blending at its
        // lower edge. With a bar of 16 rows in 240 and a picture 100 high, (1600 + 239) / 240 = 7,
        // and 2 more give 9.
        int barRows = (TestPattern::BarHeight(cam.height) * s.height + cam.height - 1) / cam.height + 2;
        // The expected picture takes single pixels where a scaler may blend neighbours, so
        // gradients and edges need more room than in an unscaled comparison.
        CompareOptions o;
        o.tolerance = 24;
        o.edgeTolerance = -1;
        o.edgeRadius = 2;
        o.maxMeanError = 6;
        o.compareBar = false;
        // The rows of the bar are overwritten with the expected ones in a copy, so the frame count
        // they show can't cause a mismatch.
        Picture body = saved;
        Picture expectedBody = expected;
        for (int y = 0; y < barRows; ++y)
            for (int x = 0; x < s.width; ++x)
                body.At(x, y) = expectedBody.At(x, y);
        CompareResult r = TestSupport::ComparePictures(expectedBody, body, o);
        EXPECT_TRUE(r.match) << r.Describe();
    }
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

TEST(CameraSnapshots, TimeStampedSnapshotCarriesTheStampWhereAsked)
{
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    CShotFolder folder;
    TimeStampFormat format;
    TimeStampFont font;
    // Both records are read from the camera first, so the fields not changed below keep usable
    // values.
    cam.stamp->GetFormat(&format);
    cam.stamp->GetFont(&font);
    wcscpy(format.timeFormat, L"HH':'mm':'ss");
    font.colour = 0xFFFF00FF;   // opaque magenta
    // Positions are fractions of the picture: at 320 x 240 this is the point (160, 132), just
    // inside the lower right quarter. The upper half and the left half must therefore stay
    // untouched.
    const float lowerRight[2] = { 0.5f, 0.55f };

    std::wstring path = folder.File(L"stamped.png");
    ASSERT_EQ(S_OK, cam.effects->SaveTimeStampSnapshot(path.c_str(), cam.width, cam.height, &format, &font,
                                                       lowerRight));
    Picture saved;
    ASSERT_TRUE(TestSupport::LoadPicture(path.c_str(), &saved));
    DWORD number = 0;
    // The bar lies at the top, clear of the stamp, so the frame number can still be read and picks
    // the exact picture to compare with.
    ASSERT_TRUE(TestSupport::ReadPatternFrame(saved, &number));
    Picture expected = TestSupport::ExpectedPicture(number, cam.width, cam.height);
    const int w = cam.width, h = cam.height;
    // PNG is lossless and the size is the camera's own, so the tolerance can be 0.
    EXPECT_EQ(0, RowDifferences(saved, expected, 0, h / 2, 0, w, 0)) << "above the stamp the frame is untouched";
    // Two columns are left out beside the stamp's left edge, where smoothed glyphs may spill over.
    EXPECT_EQ(0, RowDifferences(saved, expected, h / 2, h, 0, w / 2 - 2, 0)) << "left of the stamp too";
    int magenta = 0;
    for (int y = h / 2; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            const Rgb& p = saved.At(x, y);
            // Adds 1 for a match. The limits are loose because smoothed edges mix the magenta with
            // the picture behind it.
            magenta += p.r > 200 && p.g < 60 && p.b > 200;
        }
    EXPECT_GT(magenta, 30) << "the stamp's text in the lower right quarter";

    // A scaled stamped picture has the stamp at the same place of its own size.
    std::wstring small = folder.File(L"stamped-small.bmp");
    ASSERT_EQ(S_OK, cam.effects->SaveTimeStampSnapshot(small.c_str(), w / 2, h / 2, &format, &font, lowerRight));
    EXPECT_EQ(32u, FileBitsPerPixel(small));

    // While the live stamp is on, the frame already carries it: no second stamp is drawn.
    const float upperLeft[2] = { 0.02f, 0.3f };
    // Well away from the live stamp at upperLeft, so a second stamp would show up in a region that
    // should otherwise match exactly.
    const float lowerDown[2] = { 0.5f, 0.75f };
    TimeStampFont smallFont = font;
    smallFont.size = 12.0f;
    cam.stamp->SetFormat(&format);
    ASSERT_HRESULT_SUCCEEDED(cam.stamp->SetFont(&smallFont));
    ASSERT_HRESULT_SUCCEEDED(cam.stamp->SetPosition(upperLeft));
    cam.stamp->Enable(TRUE);
    // The frames already grabbed lack the live stamp; waiting for three new ones lets it take
    // effect before the request.
    cam.graph.ClearFrames();
    ASSERT_TRUE(cam.graph.WaitForFrames(3, 5000));
    std::wstring live = folder.File(L"live.png");
    ASSERT_EQ(S_OK, cam.effects->SaveTimeStampSnapshot(live.c_str(), w, h, &format, &smallFont, lowerDown));
    cam.stamp->Enable(FALSE);
    Picture withLive;
    ASSERT_TRUE(TestSupport::LoadPicture(live.c_str(), &withLive));
    ASSERT_TRUE(TestSupport::ReadPatternFrame(withLive, &number));
    expected = TestSupport::ExpectedPicture(number, w, h);
    EXPECT_EQ(0, RowDifferences(withLive, expected, h * 3 / 4, h, w / 2, w, 0)) << "nothing at the requested place";
    // The live stamp starts at 0.3 of the height, so at 240 rows the search covers rows 72 to 179
    // of the left half.
    EXPECT_GT(RowDifferences(withLive, expected, h * 3 / 10, h * 3 / 4, 0, w / 2, 0), 30) << "the live stamp";
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

TEST(CameraSnapshots, FlashShowsOnTheFramesAfterThePicture)
{
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    CShotFolder folder;
    const int w = cam.width, h = cam.height;
    // Enough room that the first frames of a flash are still held when the twelve awaited ones
    // have arrived.
    cam.graph.SetKeepLimit(40);

    // Brighten: one white frame, then one raised by 50.
    cam.graph.ClearFrames();
    // The last argument picks the kind of flash; 1, 2 and 3 are tried in turn.
    ASSERT_EQ(S_OK, cam.effects->SaveSnapshotEx(folder.File(L"b.bmp").c_str(), 1));
    std::vector<Picture> frames = FramesAfter(cam, 12);
    bool brighten = false;
    // The flash doesn't start at a fixed index, so the list is searched for it. The bound keeps
    // frames[i + 1] within the list.
    for (size_t i = 0; i + 1 < frames.size() && !brighten; ++i) {
        const Picture& white = frames[i];
        bool allWhite = true;
        for (const Rgb& p : white.pixels)
            allWhite = allWhite && p.r == 255 && p.g == 255 && p.b == 255;
        if (!allWhite)
            continue;
        bool raised = true;
        bool nextWhite = true;
        const Picture& next = frames[i + 1];
        // Adding 50 takes a channel of 0 to 50 and stops one of 230 at 255, so no channel may be
        // below 50. The second test keeps another all-white frame from passing as the brightened
        // one.
        for (const Rgb& p : next.pixels) {
            raised = raised && p.r >= 50 && p.g >= 50 && p.b >= 50;
            nextWhite = nextWhite && p.r == 255 && p.g == 255 && p.b == 255;
        }
        brighten = raised && !nextWhite;
        // The third frame is plain again.
        DWORD number = 0;
        // The third frame is checked only if it was grabbed; its number can be read only when
        // nothing covers or distorts the bar.
        if (brighten && i + 2 < frames.size()) {
            EXPECT_TRUE(TestSupport::ReadPatternFrame(frames[i + 2], &number));
        }
    }
    EXPECT_TRUE(brighten) << "a white frame followed by a brightened one";

    // Shutter: the middle half, then twice the middle eighth.
    cam.graph.ClearFrames();
    ASSERT_EQ(S_OK, cam.effects->SaveSnapshotEx(folder.File(L"s.bmp").c_str(), 2));
    frames = FramesAfter(cam, 12);
    int sequence = 0;
    for (size_t i = 0; i + 2 < frames.size() && sequence == 0; ++i) {
        int outside = 0, inside = 0;
        // The flash counts rows from the bottom, so the limits are turned round: at 320 x 240 this
        // is columns 80 to 239 and rows 60 to 179.
        CountLit(frames[i], w / 4, 3 * w / 4, h - 3 * h / 4, h - h / 4, &outside, &inside);
        // The pattern may have black pixels of its own, so half the window's area is enough: at
        // 320 x 240, 160 * 120 / 2 = 9600 lit pixels. Outside the window not one may be lit.
        if (outside != 0 || inside < (w / 2) * (h / 2) / 2) {
            continue;
        }
        // Counts 1 for the wide window and 1 for each of the next two frames that fits the narrow
        // one, so a full run gives 3. Being nonzero, it also ends the search.
        sequence = 1;
        for (size_t k = 1; k <= 2; ++k) {
            // The flash counts rows from the bottom of the frame.
            CountLit(frames[i + k], 7 * w / 16, 9 * w / 16, h - 9 * h / 16, h - 7 * h / 16, &outside, &inside);
            if (outside == 0 && inside > 0)
                ++sequence;
            else
                ADD_FAILURE() << "narrow window frame " << k << ": lit outside " << outside << ", inside " << inside;
        }
    }
    EXPECT_EQ(3, sequence) << "a wide window, then two narrow ones";

    // Circle: radius h/6, then h/16.
    cam.graph.ClearFrames();
    ASSERT_EQ(S_OK, cam.effects->SaveSnapshotEx(folder.File(L"c.bmp").c_str(), 3));
    frames = FramesAfter(cam, 12);
    bool circle = false;
    // The centre row is counted from the bottom as well: at a height of 240 it is row 119 from the
    // top.
    const int cx = w / 2, cy = h - 1 - h / 2;
    for (size_t i = 0; i + 2 < frames.size() && !circle; ++i) {
        const Picture& a = frames[i];
        // Probes the circle 4 pixels either side of its edge, to allow for rounding. At 320 x 240
        // the radius is 40, so column 196 must be lit and column 204 black, and so must the
        // corner.
        if (!IsBlack(a.At(0, 0)) || IsBlack(a.At(cx, cy)) || !IsBlack(a.At(cx + h / 6 + 4, cy))
            || IsBlack(a.At(cx + h / 6 - 4, cy)))
            continue;
        const Picture& b = frames[i + 1];
        // At a height of 240 the narrow radius is 15: column 178 is now black, and so is column
        // 196, which was lit in the frame before.
        circle = !IsBlack(b.At(cx, cy)) && IsBlack(b.At(cx + h / 16 + 3, cy)) && IsBlack(b.At(cx + h / 6 - 4, cy));
    }
    EXPECT_TRUE(circle) << "a wide circle, then a narrow one";

    // A refused request starts no flash.
    const ImageDesc bad = { 4, 4, 16, 2 };
    BYTE pixels[64];
    cam.graph.ClearFrames();
    EXPECT_EQ(E_NOTIMPL, cam.effects->GetSnapshotEx(pixels, &bad, 1));
    frames = FramesAfter(cam, 5);
    // A white, brightened or masked frame would hide the bar, so a readable number in every frame
    // shows that no flash was started.
    for (const Picture& p : frames) {
        DWORD number = 0;
        EXPECT_TRUE(TestSupport::ReadPatternFrame(p, &number));
    }
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

namespace {

// The input and the result of one request. Each thread writes only to its own record, so no lock
// is needed; effects is borrowed, and the camera must outlive the threads.
struct ConcurrentShot
{
    IWebCamEffectSetting* effects;
    std::wstring path;
    HRESULT hr;
};

// The parameter points into the caller's vector, which has to stay in place until the thread ends.
// The outcome goes into hr, and the exit code carries nothing.
DWORD WINAPI TakeShot(void* parameter)
{
    auto* shot = static_cast<ConcurrentShot*>(parameter);
    shot->hr = shot->effects->SaveSnapshot(shot->path.c_str());
    return 0;
}

// Requests a snapshot into each path at once, one thread a request; each file must hold the
// pattern (JPEG files within the JPEG tolerance).
void ExpectConcurrentShotsHoldThePattern(CRunningCamera& cam, const std::vector<std::wstring>& paths)
{
    // Filled completely before the first thread starts: a later push_back could move the records
    // while threads hold pointers to them. E_PENDING marks a request that has not reported back.
    std::vector<ConcurrentShot> shots;
    for (const std::wstring& path : paths)
        shots.push_back({ cam.effects, path, E_PENDING });
    std::vector<HANDLE> threads;
    for (ConcurrentShot& shot : shots)
        threads.push_back(CreateThread(NULL, 0, TakeShot, &shot, 0, NULL));
    // One wait takes at most MAXIMUM_WAIT_OBJECTS handles, which is 64, so longer lists are waited
    // for in groups: 100 threads would make 64 and then 36. Each group has 30 seconds to finish
    // completely.
    for (size_t first = 0; first < threads.size(); first += MAXIMUM_WAIT_OBJECTS) {
        DWORD n = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, threads.size() - first));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(n, threads.data() + first, TRUE, 30000));
    }
    for (HANDLE t : threads)
        CloseHandle(t);
    for (const ConcurrentShot& shot : shots) {
        SCOPED_TRACE(std::string(shot.path.begin(), shot.path.end()));
        EXPECT_EQ(S_OK, shot.hr);
        Picture saved;
        ASSERT_TRUE(TestSupport::LoadPicture(shot.path.c_str(), &saved));
        // The length is tested first, so the subtraction can't wrap round for a short path.
        const bool jpeg = shot.path.size() > 4 && shot.path.compare(shot.path.size() - 4, 4, L".jpg") == 0;
        CompareResult r = TestSupport::CheckPatternFrame(
            saved, PictureControls(), jpeg ? JpegTolerance() : TestSupport::ToleranceFor(PixelFormat::RGB24));
        EXPECT_TRUE(r.match) << r.Describe();
    }
}

}  // namespace

// Requests made at once each get their own file; a queue longer than a second of frames waits
// its turn while the ones ahead are served, and none fails for the queue's length.
TEST(CameraSnapshots, ConcurrentRequestsEachGetTheirOwnFile)
{
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    CShotFolder folder;
    const struct {
        const wchar_t* name;
        int count;
    } cases[] = {
        { L"shot", 6 },     // PNG and JPEG files by turns
        { L"queued", 45 },  // BMP files: 1.5 s of frames at 30 per second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::wstring> paths;
        for (int i = 0; i < c.count; ++i) {
            // Even numbers of the short batch give PNG and odd ones JPEG, as in shot0.png and
            // shot1.jpg, so different encoders run side by side.
            const wchar_t* extension = c.count > 6 ? L".bmp" : (i % 2 ? L".jpg" : L".png");
            paths.push_back(folder.File(c.name + std::to_wstring(i) + extension));
        }
        // Returns only once its threads have been waited for, so the second batch doesn't compete
        // with the first.
        ExpectConcurrentShotsHoldThePattern(cam, paths);
    }
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

TEST(CameraSnapshots, WithoutFramesARequestFailsAfterASecond)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(camera.FriendlyName()));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    // Stops only this test's own device; the graph keeps running, so the request is accepted but
    // finds no frame to serve it.
    ASSERT_HRESULT_SUCCEEDED(camera.StopDelivering(true));
    // Lets frames already on their way pass, as one of them could still serve the request.
    Sleep(300);
    CShotFolder folder;
    DWORD start = GetTickCount();
    EXPECT_EQ(E_FAIL, cam.effects->SaveSnapshot(folder.File(L"none.bmp").c_str()));
    // Unsigned subtraction stays right even if the tick count wraps round between the two
    // readings.
    DWORD elapsed = GetTickCount() - start;
    // The lower bound is a little under a second because the tick count advances in coarse steps;
    // the upper one leaves room for a busy machine.
    EXPECT_GE(elapsed, 900u);
    EXPECT_LT(elapsed, 3000u);
    EXPECT_FALSE(FileExists(folder.File(L"none.bmp")));
    // Frames again: the next request is served by a new frame, not by the one given up.
    ASSERT_HRESULT_SUCCEEDED(camera.StopDelivering(false));
    // Drops the frames from before the pause, so the wait proves that delivery has started again.
    cam.graph.ClearFrames();
    ASSERT_TRUE(cam.graph.WaitForFrames(2, 5000));
    EXPECT_EQ(S_OK, cam.effects->SaveSnapshot(folder.File(L"again.bmp").c_str()));
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

TEST(CameraSnapshots, GetSnapshotFillsTheCallersBufferAndBadRequestsAreRefused)
{
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(kRgbCamera));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    // At a width of 320 this gives 1344 bytes a row, of which 1280 are pixels. Code that ignored
    // the stride would shift every row after the first.
    const int w = cam.width, h = cam.height;
    // A top-down RGB32 picture of the frame, with a wider stride than needed.
    const int stride = w * 4 + 64;
    // The 16 extra bytes lie past the last row and keep the fill value unless something writes too
    // far.
    std::vector<BYTE> buffer(static_cast<size_t>(stride) * h + 16, 0xCD);
    const ImageDesc desc = { w, h, stride, 1 };
    ASSERT_EQ(S_OK, cam.effects->GetSnapshot(buffer.data(), &desc));
    Picture got;
    got.width = w;
    got.height = h;
    got.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The bytes of a pixel are stored blue, green, red and one unused, hence the reversed
            // order below.
            const BYTE* p = &buffer[static_cast<size_t>(y) * stride + x * 4];
            got.At(x, y) = { p[2], p[1], p[0] };
        }
    CompareResult r = TestSupport::CheckPatternFrame(got, PictureControls(), TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();
    EXPECT_EQ(0xCD, buffer[static_cast<size_t>(stride) * h]) << "nothing written past the last row";

    CShotFolder folder;
    std::wstring path = folder.File(L"bad.png");
    TimeStampFormat format;
    TimeStampFont font;
    cam.stamp->GetFormat(&format);
    cam.stamp->GetFont(&font);
    const float pos[2] = { 0.1f, 0.1f };
    // Far smaller than the descriptions below claim, so those requests have to be refused before
    // anything is written.
    BYTE small[64];
    const ImageDesc huge = { 100000, 100000, 400000, 1 };
    const ImageDesc negative = { -4, 4, 16, 1 };
    // 0x40000 * 0x10000 is 0x400000000, whose low 32 bits are 0, so a size worked out in 32 bits
    // would look harmlessly small.
    const ImageDesc overflow = { 0x10000, 0x10000, 0x40000, 1 };
    // The calls are made in order while the table is being filled, and their results are compared
    // afterwards, so one wrong answer doesn't keep the others from being tried.
    const struct
    {
        const char* what;
        HRESULT result;
        HRESULT expected;
    } cases[] = {
        { "scaled, negative width", cam.effects->SaveScaledSnapshot(path.c_str(), -5, 100), E_INVALIDARG },
        { "scaled, negative height", cam.effects->SaveScaledSnapshot(path.c_str(), 100, -1), E_INVALIDARG },
        { "scaled, huge", cam.effects->SaveScaledSnapshot(path.c_str(), 100000, 100000), E_INVALIDARG },
        { "scaled, overflowing", cam.effects->SaveScaledSnapshot(path.c_str(), 0x7FFFFFFF, 2), E_INVALIDARG },
        { "scaled, NULL path", cam.effects->SaveScaledSnapshot(NULL, 10, 10), E_INVALIDARG },
        { "buffer, huge", cam.effects->GetSnapshot(small, &huge), E_INVALIDARG },
        { "buffer, negative", cam.effects->GetSnapshot(small, &negative), E_INVALIDARG },
        { "buffer, overflowing", cam.effects->GetSnapshot(small, &overflow), E_INVALIDARG },
        { "buffer, NULL desc", cam.effects->GetSnapshot(small, NULL), E_POINTER },
        { "stamped, huge", cam.effects->SaveTimeStampSnapshot(path.c_str(), 1 << 20, 1 << 20, &format, &font, pos),
          E_INVALIDARG },
        { "stamped, negative", cam.effects->SaveTimeStampSnapshot(path.c_str(), 10, -10, &format, &font, pos),
          E_INVALIDARG },
        { "stamped, NULL font", cam.effects->SaveTimeStampSnapshot(path.c_str(), 10, 10, &format, NULL, pos),
          E_POINTER },
        { "plain, path beyond MAX_PATH",
          cam.effects->SaveSnapshot((folder.File(std::wstring(300, L'a')) + L".png").c_str()), E_FAIL },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.what;
    // The refused file requests with a usable name share this path, so a single look covers them
    // all.
    EXPECT_FALSE(FileExists(path));

    // Format and font records without terminators are read within their arrays.
    TimeStampFormat unterminated;
    // Clears the other fields; the loops then fill each array to its last element, leaving no
    // terminator inside.
    memset(&unterminated, 0, sizeof(unterminated));
    for (WCHAR& c : unterminated.dateFormat)
        c = L'y';
    for (WCHAR& c : unterminated.timeFormat)
        c = L'H';
    for (WCHAR& c : unterminated.separator)
        c = L'-';
    unterminated.dateFirst = 1;
    unterminated.locale = 0x0409;
    // A copy of the valid font in which only the face name is filled up, so the other fields give
    // no reason for a refusal.
    TimeStampFont noFace = font;
    for (WCHAR& c : noFace.faceName)
        c = L'Z';
    std::wstring odd = folder.File(L"odd.png");
    HRESULT hr = cam.effects->SaveTimeStampSnapshot(odd.c_str(), w, h, &unterminated, &noFace, pos);
    // Either a picture or a refusal with nothing written; never a read past the records.
    if (hr == S_OK) {
        Picture saved;
        EXPECT_TRUE(TestSupport::LoadPicture(odd.c_str(), &saved));
    } else {
        // Rejects success codes other than S_OK, which would claim a picture without promising
        // one.
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_FALSE(FileExists(odd));
    }
    cam.graph.Stop();
    EXPECT_TRUE(cam.Close());
}

TEST(CameraSnapshots, FreeHandDrawingAndLiveStampAreInTheSnapshot)
{
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(kRgbCamera));
    CComPtr<IFreeHandDrawer> drawer;
    // A further reference to the filter, which has to be given back before Close.
    ASSERT_HRESULT_SUCCEEDED(cam.filter->QueryInterface(IID_IFreeHandDrawer, reinterpret_cast<void**>(&drawer)));
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    const int w = cam.width, h = cam.height;
    // A magenta line across the lower half.
    ASSERT_HRESULT_SUCCEEDED(drawer->CreateCanvas(w, h));
    Gdiplus::ARGB magenta = 0xFFFF00FF;
    ASSERT_HRESULT_SUCCEEDED(drawer->SetPenColor(&magenta));
    ASSERT_HRESULT_SUCCEEDED(drawer->SetPenWidth(8.0f));
    // Pen positions are fractions as well: at 320 x 240 the line runs from column 32 to column 288
    // at row 168.
    ASSERT_HRESULT_SUCCEEDED(drawer->PenDown(0.1f, 0.7f));
    ASSERT_HRESULT_SUCCEEDED(drawer->MoveTo(0.9f, 0.7f));
    ASSERT_HRESULT_SUCCEEDED(drawer->PenUp(0.9f, 0.7f));
    cam.effects->EnableFreeHandDraw(1);
    // And the live stamp in cyan at the upper left, short enough for the smallest picture.
    TimeStampFormat format;
    cam.stamp->GetFormat(&format);
    // An empty date format leaves only the time, which keeps the stamp short.
    format.dateFormat[0] = L'\0';
    wcscpy(format.timeFormat, L"HH':'mm");
    cam.stamp->SetFormat(&format);
    TimeStampFont font;
    cam.stamp->GetFont(&font);
    font.colour = 0xFF00FFFF;
    font.size = 12.0f;
    ASSERT_HRESULT_SUCCEEDED(cam.stamp->SetFont(&font));
    const float pos[2] = { 0.02f, 0.3f };
    ASSERT_HRESULT_SUCCEEDED(cam.stamp->SetPosition(pos));
    cam.stamp->Enable(TRUE);
    // Earlier frames may lack the drawing or the stamp; four new ones let both take effect before
    // the snapshot.
    cam.graph.ClearFrames();
    ASSERT_TRUE(cam.graph.WaitForFrames(4, 5000));

    CShotFolder folder;
    std::wstring path = folder.File(L"drawn.png");
    ASSERT_EQ(S_OK, cam.effects->SaveSnapshot(path.c_str()));
    cam.effects->EnableFreeHandDraw(0);
    cam.stamp->Enable(FALSE);
    Picture saved;
    ASSERT_TRUE(TestSupport::LoadPicture(path.c_str(), &saved));
    int line = 0;
    // Probes the middle three fifths of the line's row, clear of its ends. At a width of 320 that
    // is 192 columns, of which more than 188 must be magenta.
    for (int x = w / 5; x < w * 4 / 5; ++x) {
        const Rgb& p = saved.At(x, h * 7 / 10);
        line += p.r > 220 && p.g < 40 && p.b > 220;
    }
    EXPECT_GT(line, w * 3 / 5 - 4) << "the drawn line crosses the picture";
    int cyan = 0;
    // The stamp starts at 0.3 of the height, so at 240 rows this searches rows 72 to 123 of the
    // left half, above the drawn line.
    for (int y = h * 3 / 10; y < h / 2 + 4; ++y)
        for (int x = 0; x < w / 2; ++x) {
            const Rgb& p = saved.At(x, y);
            cyan += p.r < 80 && p.g > 180 && p.b > 180;
        }
    EXPECT_GT(cyan, 10) << "the live stamp's text";
    // Above both, the camera's picture of that frame.
    DWORD number = 0;
    ASSERT_TRUE(TestSupport::ReadPatternFrame(saved, &number));
    Picture expected = TestSupport::ExpectedPicture(number, w, h);
    // The top quarter ends above the stamp, at row 60 against 72 for a height of 240, and PNG
    // loses nothing, so not one pixel may differ.
    EXPECT_EQ(0, RowDifferences(saved, expected, 0, h / 4, 0, w, 0));
    cam.graph.Stop();
    // Must come before Close, or this reference would still hold the filter.
    drawer.Release();
    EXPECT_TRUE(cam.Close());
}
