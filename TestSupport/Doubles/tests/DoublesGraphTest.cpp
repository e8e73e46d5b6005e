// The platform-filter doubles in real graphs: tee, colour conversion, MJPEG decoding.
#include <wincodec.h>

#include "Outside/tests/GraphTestUtil.h"

namespace {

// Builds source, tee and two sinks, runs the graph to its end, then compares what each sink
// stored. Comparing the sinks with each other shows that both outputs carry the same bytes, so
// checking one of them against the pattern is enough for both.
TEST(InfTeeDouble, CopiesEverySampleToEveryOutputAndKeepsASparePin)
{
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = PatternSource(PIXEL_RGB24, 160, 120, 6);
    CComPtr<IBaseFilter> tee = MakeFilter(CLSID_InfTee);
    ASSERT_TRUE(tee);
    // The concrete pointers are kept because Samples is called on the sink class itself. They stay
    // usable only while sa and sb hold their references, so those must live until the last read.
    CTestCaptureSink* a = new CTestCaptureSink();
    CTestCaptureSink* b = new CTestCaptureSink();
    CComPtr<IBaseFilter> sa = Hold(a), sb = Hold(b);
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"source"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(tee, L"Infinite Pin Tee Filter"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(sa, L"a"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(sb, L"b"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, tee));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, tee, sa));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, tee, sb));
    // Input, two connected outputs and one spare.
    CComPtr<IEnumPins> pins;
    ASSERT_HRESULT_SUCCEEDED(tee->EnumPins(&pins));
    int count = 0;
    IPin* p = NULL;
    // Next returns S_FALSE at the end, which is still a success code, so the loop tests for S_OK
    // exactly. Each returned pin carries a reference that has to be released here.
    while (pins->Next(1, &p, NULL) == S_OK) {
        ++count;
        p->Release();
    }
    EXPECT_EQ(4, count);
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000));
    auto ra = a->Samples(), rb = b->Samples();
    ASSERT_EQ(6u, ra.size());
    ASSERT_EQ(6u, rb.size());
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(ra[f].data, rb[f].data);
        // Start times are in 100 ns units at 30 frames per second: frame 0 starts at 0 and frame 5
        // at 1666665.
        EXPECT_EQ(f * 333333, ra[f].start);
        EXPECT_LT(PatternError(f, ra[f].data.data(), 160, 120, 3, 160, 120), 0.01);
    }
}

// The tolerance is the limit for PatternError and follows what the conversion loses. Between RGB24
// and RGB32 only the layout changes, so 0.01 is enough, while YUY2 shares colour between
// neighbouring pixels and RGB565 drops low bits, so they get 4.0 and 5.0.
struct CscCase { PixelKind in, out; double tolerance; };
class ColourDouble : public ::testing::TestWithParam<CscCase> {};

