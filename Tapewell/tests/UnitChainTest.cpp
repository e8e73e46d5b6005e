// The choice of the inner chain and the settings handed to the MPEG chain's components.
#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "Tapewell/ITapewell.h"
#include "Tapewell/InnerGraph.h"
#include "Tapewell/MpegConfig.h"

TEST(InnerChain, ChoiceFollowsTypesAndFlags)
{
    struct Case { int v, a; DWORD f; InnerChain chain; };
    // Each row is video type, audio type, flags and the expected chain. For video type 2 the audio
    // type decides: 1 gives WMV, 2 gives AVI. With video type 0 a chain comes only with flag 8, as
    // the rows 0/2 and 0/9 show with and without it. Types 11 and -1 lie outside the known range
    // and must give no chain.
    const Case cases[] = {
        {1, 1, 0, INNER_CHAIN_WMV},  {0, 1, 8, INNER_CHAIN_WMV},   {2, 1, 0, INNER_CHAIN_WMV},
        {2, 2, 0, INNER_CHAIN_AVI},  {0, 2, 8, INNER_CHAIN_AVI},   {0, 2, 0, INNER_CHAIN_NONE},
        {3, 3, 0, INNER_CHAIN_MPEG}, {8, 4, 0, INNER_CHAIN_MPEG},  {9, 6, 2, INNER_CHAIN_MPEG},
        {0, 9, 8, INNER_CHAIN_WAV},  {0, 9, 0, INNER_CHAIN_NONE},  {10, 2, 0, INNER_CHAIN_DVAVI},
        {11, 2, 0, INNER_CHAIN_NONE}, {-1, 0, 0, INNER_CHAIN_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.chain, ChooseInnerChain(c.v, c.a, c.f)) << c.v << "/" << c.a << "/" << c.f;
}

TEST(MpegConfig, AudioBitrateCodes)
{
    // The index is the bit number of the code: bit 11, code 2048, stands for 224000. The order of
    // this table is thus part of what is tested.
    const int rates[30] = {32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000,
                           192000, 224000, 256000, 288000, 320000, 384000, 416000, 448000, 512000, 576000,
                           640000, 768000, 960000, 1152000, 1536000, 1920000, 2304000, 3072000, 3840000, 4608000};
    for (int bit = 0; bit < 30; bit++)
        EXPECT_EQ(rates[bit], AudioBitrateFromCode(1 << bit)) << bit;
    // A code must have exactly one of the bits 0 to 29 set. No bit, two bits (3), the first bit
    // past the table and a negative value all give 0 instead of a nearby rate.
    EXPECT_EQ(0, AudioBitrateFromCode(0));
    EXPECT_EQ(0, AudioBitrateFromCode(3));
    EXPECT_EQ(0, AudioBitrateFromCode(1 << 30));
    EXPECT_EQ(0, AudioBitrateFromCode(-1));
}

TEST(MpegConfig, CodecAndMuxerTypesByVideoType)
{
    struct Case { int v; HRESULT codecHr; int codec; HRESULT muxHr; BYTE stream, system; };
    // The columns are the video type, the codec result and number, then the muxer result with
    // stream and system type. Type 8 has a codec but no muxer types, so the two lookups must be
    // judged apart. Type 2 has neither, and the two functions refuse it with different codes.
    const Case cases[] = {
        {3, S_OK, 1, S_OK, 1, 1}, {4, S_OK, 1, S_OK, 1, 3}, {5, S_OK, 2, S_OK, 2, 2}, {6, S_OK, 2, S_OK, 2, 2},
        {7, S_OK, 2, S_OK, 2, 6}, {8, S_OK, 3, E_UNEXPECTED, 0, 0}, {9, S_OK, 4, S_OK, 9, 8},
        {2, E_FAIL, 0, E_UNEXPECTED, 0, 0},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a lookup that succeeds without writing its output cannot pass on
        // the value of the row before.
        int codec = 0;
        EXPECT_EQ(c.codecHr, MpegCodecType(c.v, &codec)) << c.v;
        // The output counts only on success; for a refused type nothing is demanded of it.
        if (SUCCEEDED(c.codecHr)) {
            EXPECT_EQ(c.codec, codec) << c.v;
        }
        BYTE s = 0, y = 0;
        EXPECT_EQ(c.muxHr, MpegMuxerTypes(c.v, &s, &y)) << c.v;
        if (SUCCEEDED(c.muxHr)) {
            EXPECT_EQ(c.stream, s) << c.v;
            EXPECT_EQ(c.system, y) << c.v;
        }
    }
}

namespace
{

// The base profile for the tests below, which change single fields of it. A changed default here
// shifts the values they expect, among them the 352 width, the pattern string and the audio rate
// code.
RecordProfile Mpeg(int v, int a)
{
    RecordProfile p;
    // Fields not set below are 0. The encoder tests rely on that: nProfileLevel stays 0, and the
    // full parameter list then holds no ZVVE_PROFILE_LEVEL.
    memset(&p, 0, sizeof(p));
    p.VideoType = v;
    p.AudioType = a;
    p.nOutputWidth = 352;
    p.nOutputHeight = 240;
    p.nVBitrate = 1750000;
    p.fVFrameRate = 29.97f;
    strcpy(p.szVPattern, "BBIBBPBBPBBPBBP");
    p.nVResize = 1;
    p.nSpeedQualityIndicator = 3;
    p.nVMinBitRate = 1500000;
    p.nVMaxBitRate = 3500000;
    p.bEnableDynamicGOP = 1;
    p.nALayer = 2;
    p.nAMode = 2;
    // A code with one bit set, not a rate: 2048 is bit 11, which AudioBitrateFromCode turns into
    // 224000.
    p.nABitrate = 2048;
    p.nASampleRate = 1;
    p.bACRC = 1;
    p.nABitsPerSample = 1;
    p.nAChannels = 2;
    return p;
}

// Records the calls of the encoder interface; fails the id given.
class CRecordingSetting : public IZVSetting
{
public:
    // One call as received. Only the member that fits the id's value type is filled; the others
    // keep their zero or empty start value.
    struct Call { DWORD id; int i; float f; std::string s; int dim[2]; };
    std::vector<Call> calls;
    int codec = 0;
    DWORD failId = 0;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed counts: the tests keep the object on the stack, so Release must not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetCodecType(int c) override { codec = c; return S_OK; }
    STDMETHODIMP GetCodecType(int* c) override { *c = codec; return S_OK; }
    STDMETHODIMP ResetParams() override { return S_OK; }
    STDMETHODIMP IsParamSupported(DWORD) override { return S_OK; }
    STDMETHODIMP GetParamValue(DWORD, void*) override { return E_NOTIMPL; }
    // The value comes as an untyped pointer, and the id alone tells how to read it: a float for
    // the frame rate, a string for the pattern, two ints for the output dimension, one int for the
    // rest. A parameter of another type needs its own branch, or its bytes are read as an int.
    STDMETHODIMP SetParamValue(DWORD id, const void* v) override
    {
        Call c = {id, 0, 0, "", {0, 0}};
        if (id == ZVVE_FRAMERATE)
            c.f = *static_cast<const float*>(v);
        else if (id == ZVVE_IPB_PATTERN)
            c.s = static_cast<const char*>(v);
        else if (id == ZVVE_OUT_DIMENSION) {
            c.dim[0] = static_cast<const int*>(v)[0];
            c.dim[1] = static_cast<const int*>(v)[1];
        } else
            c.i = *static_cast<const int*>(v);
        // Recorded before the result is chosen, so a call made to fail is still in the list, and
        // as its last entry when the set-up ends there.
        calls.push_back(c);
        return id == failId ? E_FAIL : S_OK;
    }
    std::vector<DWORD> Ids() const
    {
        std::vector<DWORD> ids;
        for (const Call& c : calls)
            ids.push_back(c.id);
        return ids;
    }
};

} // namespace

TEST(MpegConfig, VideoEncoderGetsEveryParameterInOrder)
{
    CRecordingSetting s;
    RecordProfile p = Mpeg(RP_VIDEO_MPEG2, RP_AUDIO_LPCM);
    ASSERT_HRESULT_SUCCEEDED(ConfigMPEGVideoEncoder(&s, p, NULL));
    EXPECT_EQ(2, s.codec);
    // The order matters as well as the set, because the checks below pick calls by position: 2 is
    // the frame rate, 3 the pattern, 6 the dimension, 12 the field mode, 14 and 15 the pattern
    // extras. Inserting a parameter shifts the indexes after it, here and in the variants test.
    const std::vector<DWORD> expected = {ZVVE_AVG_BITRATE, ZVVE_QUALITY_LEVEL, ZVVE_FRAMERATE, ZVVE_IPB_PATTERN,
                                         ZVVE_VIDEO_PREPROCESS, ZVVE_RESIZE, ZVVE_OUT_DIMENSION, ZVVE_FLIP,
                                         ZVVE_SPEED_QUALITY, ZVVE_DEINTERLACE, ZVVE_MIN_BITRATE, ZVVE_MAX_BITRATE,
                                         ZVVE_FIELD_MODE, ZVVE_DYNAMIC_GOP, ZVVE_PATTERN_EXTRA_A, ZVVE_PATTERN_EXTRA_B};
    EXPECT_EQ(expected, s.Ids());
    EXPECT_FLOAT_EQ(29.97f, s.calls[2].f);
    EXPECT_EQ("BBIBBPBBPBBPBBP", s.calls[3].s);
    EXPECT_EQ(352, s.calls[6].dim[0]);
    // MPEG 2 gets field mode 9, where the MPEG 1 variant below expects 0 at the same position.
    EXPECT_EQ(9, s.calls[12].i);
    EXPECT_EQ(4, s.calls[14].i);
    EXPECT_EQ(1, s.calls[15].i);
}

TEST(MpegConfig, VideoEncoderVariants)
{
    {   // "IBBP" adds no pattern extras; MPEG 1 is progressive; a profile level is sent when set.
        CRecordingSetting s;
        RecordProfile p = Mpeg(RP_VIDEO_MPEG1, RP_AUDIO_MPEG1);
        strcpy(p.szVPattern, "IBBP");
        p.nProfileLevel = 5;
        ASSERT_HRESULT_SUCCEEDED(ConfigMPEGVideoEncoder(&s, p, NULL));
        std::vector<DWORD> ids = s.Ids();
        // The profile level has to come after all other parameters, so the positions used in these
        // tests hold with or without it.
        EXPECT_EQ(ZVVE_PROFILE_LEVEL, ids.back());
        for (DWORD id : ids)
            EXPECT_TRUE(id != ZVVE_PATTERN_EXTRA_A && id != ZVVE_PATTERN_EXTRA_B);
        EXPECT_EQ(0, s.calls[12].i);
    }
    {   // Resize 3 sends the output dimension {0, 0}; H.264 gets no dynamic GOP.
        CRecordingSetting s;
        RecordProfile p = Mpeg(RP_VIDEO_H264, RP_AUDIO_AAC);
        p.nVResize = 3;
        ASSERT_HRESULT_SUCCEEDED(ConfigMPEGVideoEncoder(&s, p, NULL));
        // The profile still asks for 352x240; resize mode 3 alone makes the size sent {0, 0}.
        EXPECT_EQ(0, s.calls[6].dim[0]);
        EXPECT_EQ(0, s.calls[6].dim[1]);
        for (DWORD id : s.Ids())
            EXPECT_NE((DWORD)ZVVE_DYNAMIC_GOP, id);
    }
    {   // A checked parameter that fails ends the set-up; an unchecked one does not.
        CRecordingSetting s;
        // The minimum bitrate is a parameter whose failure is passed over, so the whole set-up
        // still succeeds.
        s.failId = ZVVE_MIN_BITRATE;
        EXPECT_HRESULT_SUCCEEDED(ConfigMPEGVideoEncoder(&s, Mpeg(RP_VIDEO_DVD, 4), NULL));
        CRecordingSetting t;
        t.failId = ZVVE_RESIZE;
        EXPECT_EQ(E_FAIL, ConfigMPEGVideoEncoder(&t, Mpeg(RP_VIDEO_DVD, 4), NULL));
        // The refused parameter must be the last one seen: nothing may be sent after a checked
        // failure.
        EXPECT_EQ(ZVVE_RESIZE, t.calls.back().id);
    }
    CRecordingSetting u;
    EXPECT_EQ(E_FAIL, ConfigMPEGVideoEncoder(&u, Mpeg(RP_VIDEO_AVI, 2), NULL));
}

TEST(MpegConfig, AudioEncoderRecordAndCapabilities)
{
    RecordProfile p = Mpeg(RP_VIDEO_MPEG2, RP_AUDIO_AC3);
    p.nAChannels = 6;
    p.bACopyRight = 1;
    p.bAOriginal = 1;
    ZVAudEncConfig c;
    BuildAudioEncConfig(p, &c);
    EXPECT_EQ(1u, c.dwType);
    EXPECT_EQ(2u, c.dwChannels);
    // The record carries the profile's rate code unchanged, not the 224000 bits per second it
    // stands for; the muxer test expects the decoded rate.
    EXPECT_EQ(2048, c.llBitrate);
    EXPECT_EQ(7u, c.dwFlags);
    // An AC-3 frame holds 1536 samples and an MPEG layer II frame 1152, so the count has to follow
    // the audio type when the same profile is built again below.
    EXPECT_EQ(1536u, c.dwSamplesPerFrame);
    p.AudioType = RP_AUDIO_MPEG1;
    BuildAudioEncConfig(p, &c);
    EXPECT_EQ(2u, c.dwType);
    EXPECT_EQ(1152u, c.dwSamplesPerFrame);

    // The second argument is a bit mask. AAC is refused with the five low bits and accepted with
    // 0x20, AC-3 is content with either 0x80 or 0x01, the PSP type is not satisfied by 0x20, and
    // LPCM passes with no bit at all.
    EXPECT_EQ(E_ACCESSDENIED, CheckAudioEncoderCaps(RP_AUDIO_AAC, 0x1F));
    EXPECT_EQ(S_OK, CheckAudioEncoderCaps(RP_AUDIO_AAC, 0x20));
    EXPECT_EQ(S_OK, CheckAudioEncoderCaps(RP_AUDIO_AC3, 0x80));
    EXPECT_EQ(S_OK, CheckAudioEncoderCaps(RP_AUDIO_AC3, 0x01));
    EXPECT_EQ(E_ACCESSDENIED, CheckAudioEncoderCaps(RP_AUDIO_PSPAAC, 0x20));
    EXPECT_EQ(S_OK, CheckAudioEncoderCaps(RP_AUDIO_LPCM, 0));
}

namespace
{

class CRecordingMuxer : public IMpgMuxer, public IMpgMuxerRateControl, public IMpgMuxerMaxRate
{
public:
    // Setter calls of all three interfaces go into this one list as text, so a test can compare
    // their order across interfaces.
    std::vector<std::string> calls;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // Each interface is a separate base with its own vtable, so the cast must name the one
        // asked for; a bare this could hand out the wrong one. No reference is added, as the
        // object lives on the test's stack.
        if (IsEqualIID(riid, IID_IMpgMuxer)) *ppv = static_cast<IMpgMuxer*>(this);
        else if (IsEqualIID(riid, IID_IMpgMuxerRateControl)) *ppv = static_cast<IMpgMuxerRateControl*>(this);
        else if (IsEqualIID(riid, IID_IMpgMuxerMaxRate)) *ppv = static_cast<IMpgMuxerMaxRate*>(this);
        else return E_NOINTERFACE;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetStreamType(BYTE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSystemType(BYTE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBytesWritten(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetStreamType(BYTE t) override { calls.push_back("stream " + std::to_string(t)); return S_OK; }
    STDMETHODIMP GetBitrates(int*, int*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSystemType(BYTE t) override { calls.push_back("system " + std::to_string(t)); return S_OK; }
    STDMETHODIMP SetVideoBitrate(int b) override { calls.push_back("video " + std::to_string(b)); return S_OK; }
    STDMETHODIMP SetAudioBitrate(int b) override { calls.push_back("audio " + std::to_string(b)); return S_OK; }
    STDMETHODIMP GetMuxRate(int*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMuxRate(int) override { return E_NOTIMPL; }
    STDMETHODIMP SetVariableRate(int e) override { calls.push_back("vbr " + std::to_string(e)); return S_OK; }
    STDMETHODIMP SetMaxVideoBitrate(int b) override { calls.push_back("max " + std::to_string(b)); return S_OK; }
    STDMETHODIMP GetMaxVideoBitrate(int*) override { return E_NOTIMPL; }
};

} // namespace

TEST(MpegConfig, MuxerRateSteps)
{
    struct Case { int rate, min, max; std::vector<std::string> tail; };
    // The tail is what follows the four fixed calls. A maximum alone sends just the maximum, a
    // minimum alone sends nothing, and both together switch to variable rate first and then send
    // the maximum. A video rate of 0 switches to variable rate without any limits.
    const Case cases[] = {
        {4000000, 0, 5000000, {"max 5000000"}},
        {4000000, 0, 0, {}},
        {4000000, 1000000, 0, {}},
        {4000000, 1000000, 6000000, {"vbr 1", "max 6000000"}},
        {0, 0, 0, {"vbr 1"}},
    };
    for (const Case& c : cases) {
        CRecordingMuxer m;
        RecordProfile p = Mpeg(RP_VIDEO_SVCD, RP_AUDIO_MPEG1);
        p.nVBitrate = c.rate;
        p.nVMinBitRate = c.min;
        p.nVMaxBitRate = c.max;
        ASSERT_HRESULT_SUCCEEDED(ConfigMpgMuxer(static_cast<IMpgMuxer*>(&m), p));
        // The audio rate arrives decoded: the base profile's code 2048 becomes 224000. The stream
        // and system types come before the rates in each row.
        std::vector<std::string> expected = {"stream 2", "system 6", "video " + std::to_string(c.rate), "audio 224000"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(expected, m.calls) << c.rate << "/" << c.min << "/" << c.max;
    }
    CRecordingMuxer m4;
    EXPECT_EQ(E_UNEXPECTED, ConfigMpgMuxer(static_cast<IMpgMuxer*>(&m4), Mpeg(RP_VIDEO_MPEG4, 3)));
}
