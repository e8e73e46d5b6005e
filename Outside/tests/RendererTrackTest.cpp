// The frame-callback renderer and the motion Track Filter in graphs.
#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Outside/TrackFilter/TrackFilterIds.h"
#include "Outside/tests/GraphTestUtil.h"
#include "Veilcast/IZVMotionDetect.h"

namespace {

// Runs two filters that report to plain callbacks: a renderer that hands over each frame, and a
// pass-through filter that announces when motion starts and stops. The callbacks copy what they
// get into a log passed as their context, and the tests read that log after the graph has run to
// its end. Synthetic sources with known pictures make the expected frames and events computable.
// Other tests cover calls made before streaming, and detection that is switched off.
struct Seen
{
    CCritSec lock;
    std::vector<ZVFrameRecord> records;
    std::vector<std::vector<BYTE>> frames;
};

DWORD Record(void* context, void* frameRecord)
{
    Seen* s = static_cast<Seen*>(context);
    const ZVFrameRecord* r = static_cast<const ZVFrameRecord*>(frameRecord);
    // The callback runs while the graph is streaming, so additions to the log are made under its
    // lock.
    CAutoLock lock(&s->lock);
    s->records.push_back(*r);
    // The pixels are copied before the write below, so the log holds the picture as delivered and
    // the changed byte can show up only through GetCurrentFrame.
    s->frames.emplace_back(r->bits, r->bits + r->size);
    r->bits[0] = 0x5A;   // processed in place: GetCurrentFrame must see it
    return 1;
}

struct RenderCase { PixelKind kind; BYTE vflip, hflip; };
class FrameRendererGraph : public ::testing::TestWithParam<RenderCase> {};

TEST_P(FrameRendererGraph, HandsEveryFrameToItsCallbackWithFlips)
{
    const RenderCase c = GetParam();
    const int w = 160, h = 120, n = 8;
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = PatternSource(c.kind, w, h, n);
    CComPtr<IBaseFilter> ren = MakeFilter(CLSID_ZVFrameRenderer);
    ASSERT_TRUE(ren);
    CComPtr<IFrameRendererControl> ctl = Query<IFrameRendererControl>(ren, IID_IFrameRendererControl);
    ASSERT_TRUE(ctl);
    Seen video, second;
    // Both callbacks use the same function with different contexts, so the log that fills up tells
    // which route a frame took.
    ASSERT_EQ(S_OK, ctl->SetVideoSampleCallback(Record, &video));
    ASSERT_EQ(S_OK, ctl->SetSecondSampleCallback(Record, &second));
    ASSERT_EQ(S_OK, ctl->SetMode(1));
    ASSERT_EQ(S_OK, ctl->SetVerticalFlip(c.vflip));
    ASSERT_EQ(S_OK, ctl->SetHorizontalFlip(c.hflip));
    // Starting from 9, a value no row uses, exposes a getter that returns S_OK without writing.
    BYTE got = 9;
    EXPECT_EQ(S_OK, ctl->GetVerticalFlip(&got));
    EXPECT_EQ(c.vflip, got);
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"camera"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(ren, NULL));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, ren));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000));

    // RGB24 frames must arrive at the video callback and RGB32 frames at the second one, with
    // nothing sent to the other.
    Seen& mine = c.kind == PIXEL_RGB24 ? video : second;
    Seen& other = c.kind == PIXEL_RGB24 ? second : video;
    // The loop indexes the log by frame number, so a wrong count has to stop the test here.
    ASSERT_EQ(static_cast<size_t>(n), mine.records.size());
    EXPECT_TRUE(other.records.empty());
    const int bpp = PixelBytes(c.kind), stride = DibStride(c.kind, w);
    for (int f = 0; f < n; ++f) {
        EXPECT_EQ(w, mine.records[f].width);
        EXPECT_EQ(h, mine.records[f].height);
        EXPECT_EQ(f * 333333, mine.records[f].start);
        EXPECT_EQ((f + 1) * 333333, mine.records[f].stop);
        // Undo the flips and compare with the pattern.
        std::vector<BYTE> plain(mine.frames[f].size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A flip is its own inverse, so reading from the mirrored position restores the
                // picture: with w = 160, column 0 is taken from column 159.
                int sy = c.vflip ? h - 1 - y : y, sx = c.hflip ? w - 1 - x : x;
                memcpy(&plain[static_cast<size_t>(y) * stride + x * bpp],
                       &mine.frames[f][static_cast<size_t>(sy) * stride + sx * bpp], bpp);
            }
        // Nothing is scaled or converted on this path, so the tolerance is close to zero, unlike
        // in the regulator tests.
        EXPECT_LT(PatternError(f, plain.data(), w, h, bpp, w, h), 0.01) << "frame " << f;
    }
    // The current frame is the last one after its callback, scaled to the asked size.
    DWORD out[2] = {};
    // Without a buffer and a format the call just reports the frame's size.
    ASSERT_EQ(S_OK, ctl->GetCurrentFrame(NULL, NULL, out));
    EXPECT_EQ(static_cast<DWORD>(w), out[0]);
    EXPECT_EQ(static_cast<DWORD>(h), out[1]);
    std::vector<BYTE> same(stride * h);
    // The four numbers are width, height, bytes per row and bits per pixel of the picture the
    // caller wants.
    DWORD fmt[4] = {static_cast<DWORD>(w), static_cast<DWORD>(h), static_cast<DWORD>(stride), static_cast<DWORD>(bpp * 8)};
    ASSERT_EQ(S_OK, ctl->GetCurrentFrame(same.data(), fmt, out));
    EXPECT_EQ(0x5A, same[0]);
    // The comparison starts at byte 1 because byte 0 was overwritten with 0x5A after the log had
    // taken its copy.
    EXPECT_EQ(0, memcmp(&same[1], &mine.frames[n - 1][1], same.size() - 1));
    std::vector<BYTE> half(80 * 60 * 4);
    // Half the size at 32 bits: 80 * 4 = 320 bytes per row, for a buffer of 80 * 60 * 4 bytes.
    DWORD fmtHalf[4] = {80, 60, 320, 32};
    EXPECT_EQ(S_OK, ctl->GetCurrentFrame(half.data(), fmtHalf, out));
    // A row of 10 bytes cannot hold 80 pixels of 4 bytes, so the request must be refused instead
    // of written with overlapping rows.
    DWORD bad[4] = {80, 60, 10, 32};
    EXPECT_EQ(E_INVALIDARG, ctl->GetCurrentFrame(half.data(), bad, out));
    float fps = -1;
    EXPECT_EQ(S_OK, ctl->GetFrameRate(&fps));
    // The test asks only that a rate was written, replacing the -1, and does not fix its value.
    EXPECT_GE(fps, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameRendererGraph,
                         ::testing::Values(RenderCase{PIXEL_RGB24, 0, 0}, RenderCase{PIXEL_RGB24, 1, 0},
                                           RenderCase{PIXEL_RGB24, 0, 1}, RenderCase{PIXEL_RGB32, 1, 1}));

