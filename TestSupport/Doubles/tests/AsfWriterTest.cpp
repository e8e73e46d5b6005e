// The WM ASF Writer double with a profile built through the profile runtime double, as the
// dump filter builds it: empty profile, codec formats, streams, mutual exclusion.
#include "Outside/tests/GraphTestUtil.h"
#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"

namespace {

// The runtime as the dump filter reaches it: "wmvcore.dll" by name.
CComPtr<IWMProfileManager> ProfileManager()
{
    // Stays null when the module or its export is missing, so callers have to test the result
    // before using it.
    CComPtr<IWMProfileManager> pm;
    // The module is not freed here: the code of the returned object lies in it, and unloading
    // would leave the vtable of that object pointing nowhere.
    HMODULE h = LoadLibraryW(WMVCORE_DLL_NAME);
    if (!h) return pm;
    PFN_WMCreateProfileManager create =
        reinterpret_cast<PFN_WMCreateProfileManager>(GetProcAddress(h, WMCREATEPROFILEMANAGER_NAME));
    if (create) create(&pm);
    return pm;
}

// Searches the codec list for an audio format with the wanted rate, channels and bit rate, then
// copies its media type into a new stream of the profile. The first match wins and ends the
// search.
HRESULT AddAudioStream(IWMProfileManager* pm, IWMProfile* profile, DWORD rate, WORD channels, DWORD bps)
{
    CComPtr<IWMCodecInfo> ci = Query<IWMCodecInfo>(pm, IID_IWMCodecInfo);
    if (!ci) return E_NOINTERFACE;
    // Starts at 0 so that a failed count call means no loop passes, and the search ends in the
    // "not found" code below.
    DWORD codecs = 0;
    ci->GetCodecInfoCount(WMMEDIATYPE_Audio, &codecs);
    for (DWORD c = 0; c < codecs; ++c) {
        DWORD formats = 0;
        ci->GetCodecFormatCount(WMMEDIATYPE_Audio, c, &formats);
        for (DWORD f = 0; f < formats; ++f) {
            CComPtr<IWMStreamConfig> sc;
            if (FAILED(ci->GetCodecFormat(WMMEDIATYPE_Audio, c, f, &sc))) continue;
            CComPtr<IWMMediaProps> props = Query<IWMMediaProps>(sc, IID_IWMMediaProps);
            DWORD cb = 0;
            // The first call only asks for the size. The second fills buf, and mt and w are mere
            // views into that memory, so buf has to live until SetMediaType has returned.
            props->GetMediaType(NULL, &cb);
            std::vector<BYTE> buf(cb);
            WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(buf.data());
            props->GetMediaType(mt, &cb);
            const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
            // Both sides are made signed before subtracting; unsigned, a format below the wanted
            // rate would wrap to a huge value. For 128000, 16031 bytes per second gives 128248 and
            // a difference of 248, which passes, while 16032 gives 256 and is skipped.
            long diff = static_cast<long>(w->nAvgBytesPerSec * 8) - static_cast<long>(bps);
            if (w->wFormatTag != 0x161 || w->nSamplesPerSec != rate || w->nChannels != channels || diff < -249 || diff > 249)
                continue;
            // The configuration from the codec list serves only as the source of the media type;
            // the profile gets a stream made by itself.
            CComPtr<IWMStreamConfig> stream;
            HRESULT hr = profile->CreateNewStream(WMMEDIATYPE_Audio, &stream);
            if (FAILED(hr)) return hr;
            CComPtr<IWMMediaProps> sp = Query<IWMMediaProps>(stream, IID_IWMMediaProps);
            stream->SetStreamNumber(1);
            stream->SetStreamName(L"Audio Stream");
            stream->SetConnectionName(L"Audio");
            // Taken from the format rather than from bps, which may be up to 249 off, so that the
            // stream and its format state the same rate.
            stream->SetBitrate(w->nAvgBytesPerSec * 8);
            hr = sp->SetMediaType(mt);
            // Added only once the media type has been accepted; after a failure the profile has no
            // half-configured stream.
            if (SUCCEEDED(hr)) hr = profile->AddStream(stream);
            return hr;
        }
    }
    // Reached when no format fits or the list is empty. RefusesBadProfilesAndKeepsItsPins expects
    // exactly this value.
    return static_cast<HRESULT>(0xC00D0BC2L);
}

// Unlike the audio helper this does no search: it takes the first format of the first video codec
// as a template and overwrites size, bit rate and frame time. The caller chooses the stream
// number, and fps must not be 0 because it is a divisor.
HRESULT AddVideoStream(IWMProfileManager* pm, IWMProfile* profile, WORD number, LONG w, LONG h, DWORD fps, DWORD bps)
{
    CComPtr<IWMCodecInfo> ci = Query<IWMCodecInfo>(pm, IID_IWMCodecInfo);
    CComPtr<IWMStreamConfig> sc;
    HRESULT hr = ci->GetCodecFormat(WMMEDIATYPE_Video, 0, 0, &sc);
    if (FAILED(hr)) return hr;
    CComPtr<IWMMediaProps> props = Query<IWMMediaProps>(sc, IID_IWMMediaProps);
    DWORD cb = 0;
    props->GetMediaType(NULL, &cb);
    std::vector<BYTE> buf(cb);
    WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(buf.data());
    props->GetMediaType(mt, &cb);
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    // The template must be WMV2, as the changes below keep its compression and set only size and
    // rates.
    if (vih->bmiHeader.biCompression != MAKEFOURCC('W', 'M', 'V', '2')) return static_cast<HRESULT>(0xC00D0BC4L);
    vih->dwBitRate = bps;
    // Both rectangles follow the picture size; their left and top edges stay as the template has
    // them.
    vih->rcSource.right = vih->rcTarget.right = w;
    vih->rcSource.bottom = vih->rcTarget.bottom = h;
    vih->bmiHeader.biWidth = w;
    vih->bmiHeader.biHeight = h;
    // Frame time in units of 100 ns, rounded down: 30 fps gives 333333 and 15 fps gives 666666.
    vih->AvgTimePerFrame = 10000000 / fps;
    CComPtr<IWMStreamConfig> stream;
    hr = profile->CreateNewStream(WMMEDIATYPE_Video, &stream);
    if (FAILED(hr)) return hr;
    // Quality and key frame spacing exist only on the video interface, which also inherits
    // SetMediaType, so one pointer serves for all three calls.
    CComPtr<IWMVideoMediaProps> vp = Query<IWMVideoMediaProps>(stream, IID_IWMVideoMediaProps);
    if (!vp) return E_NOINTERFACE;
    vp->SetQuality(80);
    // Ten seconds in 100 ns units, that is 100000000.
    vp->SetMaxKeyFrameSpacing(10LL * 10000000);
    stream->SetStreamNumber(number);
    stream->SetStreamName(L"Video Stream");
    stream->SetConnectionName(L"Video");
    stream->SetBitrate(bps);
    hr = vp->SetMediaType(mt);
    if (SUCCEEDED(hr)) hr = profile->AddStream(stream);
    return hr;
}

// Finds the first pin whose first offered media type has the given major type. The caller owns the
// returned reference; null means no pin matched.
IPin* PinOfMajorType(IBaseFilter* f, const GUID& major)
{
    CComPtr<IEnumPins> e;
    f->EnumPins(&e);
    IPin* p = NULL;
    while (e->Next(1, &p, NULL) == S_OK) {
        CComPtr<IEnumMediaTypes> types;
        AM_MEDIA_TYPE* mt = NULL;
        if (SUCCEEDED(p->EnumMediaTypes(&types)) && types->Next(1, &mt, NULL) == S_OK) {
            // The comparison is stored first because DeleteMediaType frees mt.
            bool match = mt->majortype == major;
            DeleteMediaType(mt);
            // Returned without Release, which passes the reference obtained from Next on to the
            // caller. Pins that do not match are released before the next round.
            if (match) return p;
        }
        p->Release();
    }
    return NULL;
}

// One profile to write: which streams it has, the encoded picture size, and how many frames the
// source delivers.
struct AsfCase { const wchar_t* file; bool audio, video; LONG w, h; int frames; };
class ChainFilesAsf : public ::testing::TestWithParam<AsfCase> {};

TEST_P(ChainFilesAsf, WritesTheProfilesStreams)
{
    const AsfCase c = GetParam();
    CComPtr<IWMProfileManager> pm = ProfileManager();
    ASSERT_TRUE(pm) << "no profile runtime";
    CComPtr<IWMProfile> profile;
    ASSERT_EQ(S_OK, pm->CreateEmptyProfile(WMT_VER_7_0, &profile));
    ASSERT_EQ(S_OK, profile->SetName(L"Custom Profile"));
    // Audio is stream 1 and video stream 2, and video keeps number 2 even when it is the only
    // stream.
    if (c.audio) {
        ASSERT_EQ(S_OK, AddAudioStream(pm, profile, 44100, 2, 128000));
    }
    if (c.video) {
        ASSERT_EQ(S_OK, AddVideoStream(pm, profile, 2, c.w, c.h, 30, 1000000));
    }

    // Filled in by OutputPath; it decides below whether the reference picture is written and
    // whether the output file stays.
    bool keep = false;
    std::wstring path = OutputPath(c.file, &keep);
    CComPtr<IBaseFilter> asf = MakeFilter(CLSID_WMAsfWriter);
    ASSERT_TRUE(asf);
    CComPtr<IConfigAsfWriter> cfg = Query<IConfigAsfWriter>(asf, IID_IConfigAsfWriter);
    ASSERT_TRUE(cfg);
    // Must come before the pin searches below, since the input pins of the writer follow from the
    // streams of the profile.
    ASSERT_EQ(S_OK, cfg->ConfigureFilterUsingProfile(profile));
    CComPtr<IServiceProvider> sp = Query<IServiceProvider>(asf, IID_IServiceProvider);
    ASSERT_TRUE(sp);
    CComPtr<IWMWriterAdvanced2> adv;
    ASSERT_EQ(S_OK, sp->QueryService(IID_IWMWriterAdvanced2, IID_IWMWriterAdvanced2, reinterpret_cast<void**>(&adv)));
    DWORD one = 1;
    // Inputs count from 0, so input 1 exists only when the profile has both streams. The 4 is the
    // size in bytes of the DWORD passed.
    if (c.audio && c.video) {
        EXPECT_EQ(S_OK, adv->SetInputSetting(1, L"DeinterlaceMode", WMT_TYPE_DWORD, reinterpret_cast<BYTE*>(&one), 4));
    }
    CComPtr<IFileSinkFilter2> sink = Query<IFileSinkFilter2>(asf, IID_IFileSinkFilter2);
    ASSERT_EQ(S_OK, sink->SetFileName(path.c_str(), NULL));
    // Lets a file left by an earlier run be replaced.
    ASSERT_EQ(S_OK, sink->SetMode(AM_FILE_OVERWRITE));

    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(asf, L"WM Asf Writer"));
    if (c.video) {
        // The source draws 320x240 in every case, so the 160x120 profile also checks that the
        // writer takes a picture larger than the one it encodes.
        CComPtr<IBaseFilter> v = PatternSource(PIXEL_RGB24, 320, 240, c.frames);
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(v, L"WMV Dummy Source(Video)"));
        CComPtr<IPin> out, in;
        out.p = FirstPin(v, PINDIR_OUTPUT);
        // Assigned to the raw member because PinOfMajorType already returns an owned reference;
        // the usual assignment would add a second one and leak the pin.
        in.p = PinOfMajorType(asf, MEDIATYPE_Video);
        ASSERT_TRUE(in);
        ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(out, in, NULL));
    }
    if (c.audio) {
        CComPtr<IBaseFilter> a = ToneSource(44100, 2, 997.0, 4410, 10);
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(a, L"WMV Dummy Source(Audio)"));
        CComPtr<IPin> out, in;
        out.p = FirstPin(a, PINDIR_OUTPUT);
        in.p = PinOfMajorType(asf, MEDIATYPE_Audio);
        ASSERT_TRUE(in);
        // PCM of another rate and channel count than the profile's is taken, as the system
        // writer resamples it.
        CMediaType otherRate = PcmType(22050, 1);
        EXPECT_EQ(S_OK, in->QueryAccept(&otherRate));
        ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(out, in, NULL));
    }
    ASSERT_EQ(S_OK, RunToCompletion(graph, 30000));
    std::vector<BYTE> d = ReadWholeFile(path);
    // An ASSERT rather than an EXPECT, so that the comparison of the first four bytes cannot read
    // past the end of a short file.
    ASSERT_GT(d.size(), 8192u);
    static const BYTE header[4] = {0x30, 0x26, 0xB2, 0x75};
    EXPECT_EQ(0, memcmp(d.data(), header, 4));
    // Only at 320x240 do the encoded picture and the source pattern have the same size, so that
    // pixels can be compared one to one.
    if (keep && c.video && c.w == 320 && c.h == 240) {
        // The third frame as top-down BGR, for the reader to compare with what it decodes.
        std::vector<BYTE> frame(320 * 240 * 3);
        // Rows follow each other without padding, three bytes per pixel: x = 1, y = 1 lands at
        // (320 + 1) * 3 = 963. Frame index 2 is the third frame, counting from 0.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) PatternPixel(2, x, y, &frame[(static_cast<size_t>(y) * 320 + x) * 3]);
        std::wstring ref = path + L".frame2.bgr";
        HANDLE h = CreateFileW(ref.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD n = 0;
        WriteFile(h, frame.data(), static_cast<DWORD>(frame.size()), &n, NULL);
        CloseHandle(h);
    }
    // A failed ASSERT above leaves the function early, so the file then stays on disk.
    if (!keep) DeleteFileW(path.c_str());
}

