// The Windows Media profile builder and the ASF writer set-up, with the Windows Media runtime
// that the test folder provides (its "wmvcore.dll" double) and the ASF writer double.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>
#include <string.h>
#include <vector>

#include "Platform/DShow/Streams.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/Profile/AsfWriterConfig.h"
#include "Tapewell/Profile/WMProfileBuilder.h"
#include "Tapewell/RecordProfile.h"

namespace
{

// Bits per sample and cbSize stay zero. The rate is in bytes per second, while the descriptors the
// tests compare with hold bits per second, so 24032 here stands for 192,256 bit/s.
WAVEFORMATEX Wave(WORD tag, DWORD rate, WORD channels, DWORD bytesPerSec, WORD blockAlign)
{
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nSamplesPerSec = rate;
    w.nChannels = channels;
    w.nAvgBytesPerSec = bytesPerSec;
    w.nBlockAlign = blockAlign;
    return w;
}

bool RuntimeAvailable()
{
    CComPtr<IWMProfileManager> m;
    HMODULE h = LoadLibraryW(L"wmvcore.dll");
    typedef HRESULT(STDAPICALLTYPE * F)(IWMProfileManager**);
    F f = h ? reinterpret_cast<F>(GetProcAddress(h, "WMCreateProfileManager")) : NULL;
    if (!f || FAILED(f(&m)) || !m)
        return false;
    CComPtr<IWMProfile> p;
    return SUCCEEDED(m->CreateEmptyProfile(WMT_VER_7_0, &p));
}

// What the tests compare for one stream. keySpacing is in units of 100 ns and stays 0 for a stream
// without video properties.
struct StreamInfo
{
    GUID type;
    WORD number;
    LONGLONG keySpacing;
};

// Reads the streams back in index order, so the tests can check position as well as content. A
// stream that cannot be fetched is skipped, which shows up as a size smaller than expected.
std::vector<StreamInfo> Streams(IWMProfile* p)
{
    std::vector<StreamInfo> out;
    DWORD n = 0;
    p->GetStreamCount(&n);
    for (DWORD i = 0; i < n; i++) {
        CComPtr<IWMStreamConfig> c;
        if (FAILED(p->GetStream(i, &c)))
            continue;
        StreamInfo s = {};
        c->GetStreamType(&s.type);
        c->GetStreamNumber(&s.number);
        CComPtr<IWMVideoMediaProps> v;
        // The video interface is asked for instead of comparing the type first: an audio stream
        // refuses it and keeps the spacing of 0.
        if (SUCCEEDED(c->QueryInterface(IID_IWMVideoMediaProps, reinterpret_cast<void**>(&v))) && v)
            v->GetMaxKeyFrameSpacing(&s.keySpacing);
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST(WmProfile, AudioFormatCandidatesAndTheirChoice)
{
    const WMAudioStreamDesc want = {192240, 0x161, 44100, 2};
    const WAVEFORMATEX a = Wave(0x161, 44100, 2, 24000, 4096);   // 192,000 bit/s: -240
    const WAVEFORMATEX b = Wave(0x161, 44100, 2, 24032, 2048);   // 192,256 bit/s: +16
    const WAVEFORMATEX c = Wave(0x161, 44100, 2, 24062, 1024);   // +256: too far
    const WAVEFORMATEX d = Wave(0x161, 48000, 2, 24000, 512);    // other rate
    const WAVEFORMATEX e = Wave(0x162, 44100, 2, 24000, 512);    // other tag
    const WAVEFORMATEX f = Wave(0x161, 44100, 2, 24000, 2048);   // equal block to b, later
    const WAVEFORMATEX* list[] = {&a, &b, &c, &d, &e};
    // Only a and b pass the filter, with blocks of 4096 and 2048. The rejected c, d and e have
    // smaller blocks than both, so letting one through by mistake would change this answer.
    EXPECT_EQ(1, SelectAudioFormat(list, 5, want, TRUE));    // smallest block with video
    EXPECT_EQ(0, SelectAudioFormat(list, 5, want, FALSE));   // largest without
    // Both formats pass with a block of 2048. The expected index 1 shows that the comparison
    // accepts equality in both directions, and that b being closer in bit rate (+16 against -240)
    // does not count.
    const WAVEFORMATEX* tie[] = {&b, &f};
    EXPECT_EQ(1, SelectAudioFormat(tie, 2, want, TRUE));     // a later equal one replaces
    EXPECT_EQ(1, SelectAudioFormat(tie, 2, want, FALSE));
    // Each entry fails for a different reason: bit rate, sample rate, tag. The result must be -1,
    // since 0 is a valid index.
    const WAVEFORMATEX* none[] = {&c, &d, &e};
    EXPECT_EQ(-1, SelectAudioFormat(none, 3, want, TRUE));
}

// There is no runtime check here, so these refusals have to come before the Windows Media DLL is
// needed.
TEST(WmProfile, CustomProfileArguments)
{
    IWMProfile* p = NULL;
    // The array really holds 64 usable descriptors, so the count is the only thing wrong in the
    // first call. ASF stream numbers run from 1 to 63.
    std::vector<WMVideoStreamDesc> many(64, WMVideoStreamDesc{MAKEFOURCC('W', 'M', 'V', '2'), 500000, 240, 320, 30, 0, 10});
    EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(NULL, NULL, 64, many.data(), &p));
    EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(NULL, NULL, 1, NULL, &p));
    EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(NULL, NULL, 1, many.data(), NULL));
    many[0].dwFPS = 0;
    EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(NULL, NULL, 1, many.data(), &p));
    // p is a raw pointer that nothing releases, so a failed call must not leave an object in it.
    EXPECT_EQ(nullptr, p);
}

