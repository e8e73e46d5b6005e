// The MPEG recording chain as the dump filter builds it: video -> regulator -> MPEG video
// encoder -> muxer "Video In"; audio -> audio encoder -> muxer "Audio In"; muxer -> dump filter.
#include "Outside/tests/GraphTestUtil.h"
#include "Tapewell/OutsideInterfaces/AudioEncoder.h"
#include "Tapewell/OutsideInterfaces/DumpFilter.h"
#include "Tapewell/OutsideInterfaces/MpegMuxer.h"
#include "Tapewell/OutsideInterfaces/MpegVideoEncoder.h"
#include "Tapewell/OutsideInterfaces/VideoRegulator.h"

namespace {

// Records short synthetic clips through real filter graphs and checks the finished file byte by
// byte. A row of settings drives RecordMpeg, which configures each filter, joins the graph, runs
// it to the end and then compares the file with what a program stream must start and end with. The
// size the muxer reports is checked against the file as well. Two further tests do without a
// recording: one probes which settings the filters refuse, the other shows that a codec type
// accepted by the setter can still fail when the encoder meets the muxer.
struct MpegCase
{
    const wchar_t* file;   // <audio codec>_<video codec>_<w>x<h>_<frames>f.mpg, read by the probe
    int codec;             // SetCodecType
    BYTE streamType, systemType;
    DWORD audioType;       // 0: no audio
    int width, height, frames;
};

HRESULT ConnectByPinName(IGraphBuilder* g, IBaseFilter* up, IBaseFilter* down, const wchar_t* pinId)
{
    CComPtr<IPin> out, in;
    // Assigning to .p makes no AddRef, so the smart pointer takes over the reference FirstPin
    // returns and releases it on exit.
    out.p = FirstPin(up, PINDIR_OUTPUT, true);
    if (FAILED(down->FindPin(pinId, &in)) || !out) return E_FAIL;
    // ConnectDirect puts no extra filter between the pins, so a type mismatch shows up as a
    // failure here instead of being converted away.
    return g->ConnectDirect(out, in, NULL);
}

// Builds, runs and checks one recording; the file stays when the probe fixture asked for it.
void RecordMpeg(const MpegCase& c)
{
    bool keep = false;
    std::wstring path = OutputPath(c.file, &keep);
    // Removing an earlier file first means the checks below cannot pass on old output.
    DeleteFileW(path.c_str());
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    // The source is 320x240 in every row. For 352x288 and 720x576 the regulator has to scale; the
    // other rows pass through it at the same size.
    CComPtr<IBaseFilter> video = PatternSource(PIXEL_RGB24, 320, 240, c.frames);
    CComPtr<IBaseFilter> reg = MakeFilter(CLSID_NorvaneVideoRegulator);
    CComPtr<IBaseFilter> enc = MakeFilter(CLSID_NorvaneMpegVideoEncoder);
    CComPtr<IBaseFilter> mux = MakeFilter(CLSID_NorvaneMpegMuxer);
    CComPtr<IBaseFilter> dump = MakeFilter(CLSID_NorvaneDumpFilter);
    ASSERT_TRUE(reg && enc && mux && dump);

    CComPtr<IZVVideoRegulator> regCtl = Query<IZVVideoRegulator>(reg, IID_IZVVideoRegulator);
    ASSERT_EQ(S_OK, regCtl->SetOutputSize(c.width, c.height));
    CComPtr<IZVSetting> set = Query<IZVSetting>(enc, IID_IZVSetting);
    ASSERT_TRUE(set);
    ASSERT_EQ(S_OK, set->SetCodecType(c.codec));
    // SetParamValue takes each value by address and the parameter id decides how it is read: int,
    // float, text or two ints. The variable's type must therefore match the id, since the compiler
    // cannot check it.
    int bitrate = 4000000, quality = 80, dim[2] = {0, 0}, field = c.codec == 1 ? 0 : 9;
    float fps = 30.0f;
    EXPECT_EQ(S_OK, set->SetParamValue(ZVVE_AVG_BITRATE, &bitrate));
    EXPECT_EQ(S_OK, set->SetParamValue(ZVVE_QUALITY_LEVEL, &quality));
    EXPECT_EQ(S_OK, set->SetParamValue(ZVVE_FRAMERATE, &fps));
    EXPECT_EQ(S_OK, set->SetParamValue(ZVVE_IPB_PATTERN, "IBBP"));
    EXPECT_EQ(S_OK, set->SetParamValue(ZVVE_OUT_DIMENSION, dim));
    EXPECT_EQ(S_OK, set->SetParamValue(ZVVE_FIELD_MODE, &field));
    CComPtr<IMpgMuxer> muxCtl = Query<IMpgMuxer>(mux, IID_IMpgMuxer);
    ASSERT_TRUE(muxCtl);
    ASSERT_EQ(S_OK, muxCtl->SetStreamType(c.streamType));
    ASSERT_EQ(S_OK, muxCtl->SetSystemType(c.systemType));
    // The muxer gets the same bit rate variable as the encoder, so the two cannot drift apart when
    // the number is changed.
    EXPECT_EQ(S_OK, muxCtl->SetVideoBitrate(bitrate));
    EXPECT_EQ(S_OK, muxCtl->SetAudioBitrate(192000));
    CComPtr<IMpgMuxerRateControl> rate = Query<IMpgMuxerRateControl>(mux, IID_IMpgMuxerRateControl);
    CComPtr<IMpgMuxerMaxRate> maxRate = Query<IMpgMuxerMaxRate>(mux, IID_IMpgMuxerMaxRate);
    ASSERT_TRUE(rate && maxRate);
    EXPECT_EQ(S_OK, rate->SetVariableRate(1));
    EXPECT_EQ(S_OK, maxRate->SetMaxVideoBitrate(8000000));
    CComPtr<IFileSinkFilter> sink = Query<IFileSinkFilter>(dump, IID_IFileSinkFilter);
    ASSERT_HRESULT_SUCCEEDED(sink->SetFileName(path.c_str(), NULL));

    // Filters go into the graph before they are joined, because ConnectDirect works on pins whose
    // filters already belong to the graph.
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(video, L"WMV Dummy Source(Video)"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(reg, L"Norvane Video Regulator"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(enc, L"Norvane MPEG Video Encoder"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(mux, L"Norvane MPEG Muxer"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(dump, L"Norvane Dump Filter"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, video, reg));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, reg, enc));
    ASSERT_HRESULT_SUCCEEDED(ConnectByPinName(graph, enc, mux, MPGMUX_VIDEO_PIN_ID));
    // With audioType 0 this block is skipped and the muxer must record with "Audio In" left open.
    // Otherwise a block of 4800 samples at 48 kHz lasts 0.1 s, as long as three frames at 30 per
    // second, so frames / 3 blocks match the video: 24 frames give 8 blocks, 0.8 s each.
    if (c.audioType) {
        // 997 Hz: a tone whose bytes repeat every few hundred bytes would look like a transport stream.
        CComPtr<IBaseFilter> audio = ToneSource(48000, 2, 997.0, 4800, c.frames / 3);
        CComPtr<IBaseFilter> aenc = MakeFilter(CLSID_NorvaneAudioEncoder);
        CComPtr<IZVAudEnc> actl = Query<IZVAudEnc>(aenc, IID_IZVAudEnc);
        ASSERT_TRUE(actl);
        DWORD caps = 0;
        ASSERT_EQ(S_OK, actl->GetCapabilities(&caps));
        // The encoder must advertise none of these four formats. The settings test below holds it
        // to that for AAC and AC-3 through SetConfig.
        EXPECT_EQ(0u, caps & (ZVAE_CAP_AC3 | ZVAE_CAP_AAC | ZVAE_CAP_PSPAAC | ZVAE_CAP_AC3_EX));
        ZVAudEncConfig cfg = {};
        cfg.dwType = c.audioType;
        cfg.dwChannels = 2;
        // The rate is a code with a single bit set, not a number of bits per second, and it has to
        // agree with the 192000 given to the muxer.
        cfg.llBitrate = 1LL << 10;   // 192 kbit/s
        cfg.dwLayer = 2;
        cfg.dwSamplesPerFrame = 1152;
        ASSERT_EQ(S_OK, actl->SetConfig(&cfg));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(audio, L"WMV Dummy Source(Audio)"));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(aenc, L"Norvane Audio Encoder"));
        ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, audio, aenc));
        ASSERT_HRESULT_SUCCEEDED(ConnectByPinName(graph, aenc, mux, MPGMUX_AUDIO_PIN_ID));
    }
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, mux, dump));
    ASSERT_EQ(S_OK, RunToCompletion(graph, 60000));

    std::vector<BYTE> d = ReadWholeFile(path);
    // This must stop the test on a short file, since the checks below read the first and last four
    // bytes without looking at the length again.
    ASSERT_GT(d.size(), 4096u);
    // These are the MPEG start codes for a pack header and for the end of a program stream. The
    // second appears last only if the muxer closed the stream properly at end of stream.
    static const BYTE pack[4] = {0, 0, 1, 0xBA}, end[4] = {0, 0, 1, 0xB9};
    EXPECT_EQ(0, memcmp(d.data(), pack, 4));
    EXPECT_EQ(0, memcmp(&d[d.size() - 4], end, 4));
    LONGLONG written = 0;
    // The muxer's own count must equal the file length, which catches a dump filter that loses or
    // repeats bytes.
    EXPECT_EQ(S_OK, muxCtl->GetBytesWritten(&written));
    EXPECT_EQ(static_cast<LONGLONG>(d.size()), written);
    // A failed ASSERT above returns before this line, so the file of a failed run remains on disk.
    if (!keep) DeleteFileW(path.c_str());
}

