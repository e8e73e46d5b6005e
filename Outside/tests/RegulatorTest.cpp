// The video regulator in a graph (YUY2 and RGB in, scaled RGB out) and as a block scaler.
#include "Outside/tests/GraphTestUtil.h"
#include "Tapewell/OutsideInterfaces/VideoRegulator.h"
#include "Veilcast/ZVFrameRegulator.h"

namespace {

// Tests one COM class through its two interfaces. In a graph, a size is set, the types are
// negotiated with a choosy sink, and five delivered frames are compared with the source pattern.
// As a plain block scaler, the same class is set up by Configure, adjusted by its setters and then
// run by Process on memory the test owns. The remaining test checks the sizes and input types it
// must refuse.
struct RegulatorCase
{
    PixelKind in;
    int inW, inH;
    int outW, outH;   // 0: the input size
    PixelKind out;
    double tolerance;
};

class RegulatorGraph : public ::testing::TestWithParam<RegulatorCase> {};

TEST_P(RegulatorGraph, DeliversConvertedScaledPattern)
{
    const RegulatorCase c = GetParam();
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = PatternSource(c.in, c.inW, c.inH, 5);
    CComPtr<IBaseFilter> reg = MakeFilter(CLSID_NorvaneVideoRegulator);
    ASSERT_TRUE(reg);
    // The sink accepts a single pixel kind, which forces the regulator to offer that output. The
    // lambda holds c by reference; c is declared before the sink and so outlives it.
    CTestCaptureSink* rawSink = new CTestCaptureSink([&](const CMediaType& mt) { return VideoPixelKind(&mt) == c.out; });
    CComPtr<IBaseFilter> sink = Hold(rawSink);
    CComPtr<IZVVideoRegulator> ctl = Query<IZVVideoRegulator>(reg, IID_IZVVideoRegulator);
    ASSERT_TRUE(ctl);
    // The size is set before the pins are joined, because width and height are part of the type
    // agreed on connection.
    ASSERT_HRESULT_SUCCEEDED(ctl->SetOutputSize(c.outW, c.outH));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"source"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(reg, L"Norvane Video Regulator"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(sink, L"sink"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, reg));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, reg, sink));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000))
        << rawSink->Samples().size() << " samples, end of stream " << rawSink->EndOfStreamSeen();

    // Zero stands for the input size, so the first row expects 320x240.
    const int w = c.outW ? c.outW : c.inW, h = c.outH ? c.outH : c.inH;
    CMediaType mt = rawSink->ConnectedType();
    const BITMAPINFOHEADER* bih = VideoHeader(&mt);
    ASSERT_TRUE(bih);
    EXPECT_EQ(w, bih->biWidth);
    // A positive biHeight marks an RGB picture as bottom-up, so this checks the row order as well
    // as the height.
    EXPECT_EQ(h, bih->biHeight);
    auto samples = rawSink->Samples();
    ASSERT_EQ(5u, samples.size());
    for (int f = 0; f < 5; ++f) {
        ASSERT_EQ(PictureBytes(c.out, w, h), samples[f].data.size());
        // Times count in units of 100 ns, so 333333 is one frame at 30 per second. Conversion must
        // leave the source's times as they were.
        EXPECT_EQ(f * 333333, samples[f].start);
        EXPECT_LT(PatternError(f, samples[f].data.data(), w, h, PixelBytes(c.out), c.inW, c.inH), c.tolerance)
            << "frame " << f;
    }
}

// No row asks for an exact match, because YUY2 shares colour between pixel pairs and scaling mixes
// or drops pixels. The row that does both conversion and shrinking gets the widest tolerance.
INSTANTIATE_TEST_SUITE_P(Kinds, RegulatorGraph,
                         ::testing::Values(RegulatorCase{PIXEL_YUY2, 320, 240, 0, 0, PIXEL_RGB24, 4.0},
                                           RegulatorCase{PIXEL_YUY2, 320, 240, 160, 120, PIXEL_RGB24, 6.0},
                                           RegulatorCase{PIXEL_RGB24, 320, 240, 640, 480, PIXEL_RGB32, 4.0},
                                           RegulatorCase{PIXEL_RGB32, 176, 144, 352, 288, PIXEL_RGB24, 4.0}));

TEST(Regulator, RefusesAbsurdSizesAndUnknownInput)
{
    CComPtr<IBaseFilter> reg = MakeFilter(CLSID_NorvaneVideoRegulator);
    CComPtr<IZVVideoRegulator> ctl = Query<IZVVideoRegulator>(reg, IID_IZVVideoRegulator);
    ASSERT_TRUE(ctl);
    EXPECT_EQ(E_INVALIDARG, ctl->SetOutputSize(-1, 240));
    EXPECT_EQ(E_INVALIDARG, ctl->SetOutputSize(320, 100000));
    EXPECT_EQ(S_OK, ctl->SetOutputSize(0, 0));

    CMediaType i420;
    MakeVideoType(&i420, PIXEL_RGB24, 64, 64, 333333);
    // Only the subtype is changed and the format block still describes RGB24, so the refusal has
    // to come from looking at the subtype.
    GUID sub = MEDIASUBTYPE_IYUV;
    i420.SetSubtype(&sub);
    CComPtr<IPin> in;
    in.p = FirstPin(reg, PINDIR_INPUT);
    ASSERT_TRUE(in);
    // QueryAccept answers a refusal with S_FALSE, which is a success code, so the test compares
    // with S_OK and does not use FAILED.
    EXPECT_NE(S_OK, in->QueryAccept(&i420));
    CMediaType yuy2 = VideoType(PIXEL_YUY2, 64, 64);
    EXPECT_EQ(S_OK, in->QueryAccept(&yuy2));
}