TEST(FrameRenderer, AcceptsMjpgOnlyWithAnMjpgCallbackAndNoFrameBeforeStreaming)
{
    CComPtr<IBaseFilter> ren = MakeFilter(CLSID_ZVFrameRenderer);
    CComPtr<IFrameRendererControl> ctl = Query<IFrameRendererControl>(ren, IID_IFrameRendererControl);
    CComPtr<IPin> in;
    in.p = FirstPin(ren, PINDIR_INPUT);
    CMediaType mjpg = VideoType(PIXEL_RGB24, 320, 240);
    GUID sub = MEDIASUBTYPE_MJPG;
    mjpg.SetSubtype(&sub);
    // An MJPG type names its format twice, in the subtype and in biCompression, so both are
    // changed from the RGB24 they started with.
    reinterpret_cast<VIDEOINFOHEADER*>(mjpg.pbFormat)->bmiHeader.biCompression = MAKEFOURCC('M', 'J', 'P', 'G');
    EXPECT_NE(S_OK, in->QueryAccept(&mjpg));
    Seen s;
    ASSERT_EQ(S_OK, ctl->SetMjpgSampleCallback(Record, &s));
    // The same type was refused a moment ago, so acceptance depends on which callbacks are
    // registered. The MJPG callback has to be set before the pin is connected.
    EXPECT_EQ(S_OK, in->QueryAccept(&mjpg));
    CMediaType yuy2 = VideoType(PIXEL_YUY2, 320, 240);
    // Registering the MJPG callback must not open the pin to other formats.
    EXPECT_NE(S_OK, in->QueryAccept(&yuy2));
    DWORD out[2] = {7, 7};
    EXPECT_EQ(E_FAIL, ctl->GetCurrentFrame(NULL, NULL, out));
    // On failure the size must still be cleared, so a caller does not take the old 7 for a width.
    EXPECT_EQ(0u, out[0]);
    float fps = -1;
    EXPECT_EQ(S_OK, ctl->GetFrameRate(&fps));
    EXPECT_EQ(0.0f, fps);
    EXPECT_EQ(E_POINTER, ctl->GetFrameRate(NULL));
}

// Motion ------------------------------------------------------------------------------------------

struct MotionLog
{
    CCritSec lock;
    std::vector<BOOL> events;
    void* context = nullptr;
};

DWORD CALLBACK OnMotion(BOOL motion, DWORD, DWORD, void* context, DWORD)
{
    MotionLog* log = static_cast<MotionLog*>(context);
    CAutoLock lock(&log->lock);
    // TRUE records the start of motion and FALSE its end; the order of the entries is part of what
    // the tests check.
    log->events.push_back(motion);
    return 1;
}

