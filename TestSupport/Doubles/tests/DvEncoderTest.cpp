// The DV Video Encoder double, its frames written as a raw DV stream by the file dump filter
// (Wine 8's AVI Mux cannot write through Wine's File Writer).
#include "Tapewell/OutsideInterfaces/DumpFilter.h"
#include "Outside/tests/GraphTestUtil.h"

namespace {

// w and h are the source size, not the encoded size: the last case feeds 320x240 and still has to
// give full 720x480 frames. The reference flag asks for a comparison picture, written only when
// the output is kept.
struct DvCase { const wchar_t* file; int videoFormat; PixelKind kind; int w, h, frames; bool reference; };
class ChainFilesDv : public ::testing::TestWithParam<DvCase> {};

TEST_P(ChainFilesDv, WritesDvAvi)
{
    const DvCase c = GetParam();
    bool keep = false;
    std::wstring path = OutputPath(c.file, &keep);
    // A file left by an earlier run must not be what the size check measures.
    DeleteFileW(path.c_str());
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = PatternSource(c.kind, c.w, c.h, c.frames);
    CComPtr<IBaseFilter> dv = MakeFilter(CLSID_DVVideoEnc);
    CComPtr<IBaseFilter> writer = MakeFilter(CLSID_NorvaneDumpFilter);
    ASSERT_TRUE(dv && writer);
    CComPtr<IDVEnc> enc = Query<IDVEnc>(dv, IID_IDVEnc);
    ASSERT_TRUE(enc);
    DVINFO info = {};
    // The video system is chosen before the graph is connected, so the encoder's output type can
    // follow it.
    ASSERT_EQ(S_OK, enc->put_IFormatResolution(c.videoFormat, DVENCODERFORMAT_DVSD, DVENCODERRESOLUTION_720x480, 0, &info));
    CComPtr<IFileSinkFilter> sink = Query<IFileSinkFilter>(writer, IID_IFileSinkFilter);
    ASSERT_HRESULT_SUCCEEDED(sink->SetFileName(path.c_str(), NULL));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"WMV Dummy Source(Video)"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(dv, L"DV Video Encoder"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(writer, L"Norvane Dump Filter"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, dv));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, dv, writer));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 60000));
    std::vector<BYTE> d = ReadWholeFile(path);
    // A frame is 12 sequences for PAL or 10 for NTSC, each of 150 blocks of 80 bytes: 12 * 150 *
    // 80 = 144000 and 10 * 150 * 80 = 120000. Ten PAL frames must therefore give exactly 1440000
    // bytes, with no container data around them.
    const size_t frameBytes = c.videoFormat == DVENCODERVIDEOFORMAT_PAL ? 144000 : 120000;
    ASSERT_EQ(frameBytes * c.frames, d.size());
    static const BYTE header[4] = {0x1F, 0x07, 0x00, 0};
    EXPECT_EQ(0, memcmp(d.data(), header, 3));   // the first DIF block is a header block
    // The fourth byte is checked separately because its top bit tells the systems apart: set for
    // 625/50, clear for 525/60.
    EXPECT_EQ(c.videoFormat == DVENCODERVIDEOFORMAT_PAL ? 0xBF : 0x3F, d[3]);
    if (keep && c.reference) {
        const int h = c.videoFormat == DVENCODERVIDEOFORMAT_PAL ? 576 : 480;
        // The pattern is drawn again at full frame size for frame index 2 and stored as bare BGR
        // rows without a header.
        std::vector<BYTE> frame(720 * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 720; ++x) PatternPixel(2, x, y, &frame[(static_cast<size_t>(y) * 720 + x) * 3]);
        // Every block is coded by its mean alone: the pattern's sharp wrap-around edges blur.
        std::wstring ref = path + L".frame2-psnr15.bgr";
        HANDLE hf = CreateFileW(ref.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD n = 0;
        WriteFile(hf, frame.data(), static_cast<DWORD>(frame.size()), &n, NULL);
        CloseHandle(hf);
    }
    if (!keep) DeleteFileW(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ChainFilesDv,
    ::testing::Values(DvCase{L"none_dvvideo_720x576_10f.dv", DVENCODERVIDEOFORMAT_PAL, PIXEL_RGB24, 720, 576, 10, true},
                      DvCase{L"none_dvvideo_720x480_12f.dv", DVENCODERVIDEOFORMAT_NTSC, PIXEL_RGB24, 720, 480, 12, true},
                      DvCase{L"none_dvvideo_720x480_6f.dv", DVENCODERVIDEOFORMAT_NTSC, PIXEL_YUY2, 320, 240, 6, false}));

// Each refusal has its own code: E_NOTIMPL for a known format that is not supported, E_INVALIDARG
// for an unknown video system, and E_POINTER when the flag announces a DVINFO but the pointer is
// null.
TEST(DvEncoderDouble, RefusesOtherFormats)
{
    CComPtr<IBaseFilter> dv = MakeFilter(CLSID_DVVideoEnc);
    CComPtr<IDVEnc> enc = Query<IDVEnc>(dv, IID_IDVEnc);
    ASSERT_TRUE(enc);
    DVINFO info = {};
    EXPECT_EQ(E_NOTIMPL, enc->put_IFormatResolution(DVENCODERVIDEOFORMAT_PAL, DVENCODERFORMAT_DVHD,
                                                    DVENCODERRESOLUTION_720x480, 0, &info));
    EXPECT_EQ(E_INVALIDARG, enc->put_IFormatResolution(1234, DVENCODERFORMAT_DVSD, DVENCODERRESOLUTION_720x480, 0, &info));
    EXPECT_EQ(E_POINTER, enc->put_IFormatResolution(DVENCODERVIDEOFORMAT_PAL, DVENCODERFORMAT_DVSD,
                                                    DVENCODERRESOLUTION_720x480, 1, NULL));
    int vf = 0, df = 0, res = 0;
    // With the flag at 0 a null DVINFO is accepted.
    EXPECT_EQ(S_OK, enc->get_IFormatResolution(&vf, &df, &res, 0, NULL));
    // Two of the refused calls asked for PAL, so reading NTSC shows that a refused call leaves the
    // setting alone.
    EXPECT_EQ(DVENCODERVIDEOFORMAT_NTSC, vf);
}

}  // namespace