TEST_P(ColourDouble, ConvertsThePattern)
{
    const CscCase c = GetParam();
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = PatternSource(c.in, 320, 240, 3);
    CComPtr<IBaseFilter> csc = MakeFilter(CLSID_Colour);
    ASSERT_TRUE(csc);
    // The sink takes only the wanted output format, which makes the converter's connection settle
    // on c.out or fail. The lambda refers to c, which is declared before the graph and so outlives
    // it.
    CTestCaptureSink* raw = new CTestCaptureSink([&](const CMediaType& mt) { return VideoPixelKind(&mt) == c.out; });
    CComPtr<IBaseFilter> sink = Hold(raw);
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"source"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(csc, L"Color Space Converter"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(sink, L"sink"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, csc));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, csc, sink));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000));
    auto s = raw->Samples();
    ASSERT_EQ(3u, s.size());
    for (int f = 0; f < 3; ++f) {
        if (c.out == PIXEL_RGB565) {
            // Expand to RGB24 for the comparison.
            std::vector<BYTE> rgb(320 * 240 * 3);
            for (size_t i = 0; i < 320 * 240; ++i) {
                // Each RGB565 pixel is a little-endian 16-bit value with blue in the low five
                // bits, green in the middle six and red in the top five. The shifts leave the lost
                // low bits at zero, so white, 0xFFFF, becomes 248, 252, 248 instead of 255 three
                // times. That rounding is part of what the tolerance allows for.
                unsigned v = s[f].data[2 * i] | (s[f].data[2 * i + 1] << 8);
                rgb[3 * i] = static_cast<BYTE>((v & 31) << 3);
                rgb[3 * i + 1] = static_cast<BYTE>(((v >> 5) & 63) << 2);
                rgb[3 * i + 2] = static_cast<BYTE>((v >> 11) << 3);
            }
            EXPECT_LT(PatternError(f, rgb.data(), 320, 240, 3, 320, 240), c.tolerance);
        } else {
            // The pixel size comes from the output format, so the comparison steps over the fourth
            // byte of RGB32.
            EXPECT_LT(PatternError(f, s[f].data.data(), 320, 240, PixelBytes(c.out), 320, 240), c.tolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ColourDouble,
                         ::testing::Values(CscCase{PIXEL_RGB24, PIXEL_RGB32, 0.01}, CscCase{PIXEL_RGB32, PIXEL_RGB24, 0.01},
                                           CscCase{PIXEL_YUY2, PIXEL_RGB24, 4.0},
                                           CscCase{PIXEL_RGB24, PIXEL_RGB565, 5.0}));

// MJPG frames made by the imaging component's JPEG encoder from the pattern.
std::vector<BYTE> EncodeJpeg(int f, int w, int h)
{
    // Stays empty when the imaging factory cannot be created, and the decoding test asserts on
    // that before it builds a graph. COM must already be initialised on the calling thread.
    std::vector<BYTE> out;
    std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PatternPixel(f, x, y, &rgb[(static_cast<size_t>(y) * w + x) * 3]);
    CComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return out;
    CComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, so releasing the stream frees it.
    CreateStreamOnHGlobal(NULL, TRUE, &stream);
    CComPtr<IWICBitmapEncoder> enc;
    factory->CreateEncoder(GUID_ContainerFormatJpeg, NULL, &enc);
    enc->Initialize(stream, WICBitmapEncoderNoCache);
    CComPtr<IWICBitmapFrameEncode> frame;
    CComPtr<IPropertyBag2> props;
    enc->CreateNewFrame(&frame, &props);
    // The frame must be initialised before its size and pixel format are set, and both must be set
    // before pixels are written. The property bag is passed on unchanged, which leaves the encoder
    // at its default quality.
    frame->Initialize(props);
    frame->SetSize(w, h);
    // SetPixelFormat takes a pointer because the encoder may write back a different format. Blue,
    // green, red is the byte order in which the RGB24 pattern is stored.
    WICPixelFormatGUID fmt = GUID_WICPixelFormat24bppBGR;
    frame->SetPixelFormat(&fmt);
    // Rows are packed without padding. At a width of 320 the stride is 960 bytes, already a
    // multiple of four.
    frame->WritePixels(h, w * 3, static_cast<UINT>(rgb.size()), rgb.data());
    // The frame is committed before the encoder. The file is complete only after both, so the size
    // can be read only then.
    frame->Commit();
    enc->Commit();
    STATSTG st;
    stream->Stat(&st, STATFLAG_NONAME);
    out.resize(static_cast<size_t>(st.cbSize.QuadPart));
    // Encoding leaves the stream position behind the written data, so it goes back to the start
    // before the read.
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, NULL);
    ULONG got = 0;
    stream->Read(out.data(), static_cast<ULONG>(out.size()), &got);
    return out;
}

TEST(MjpegDouble, DecodesFramesToTheRgbPattern)
{
    const int w = 320, h = 240;
    std::vector<std::vector<BYTE>> frames;
    for (int f = 0; f < 4; ++f) frames.push_back(EncodeJpeg(f, w, h));
    // Checking the first frame is enough to catch a missing factory, since that would leave every
    // frame empty.
    ASSERT_FALSE(frames[0].empty());
    CMediaType mt = VideoType(PIXEL_RGB24, w, h);
    GUID mjpg = MEDIASUBTYPE_MJPG;
    mt.SetSubtype(&mjpg);
    mt.SetTemporalCompression(FALSE);
    // JPEG frames differ in length, so the type must not promise a fixed sample size. The
    // biSizeImage set below is the uncompressed size, 320 * 240 * 3 = 230400 bytes, and serves as
    // an upper bound.
    mt.SetVariableSize();
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    vih->bmiHeader.biCompression = MAKEFOURCC('M', 'J', 'P', 'G');
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biSizeImage = w * h * 3;
    // The callback copies one prepared JPEG and returns its real length, or 0 if it would not fit
    // in the buffer. It refers to frames, which is declared before the graph and therefore
    // outlives the streaming.
    CTestPushSource* rawSrc = new CTestPushSource(mt, w * h * 3, 4, 333333, [&](int i, BYTE* p, long cap) -> long {
        if (static_cast<long>(frames[i].size()) > cap) return 0;
        memcpy(p, frames[i].data(), frames[i].size());
        return static_cast<long>(frames[i].size());
    });
    CComPtr<IBaseFilter> src = Hold(rawSrc);
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> dec = MakeFilter(CLSID_MjpegDec);
    ASSERT_TRUE(dec);
    CTestCaptureSink* raw = new CTestCaptureSink();
    CComPtr<IBaseFilter> sink = Hold(raw);
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"source"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(dec, L"MJPEG Decompressor"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(sink, L"sink"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, dec));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, dec, sink));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 10000));
    CMediaType out = raw->ConnectedType();
    // This sink was given no format condition, so the check shows which type the decoder settles
    // on by itself.
    EXPECT_EQ(PIXEL_RGB24, VideoPixelKind(&out));
    auto s = raw->Samples();
    ASSERT_EQ(4u, s.size());
    for (int f = 0; f < 4; ++f) {
        ASSERT_EQ(static_cast<size_t>(w * h * 3), s[f].data.size());
        // JPEG is lossy, so the limit is far wider than the 0.01 used for plain copies.
        EXPECT_LT(PatternError(f, s[f].data.data(), w, h, 3, w, h), 6.0) << "frame " << f;
    }
}

TEST(MjpegDouble, RefusesUncompressedInput)
{
    CComPtr<IBaseFilter> dec = MakeFilter(CLSID_MjpegDec);
    CComPtr<IPin> in;
    // Writing to the raw member hands over the reference from FirstPin without adding another, as
    // an ordinary assignment would.
    in.p = FirstPin(dec, PINDIR_INPUT);
    ASSERT_TRUE(in);
    CMediaType rgb = VideoType(PIXEL_RGB24, 64, 64);
    // A refusal is usually S_FALSE, which counts as success for the FAILED macro, so the result is
    // compared with S_OK. The pin can be asked without a graph.
    EXPECT_NE(S_OK, in->QueryAccept(&rgb));
}

}  // namespace