// Covers both streams, video alone and audio alone. The zeros of the last case are never used as a
// size or frame count, because the video branches are skipped.
INSTANTIATE_TEST_SUITE_P(Profiles, ChainFilesAsf,
                         ::testing::Values(AsfCase{L"pcm-s16le_rawvideo_320x240_20f.asf", true, true, 320, 240, 20},
                                           AsfCase{L"none_rawvideo_160x120_9f.asf", false, true, 160, 120, 9},
                                           AsfCase{L"pcm-s16le_none_0x0_0f.asf", true, false, 0, 0, 0}));

// Offers one writer a null pointer, a profile without streams and one with an absurd size, each of
// which must be refused, then a good one. The good profile comes last to show that earlier
// refusals do not block a later configuration.
TEST(AsfWriterDouble, RefusesBadProfilesAndKeepsItsPins)
{
    CComPtr<IWMProfileManager> pm = ProfileManager();
    ASSERT_TRUE(pm);
    CComPtr<IBaseFilter> asf = MakeFilter(CLSID_WMAsfWriter);
    CComPtr<IConfigAsfWriter> cfg = Query<IConfigAsfWriter>(asf, IID_IConfigAsfWriter);
    EXPECT_EQ(E_POINTER, cfg->ConfigureFilterUsingProfile(NULL));
    CComPtr<IWMProfile> empty;
    ASSERT_EQ(S_OK, pm->CreateEmptyProfile(WMT_VER_7_0, &empty));
    EXPECT_EQ(E_INVALIDARG, cfg->ConfigureFilterUsingProfile(empty));
    // No audio format of 44.1 kHz at 1 kbit/s: the codec search fails as on Windows.
    EXPECT_EQ(static_cast<HRESULT>(0xC00D0BC2L), AddAudioStream(pm, empty, 44100, 2, 1000));
    CComPtr<IWMProfile> absurd;
    ASSERT_EQ(S_OK, pm->CreateEmptyProfile(WMT_VER_7_0, &absurd));
    // Building the profile has to succeed even at a width of 100000; the refusal is expected from
    // the writer, when it is configured.
    ASSERT_EQ(S_OK, AddVideoStream(pm, absurd, 2, 100000, 240, 30, 100000));
    EXPECT_EQ(E_INVALIDARG, cfg->ConfigureFilterUsingProfile(absurd));
    CComPtr<IWMProfile> good;
    ASSERT_EQ(S_OK, pm->CreateEmptyProfile(WMT_VER_7_0, &good));
    // Needs a 48 kHz mono format in the codec list within 249 bit/s of 64000.
    ASSERT_EQ(S_OK, AddAudioStream(pm, good, 48000, 1, 64000));
    ASSERT_EQ(S_OK, AddVideoStream(pm, good, 2, 320, 240, 15, 300000));
    ASSERT_EQ(S_OK, cfg->ConfigureFilterUsingProfile(good));
    CComPtr<IPin> pin;
    EXPECT_EQ(S_OK, asf->FindPin(L"Audio Input 01", &pin));
    // Emptied before reuse: &pin hands out the bare pointer, and a second FindPin would overwrite
    // the first reference without releasing it.
    pin.Release();
    EXPECT_EQ(S_OK, asf->FindPin(L"Video Input 01", &pin));
    CComPtr<IWMProfile> current;
    EXPECT_EQ(S_OK, cfg->GetCurrentProfile(&current));
    // Compares addresses, so the writer has to return the very object it was given, not an equal
    // copy.
    EXPECT_TRUE(current == good.p);
}