// Frames 0-5 still, 6-11 a bright block moving in the watched corner, 12-19 still again.
long MotionFrame(int f, BYTE* p, int w, int h)
{
    // Rows carry no padding here, which is right for w = 320, since 960 is a multiple of 4. A
    // width that gives another remainder would need padded rows.
    const int stride = w * 3;
    memset(p, 90, static_cast<size_t>(stride) * h);
    // k is -1 for frames 0-5 (no block), runs from 0 to 5 in frames 6-11 and then stays at 5. The
    // block remains parked from frame 12 on, so the picture is still without the block vanishing.
    int k = f < 6 ? -1 : (f < 12 ? f - 6 : 5);
    if (k >= 0)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // The block covers columns 10-39 at k = 0 and 70-99 at k = 5, in rows 10-39 from
                // the top. At 320x240 it never leaves the top left quarter. Row 10 from the top is
                // buffer row 229.
                int px = 10 + k * 12 + x, py = h - 1 - (10 + y);   // top-left area, bottom-up rows
                memset(p + static_cast<size_t>(py) * stride + px * 3, 250, 3);
            }
    return stride * h;
}

struct MotionCase { float left, right, top, bottom; bool expectEvents; };
class TrackFilterGraph : public ::testing::TestWithParam<MotionCase> {};

TEST_P(TrackFilterGraph, ReportsMotionStartAndStopInTheWatchedRectangle)
{
    const MotionCase c = GetParam();
    const int w = 320, h = 240;
    CMediaType mt = VideoType(PIXEL_RGB24, w, h);
    CComPtr<IBaseFilter> src = Hold(new CTestPushSource(mt, w * h * 3, 20, 333333,
                                                        [=](int i, BYTE* p, long) { return MotionFrame(i, p, w, h); }));
    CComPtr<IBaseFilter> track = MakeFilter(CLSID_ZVTrackFilter);
    ASSERT_TRUE(track);
    CComPtr<IZVMotionDetect> md = Query<IZVMotionDetect>(track, IID_IZVMotionDetect);
    ASSERT_TRUE(md);
    MotionLog log;
    // The rectangle is given as fractions of the picture, from 0 to 1, and the log's address comes
    // back as the callback's context.
    ASSERT_EQ(S_OK, md->SetMotionDetectParameters(OnMotion, &log, 50, 0, c.left, c.right, c.top, c.bottom, NULL));
    ASSERT_EQ(S_OK, md->EnableMotionDetect(TRUE));
    CTestCaptureSink* raw = new CTestCaptureSink();
    CComPtr<IBaseFilter> sink = Hold(raw);
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"camera"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(track, L"Norvane Track Filter"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(sink, L"renderer"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, track));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, track, sink));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000));
    auto frames = raw->Samples();
    ASSERT_EQ(20u, frames.size());   // passed through untouched
    std::vector<BYTE> expect(w * h * 3);
    // The frame is drawn again for comparison; at f = 8 the moving block is in the picture, so an
    // overlay or a change to the moving area would be noticed.
    MotionFrame(8, expect.data(), w, h);
    EXPECT_EQ(expect, frames[8].data);
    if (c.expectEvents) {
        // Exactly two events are expected: the filter reports changes of state, not every moving
        // frame.
        ASSERT_EQ(2u, log.events.size());
        EXPECT_TRUE(log.events[0]);
        EXPECT_FALSE(log.events[1]);
    } else {
        EXPECT_TRUE(log.events.empty());
    }
}

// The third rectangle starts at column 160 and row 120, beyond anything the block reaches, so it
// must stay silent. The first two contain the whole path.
INSTANTIATE_TEST_SUITE_P(Rectangles, TrackFilterGraph,
                         ::testing::Values(MotionCase{0, 1, 0, 1, true}, MotionCase{0, 0.5f, 0, 0.5f, true},
                                           MotionCase{0.5f, 1, 0.5f, 1, false}));

TEST(TrackFilter, DisabledDetectionCallsNothing)
{
    CComPtr<IBaseFilter> track = MakeFilter(CLSID_ZVTrackFilter);
    CComPtr<IZVMotionDetect> md = Query<IZVMotionDetect>(track, IID_IZVMotionDetect);
    MotionLog log;
    // The whole picture is watched with the same values as in the reporting case above, so silence
    // can come only from detection being disabled.
    ASSERT_EQ(S_OK, md->SetMotionDetectParameters(OnMotion, &log, 50, 0, 0, 1, 0, 1, NULL));
    ASSERT_EQ(S_OK, md->EnableMotionDetect(FALSE));
    EXPECT_EQ(E_INVALIDARG, md->SetMotionDetectParameters(OnMotion, &log, 50, -1, 0, 1, 0, 1, NULL));
    const int w = 320, h = 240;
    CMediaType mt = VideoType(PIXEL_RGB24, w, h);
    CComPtr<IBaseFilter> src = Hold(new CTestPushSource(mt, w * h * 3, 20, 333333,
                                                        [=](int i, BYTE* p, long) { return MotionFrame(i, p, w, h); }));
    CComPtr<IBaseFilter> sink = Hold(new CTestCaptureSink());
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    graph->AddFilter(src, L"camera");
    graph->AddFilter(track, L"track");
    graph->AddFilter(sink, L"sink");
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, track));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, track, sink));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000));
    EXPECT_TRUE(log.events.empty());
}

}  // namespace