class ChainFilesMpeg : public ::testing::TestWithParam<MpegCase> {};
TEST_P(ChainFilesMpeg, RecordsAProgramStream) { RecordMpeg(GetParam()); }

// The rows cover codec types 1, 2 and 4. Type 3 is absent because it cannot be connected to the
// muxer, as the last test shows.
INSTANTIATE_TEST_SUITE_P(
    Formats, ChainFilesMpeg,
    ::testing::Values(MpegCase{L"mp2_mpeg1video_352x288_30f.mpg", 1, 1, 1, ZVAE_TYPE_MPEG1, 352, 288, 30},
                      MpegCase{L"pcm-dvd_mpeg2video_720x576_24f.mpg", 2, 2, 2, ZVAE_TYPE_LPCM, 720, 576, 24},
                      MpegCase{L"none_mpeg1video_320x240_12f.mpg", 1, 1, 3, 0, 320, 240, 12},
                      MpegCase{L"mp2_h264_320x240_15f.mpg", 4, 9, 8, ZVAE_TYPE_MPEG1, 320, 240, 15}));

TEST(MpegChain, SettingsRefuseAbsurdValues)
{
    CComPtr<IBaseFilter> enc = MakeFilter(CLSID_NorvaneMpegVideoEncoder);
    CComPtr<IZVSetting> set = Query<IZVSetting>(enc, IID_IZVSetting);
    ASSERT_TRUE(set);
    EXPECT_EQ(E_INVALIDARG, set->SetCodecType(5));
    EXPECT_EQ(S_OK, set->SetCodecType(3));   // MPEG-4 is accepted here and refused at connection
    float fps = 0.0f;
    // Zero and an enormous rate are both refused, so the setter checks a lower and an upper bound.
    EXPECT_EQ(E_INVALIDARG, set->SetParamValue(ZVVE_FRAMERATE, &fps));
    fps = 1e9f;
    EXPECT_EQ(E_INVALIDARG, set->SetParamValue(ZVVE_FRAMERATE, &fps));
    int bitrate = -5;
    EXPECT_EQ(E_INVALIDARG, set->SetParamValue(ZVVE_AVG_BITRATE, &bitrate));
    int dim[2] = {100000, 5};
    // RecordMpeg passes {0, 0} and expects S_OK, so a range check here must keep letting zero
    // through.
    EXPECT_EQ(E_INVALIDARG, set->SetParamValue(ZVVE_OUT_DIMENSION, dim));
    EXPECT_EQ(E_INVALIDARG, set->SetParamValue(ZVVE_IPB_PATTERN, "IXP"));
    EXPECT_EQ(E_POINTER, set->SetParamValue(ZVVE_AVG_BITRATE, NULL));
    int v = 0;
    EXPECT_EQ(S_OK, set->SetParamValue(0x1C112, &v));

    CComPtr<IBaseFilter> aenc = MakeFilter(CLSID_NorvaneAudioEncoder);
    CComPtr<IZVAudEnc> actl = Query<IZVAudEnc>(aenc, IID_IZVAudEnc);
    ZVAudEncConfig cfg = {};
    cfg.dwType = ZVAE_TYPE_AAC;
    // The other fields are still zero, so the type alone must lead to E_NOTIMPL; a malformed
    // setting of a supported type gives E_INVALIDARG instead.
    EXPECT_EQ(E_NOTIMPL, actl->SetConfig(&cfg));
    cfg.dwType = ZVAE_TYPE_AC3;
    EXPECT_EQ(E_NOTIMPL, actl->SetConfig(&cfg));
    cfg.dwType = ZVAE_TYPE_MPEG1;
    cfg.dwLayer = 2;
    cfg.llBitrate = 3;   // two bits: not a code
    EXPECT_EQ(E_INVALIDARG, actl->SetConfig(&cfg));

    CComPtr<IBaseFilter> mux = MakeFilter(CLSID_NorvaneMpegMuxer);
    CComPtr<IMpgMuxer> m = Query<IMpgMuxer>(mux, IID_IMpgMuxer);
    // The accepted values are a set with gaps: the recordings use stream types 1, 2 and 9 and
    // system types 1, 2, 3 and 8, while 4 and 7 are refused here.
    EXPECT_EQ(E_INVALIDARG, m->SetStreamType(4));
    EXPECT_EQ(E_INVALIDARG, m->SetSystemType(7));
    CComPtr<IPin> pin;
    EXPECT_EQ(S_OK, mux->FindPin(L"Video In", &pin));
    // The pointer must be emptied before its address is passed again, or the first pin's reference
    // would be lost.
    pin.Release();
    EXPECT_EQ(S_OK, mux->FindPin(L"Audio In", &pin));
}

// MPEG-4 (codec type 3) cannot be coded here: the encoder offers no output type.
TEST(MpegChain, Mpeg4FailsCleanlyAtConnection)
{
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> video = PatternSource(PIXEL_RGB24, 320, 240, 2);
    CComPtr<IBaseFilter> enc = MakeFilter(CLSID_NorvaneMpegVideoEncoder);
    CComPtr<IBaseFilter> mux = MakeFilter(CLSID_NorvaneMpegMuxer);
    CComPtr<IZVSetting> set = Query<IZVSetting>(enc, IID_IZVSetting);
    ASSERT_EQ(S_OK, set->SetCodecType(3));
    graph->AddFilter(video, L"v");
    graph->AddFilter(enc, L"e");
    graph->AddFilter(mux, L"m");
    // The input side has to connect, which pins the failure below on the encoder's output and not
    // on the RGB24 it is fed.
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, video, enc));
    EXPECT_TRUE(FAILED(ConnectByPinName(graph, enc, mux, MPGMUX_VIDEO_PIN_ID)));
}

}  // namespace