// Loads a profile from its XML text instead of building it call by call, and checks that the
// writer accepts the result.
TEST(WmProfileDouble, LoadsAProfileText)
{
    CComPtr<IWMProfileManager> pm = ProfileManager();
    ASSERT_TRUE(pm);
    // The values agree with those used elsewhere here: tag 353 is 0x161, 8000 bytes per second is
    // the stated bitrate of 64000, and 333333 is the frame time of 30 fps.
    const wchar_t* prx =
        L"<profile version=\"589824\" storageformat=\"1\" name=\"Test\" description=\"\">"
        L"<streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" "
        L"streamname=\"Audio Stream\" inputname=\"Audio409\" bitrate=\"64000\">"
        L"<wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\">"
        L"<waveformatex wFormatTag=\"353\" nChannels=\"2\" nSamplesPerSec=\"44100\" nAvgBytesPerSec=\"8000\" "
        L"nBlockAlign=\"2973\" wBitsPerSample=\"16\"/></wmmediatype></streamconfig>"
        L"<streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" streamnumber=\"2\" bitrate=\"500000\">"
        L"<wmmediatype subtype=\"{32564D57-0000-0010-8000-00AA00389B71}\"><videoinfoheader avgtimeperframe=\"333333\">"
        L"<bitmapinfoheader biwidth=\"640\" biheight=\"480\" bibitcount=\"24\" bicompression=\"WMV2\"/>"
        L"</videoinfoheader></wmmediatype></streamconfig></profile>";
    CComPtr<IWMProfile> p;
    ASSERT_EQ(S_OK, pm->LoadProfileByData(prx, &p));
    // A failed GetStreamCount leaves this at 0, which the comparison with 2 then reports.
    DWORD n = 0;
    p->GetStreamCount(&n);
    EXPECT_EQ(2u, n);
    CComPtr<IBaseFilter> asf = MakeFilter(CLSID_WMAsfWriter);
    CComPtr<IConfigAsfWriter> cfg = Query<IConfigAsfWriter>(asf, IID_IConfigAsfWriter);
    EXPECT_EQ(S_OK, cfg->ConfigureFilterUsingProfile(p));
    CComPtr<IWMProfile> bad;
    // Well-formed XML with the wrong root element; any failure code will do.
    EXPECT_TRUE(FAILED(pm->LoadProfileByData(L"<notaprofile/>", &bad)));
}

}  // namespace