// Each case has its own scope, so its profile pointer starts out null and is released before the
// next case begins.
TEST(WmProfile, StreamsFollowTheDescriptors)
{
    if (!RuntimeAvailable())
        GTEST_SKIP() << "no Windows Media profile runtime (wmvcore.dll) in the test folder";
    const WMAudioStreamDesc audio = {192240, 0x161, 44100, 2};
    const WMVideoStreamDesc video = {MAKEFOURCC('W', 'M', 'V', '2'), 694000, 480, 640, 30, 0, 4};
    {
        CComPtr<IWMProfile> p;
        ASSERT_EQ(S_OK, CreateCustomProfile(&audio, NULL, 1, &video, &p));
        std::vector<StreamInfo> s = Streams(p);
        // The size is asserted before any indexing, because a failed ASSERT leaves the test and
        // keeps s[0] and s[1] within the vector.
        ASSERT_EQ(2u, s.size());
        EXPECT_TRUE(IsEqualGUID(WMMEDIATYPE_Audio, s[0].type));
        EXPECT_EQ(1, s[0].number);
        EXPECT_TRUE(IsEqualGUID(WMMEDIATYPE_Video, s[1].type));
        EXPECT_EQ(2, s[1].number);
        // The descriptor's last value, 4 seconds, times 10,000,000 units of 100 ns.
        EXPECT_EQ(40000000, s[1].keySpacing);
    }
    {
        CComPtr<IWMProfile> p;
        ASSERT_EQ(S_OK, CreateCustomProfile(NULL, NULL, 1, &video, &p));
        ASSERT_EQ(1u, Streams(p).size());
        EXPECT_TRUE(IsEqualGUID(WMMEDIATYPE_Video, Streams(p)[0].type));
    }
    {
        CComPtr<IWMProfile> p;
        ASSERT_EQ(S_OK, CreateCustomProfile(&audio, NULL, 0, NULL, &p));
        ASSERT_EQ(1u, Streams(p).size());
        EXPECT_TRUE(IsEqualGUID(WMMEDIATYPE_Audio, Streams(p)[0].type));
    }
    {   // Two video streams: a bit-rate exclusion over streams 2 and 3.
        WMVideoStreamDesc two[2] = {video, video};
        two[1].dwBitrate = 300000;
        CComPtr<IWMProfile> p;
        ASSERT_EQ(S_OK, CreateCustomProfile(NULL, NULL, 2, two, &p));
        // Only the number of exclusion objects is checked, not which streams they contain.
        DWORD n = 0;
        p->GetMutualExclusionCount(&n);
        EXPECT_EQ(1u, n);
    }
    {   // No format of the codec list fits these numbers.
        // Tag, rate and channels equal those of the audio case that succeeded, so the 5000 bit/s
        // alone rules out a match. The video case below likewise changes only the codec, and each
        // kind has its own error code.
        WMAudioStreamDesc odd = {5000, 0x161, 44100, 2};
        CComPtr<IWMProfile> p;
        EXPECT_EQ(WM_E_NO_AUDIO_CODEC_FORMAT, CreateCustomProfile(&odd, NULL, 0, NULL, &p));
        WMVideoStreamDesc other = video;
        other.dwFourCC = MAKEFOURCC('W', 'M', 'V', '9');
        EXPECT_EQ(WM_E_NO_VIDEO_CODEC_FORMAT, CreateCustomProfile(NULL, NULL, 1, &other, &p));
    }
}