// The block scaler: a bottom-up source read as the picture, a top-down target, 2x down.
TEST(FrameRegulator, ScalesBottomUpIntoTopDown)
{
    CComPtr<IZVFrameRegulator> fr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_NorvaneVideoRegulator, NULL, CLSCTX_INPROC_SERVER,
                                              IID_IZVFrameRegulator, reinterpret_cast<void**>(&fr)));
    const int sw = 8, sh = 4, dw = 4, dh = 2;
    // With sh = 4, block row 0 is filled with 3 * 0x404040 = 0xC0C0C0 and block row 3 with 0,
    // which is the picture's top row.
    std::vector<DWORD> src(sw * sh), dst(dw * dh, 0);
    // Bottom-up block: block row 0 is the picture's bottom row; every picture row has one value.
    for (int r = 0; r < sh; ++r)
        for (int x = 0; x < sw; ++x) src[r * sw + x] = 0xFF000000u | (static_cast<DWORD>(sh - 1 - r) * 0x404040u);
    // The 0 after the source stride marks a bottom-up block, the 1 after the target stride a
    // top-down one.
    ASSERT_EQ(S_OK, fr->Configure(2, sw, sh, sw * 4, 0, 2, dw, dh, dw * 4, 1));
    EXPECT_EQ(S_OK, fr->SetCropMode(0));
    EXPECT_EQ(S_OK, fr->SetScaleMode(0));
    EXPECT_EQ(S_OK, fr->SetVerticalFlip(0));
    EXPECT_EQ(S_OK, fr->SetHorizontalFlip(0));
    EXPECT_EQ(S_OK, fr->SetSourceOffset(0, 0));
    EXPECT_EQ(S_OK, fr->SetTargetOffset(0, 0));
    ASSERT_EQ(S_OK, fr->Process(reinterpret_cast<BYTE*>(src.data()), reinterpret_cast<BYTE*>(dst.data())));
    // Nearest: target row 0 (top) takes picture row 0, target row 1 takes picture row 2.
    EXPECT_EQ(0xFF000000u, dst[0]);
    // dst[dw] is the first pixel of target row 1. Halving the height makes that picture row 2,
    // whose value is 2 * 0x404040 = 0x808080.
    EXPECT_EQ(0xFF808080u, dst[dw]);

    EXPECT_EQ(E_INVALIDARG, fr->Configure(1, sw, sh, sw * 4, 0, 2, dw, dh, dw * 4, 1));
    // A row of 8 pixels at 4 bytes each needs 32 bytes, so a stride of 4 must be refused before
    // Process could read past the rows.
    EXPECT_EQ(E_INVALIDARG, fr->Configure(2, sw, sh, 4, 0, 2, dw, dh, dw * 4, 1));
    EXPECT_EQ(E_POINTER, fr->Process(NULL, reinterpret_cast<BYTE*>(dst.data())));
}

TEST(FrameRegulator, BilinearKeepsFlatColourAndMirrors)
{
    CComPtr<IZVFrameRegulator> fr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_NorvaneVideoRegulator, NULL, CLSCTX_INPROC_SERVER,
                                              IID_IZVFrameRegulator, reinterpret_cast<void**>(&fr)));
    const int sw = 64, sh = 48, dw = 160, dh = 120;
    std::vector<DWORD> src(sw * sh), dst(dw * dh, 0);
    // All rows are alike and the colour changes only at column 32, so any blending shows near that
    // edge alone.
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[y * sw + x] = x < sw / 2 ? 0xFF204060u : 0xFFC0A080u;
    ASSERT_EQ(S_OK, fr->Configure(2, sw, sh, sw * 4, 1, 2, dw, dh, dw * 4, 1));
    ASSERT_EQ(S_OK, fr->SetScaleMode(1));
    ASSERT_EQ(S_OK, fr->SetHorizontalFlip(1));
    ASSERT_EQ(S_OK, fr->Process(reinterpret_cast<BYTE*>(src.data()), reinterpret_cast<BYTE*>(dst.data())));
    // At 2.5 times the width, column 2 falls near source column 1, which mirroring turns into
    // about column 62. That is far from the colour edge, so bilinear blending mixes equal pixels
    // and the exact value must survive.
    EXPECT_EQ(0xFFC0A080u, dst[5 * dw + 2]);        // left edge shows the right half
    EXPECT_EQ(0xFF204060u, dst[5 * dw + dw - 3]);
}

}  // namespace