TEST(WmProfile, AsfWriterSetUpWithFlagsKeySpacingAndProfileFile)
{
    if (!RuntimeAvailable())
        GTEST_SKIP() << "no Windows Media profile runtime (wmvcore.dll) in the test folder";
    CComPtr<IGraphBuilder> g;
    ASSERT_HRESULT_SUCCEEDED(g.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER));
    if (FAILED(AddFilterByCLSID(g, CLSID_WMAsfWriter, WM_ASF_WRITER_NAME)))
        GTEST_SKIP() << "no WM Asf Writer in this prefix";
    CComPtr<IConfigAsfWriter> config;
    // Fetched once and used for every case below, so the writer stays the same while its profile
    // is replaced.
    ASSERT_EQ(S_OK, FindFilterInterface(g, WM_ASF_WRITER_NAME, IID_IConfigAsfWriter, reinterpret_cast<void**>(&config)));

    RecordProfile rp;
    memset(&rp, 0, sizeof(rp));
    lstrcpyW(rp.wszOutputFileName, L"C:\\wm-setup.wmv");
    rp.VideoType = RP_VIDEO_WMV;
    rp.AudioType = RP_AUDIO_WMA;
    rp.nOutputWidth = 320;
    rp.nOutputHeight = 240;
    rp.dwVBitrate = 694000;
    rp.dwVFrameRate = 30;
    rp.dwABitrate = 192240;
    rp.dwASampleRate = 44100;
    rp.dwAChannels = 2;
    // A profile file that does not exist falls back to the built profile.
    lstrcpyW(rp.szCustomProfilePath, L"C:\\no such profile.prx");

    // With flag 2 only the video stream is left, with flag 8 only the audio stream. Spacing -1
    // selects the default of 10 seconds (100,000,000 units) and 4 gives 40,000,000. In the last
    // case keys is never compared, as there is no video stream.
    struct Case { DWORD flags; int spacing; size_t streams; GUID first; LONGLONG keys; };
    const Case cases[] = {
        {0, -1, 2, WMMEDIATYPE_Audio, 100000000},
        {2, 4, 1, WMMEDIATYPE_Video, 40000000},
        {8, 0, 1, WMMEDIATYPE_Audio, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, ConfigWMVEncorder(g, &rp, c.flags, c.spacing, NULL)) << c.flags;
        CComPtr<IWMProfile> p;
        ASSERT_HRESULT_SUCCEEDED(config->GetCurrentProfile(&p));
        std::vector<StreamInfo> s = Streams(p);
        ASSERT_EQ(c.streams, s.size()) << c.flags;
        EXPECT_TRUE(IsEqualGUID(c.first, s[0].type)) << c.flags;
        for (const StreamInfo& i : s) {
            if (IsEqualGUID(WMMEDIATYPE_Video, i.type)) {
                EXPECT_EQ(c.keys, i.keySpacing) << c.flags;
            }
        }
    }
    CComPtr<IFileSinkFilter> sink;
    FindFilterInterface(g, WM_ASF_WRITER_NAME, IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    LPOLESTR name = NULL;
    if (sink && SUCCEEDED(sink->GetCurFile(&name, NULL)) && name) {
        EXPECT_STREQ(L"C:\\wm-setup.wmv", name);
        // GetCurFile hands over a string that the caller must free with the COM allocator.
        CoTaskMemFree(name);
    }
    // Called directly, the loader reports the missing file. The same path gave S_OK above, so the
    // fallback belongs to ConfigWMVEncorder and not to the loader.
    EXPECT_EQ(E_UNEXPECTED, LoadCustomProfile(g, &rp));

    // A zero frame rate is refused before any division.
    rp.dwVFrameRate = 0;
    rp.szCustomProfilePath[0] = 0;
    EXPECT_EQ(E_INVALIDARG, ConfigWMVEncorder(g, &rp, 0, -1, NULL));
}
