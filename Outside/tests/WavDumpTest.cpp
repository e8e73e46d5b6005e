// The WAV writer into the system File Writer, and the file dump filter.
#include "Outside/tests/GraphTestUtil.h"
#include "Tapewell/OutsideInterfaces/DumpFilter.h"
#include "Tapewell/OutsideInterfaces/WavWriter.h"

namespace {

// Writes known data through two file-writing chains and checks the bytes on disk. WriteTone sends
// a tone through the WAV writer into the system File Writer, and CheckWav reads the header fields
// and compares the samples with a freshly computed tone; a set of formats and the probe fixture
// share both. The dump filter gets a raw stream whose blocks can be told apart, and a path it
// cannot open. Input types the WAV writer must refuse are asked about without a graph.
DWORD Le32(const std::vector<BYTE>& d, size_t at) { return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (d[at + 3] << 24); }

// block is the number of samples per channel in one delivery and blocks the number of deliveries:
// 4800 * 10 at 48000 makes one second.
struct WavCase { int rate, channels, block, blocks; };
class WavWriterGraph : public ::testing::TestWithParam<WavCase> {};

// Writes a tone; the file must be a RIFF WAVE with the exact samples and sizes.
void WriteTone(const WavCase& c, const std::wstring& path)
{
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = ToneSource(c.rate, c.channels, 1000.0, c.block, c.blocks);
    CComPtr<IBaseFilter> wav = MakeFilter(CLSID_AudioRecorderWaveDest);
    CComPtr<IBaseFilter> writer = MakeFilter(CLSID_FileWriter);
    ASSERT_TRUE(wav && writer);
    CComPtr<IFileSinkFilter> sink = Query<IFileSinkFilter>(writer, IID_IFileSinkFilter);
    ASSERT_TRUE(sink);
    // Bytes left from a longer earlier file could otherwise spoil the exact size check.
    DeleteFileW(path.c_str());
    ASSERT_HRESULT_SUCCEEDED(sink->SetFileName(path.c_str(), NULL));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"WMV Dummy Source(Audio)"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(wav, L"AudioRecorder Wave Dest"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(writer, L"File Writer"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, wav));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, wav, writer));
    // The sizes in the header stand before the samples but are known only after the last one, so
    // the file is judged only once the run has completed.
    ASSERT_EQ(S_OK, RunToCompletion(graph, 20000));
}

void CheckWav(const WavCase& c, const std::vector<BYTE>& d)
{
    // Samples are 16 bits wide, hence the 2: 4800 * 10 * 2 channels * 2 bytes = 192000.
    const DWORD dataBytes = static_cast<DWORD>(c.block * c.blocks * c.channels * 2);
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's name and size. The exact match also rules out extra chunks and stops the test before
    // the offsets below are read from a short file.
    ASSERT_EQ(44u + dataBytes, d.size());
    EXPECT_EQ(0, memcmp(d.data(), "RIFF", 4));
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44.
    EXPECT_EQ(36u + dataBytes, Le32(d, 4));
    EXPECT_EQ(0, memcmp(&d[8], "WAVEfmt ", 8));
    EXPECT_EQ(16u, Le32(d, 16));
    EXPECT_EQ(static_cast<DWORD>(c.rate), Le32(d, 24));
    // The channel count is a two-byte field; its low byte is enough for 1 or 2.
    EXPECT_EQ(c.channels, d[22]);
    EXPECT_EQ(0, memcmp(&d[36], "data", 4));
    EXPECT_EQ(dataBytes, Le32(d, 40));
    std::vector<short> expect(static_cast<size_t>(c.block) * c.blocks * c.channels);
    // The tone is computed in one piece from sample 0, so a gap, a repeat or a phase jump at a
    // block border makes the comparison fail. The 1000 Hz must match the source in WriteTone.
    FillTone(expect.data(), c.block * c.blocks, c.channels, c.rate, 1000.0, 12000.0, 0);
    EXPECT_EQ(0, memcmp(&d[44], expect.data(), dataBytes)) << "samples differ";
}

TEST_P(WavWriterGraph, WritesExactSamplesWithFinalSizes)
{
    const WavCase c = GetParam();
    std::wstring path = TempPath(L"wavwriter", L".wav");
    WriteTone(c, path);
    CheckWav(c, ReadWholeFile(path));
    DeleteFileW(path.c_str());
}

// The mono row ends on 441 * 37 = 16317 samples, or 32634 bytes, so sizes that are not round get
// tested too.
INSTANTIATE_TEST_SUITE_P(Formats, WavWriterGraph,
                         ::testing::Values(WavCase{48000, 2, 4800, 10}, WavCase{44100, 1, 441, 37},
                                           WavCase{8000, 2, 8000, 3}));

TEST(WavWriter, RefusesNonPcmAndVideo)
{
    CComPtr<IBaseFilter> wav = MakeFilter(CLSID_AudioRecorderWaveDest);
    CComPtr<IPin> in;
    in.p = FirstPin(wav, PINDIR_INPUT);
    ASSERT_TRUE(in);
    CMediaType video = VideoType(PIXEL_RGB24, 64, 64);
    EXPECT_NE(S_OK, in->QueryAccept(&video));
    CMediaType pcm = PcmType(22050, 2);
    EXPECT_EQ(S_OK, in->QueryAccept(&pcm));
    CMediaType broken = PcmType(22050, 2);
    // A block align of 0 contradicts 16-bit stereo, which needs 4. The type is otherwise valid
    // PCM, so the refusal must come from checking this field.
    reinterpret_cast<WAVEFORMATEX*>(broken.pbFormat)->nBlockAlign = 0;
    EXPECT_NE(S_OK, in->QueryAccept(&broken));
}

// The probe fixture's file: one second of a 1 kHz tone, 48 kHz stereo.
TEST(ChainFiles, WavTone)
{
    bool keep = false;
    std::wstring path = OutputPath(L"tone.wav", &keep);
    WavCase c{48000, 2, 4800, 10};
    WriteTone(c, path);
    CheckWav(c, ReadWholeFile(path));
    if (!keep) DeleteFileW(path.c_str());
}

// Untimed samples are appended in the order they come.
TEST(DumpFilter, AppendsUntimedSamplesInOrder)
{
    CMediaType mt;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Stream);
    mt.SetSubtype(&MEDIASUBTYPE_NULL);
    const int blocks = 6, size = 1000;
    // The 0 is the frame duration that other tests give as 333333; here it leaves the samples
    // without times.
    CTestPushSource* raw = new CTestPushSource(mt, size, blocks + 1, 0, [=](int i, BYTE* p, long cap) -> long {
        if (i < blocks) {
            memset(p, 'a' + i, size);
            return size;
        }
        // The last sample fills 4 bytes of a 1000-byte buffer, so the dump filter must go by the
        // sample's actual length. Despite its text it belongs at the end of the file.
        memcpy(p, "HEAD", 4);
        return 4;
    });
    CComPtr<IBaseFilter> src = Hold(raw);
    (void)raw;
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> dump = MakeFilter(CLSID_NorvaneDumpFilter);
    ASSERT_TRUE(dump);
    CComPtr<IFileSinkFilter> sink = Query<IFileSinkFilter>(dump, IID_IFileSinkFilter);
    ASSERT_TRUE(sink);
    std::wstring path = TempPath(L"dump", L".bin");
    EXPECT_EQ(E_POINTER, sink->SetFileName(NULL, NULL));
    ASSERT_HRESULT_SUCCEEDED(sink->SetFileName(path.c_str(), NULL));
    LPOLESTR cur = NULL;
    ASSERT_EQ(S_OK, sink->GetCurFile(&cur, NULL));
    EXPECT_STREQ(path.c_str(), cur);
    // GetCurFile returns a string allocated for the caller, who has to free it with CoTaskMemFree.
    CoTaskMemFree(cur);
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"source"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(dump, L"Norvane Dump Filter"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, dump));
    HRESULT hrRun = RunToCompletion(graph, 10000);
    // The file is read before the run's result is asserted, so that a failure message can say how
    // much was written.
    std::vector<BYTE> d = ReadWholeFile(path);
    ASSERT_EQ(S_OK, hrRun) << d.size() << " bytes written";
    ASSERT_EQ(static_cast<size_t>(blocks * size + 4), d.size());   // untimed: appended in order
    EXPECT_EQ('a', d[0]);
    // Block 5 is filled with 'a' + 5 = 'f' and ends at byte 5999, just before the four bytes of
    // the last sample.
    EXPECT_EQ('f', d[blocks * size - 1]);
    EXPECT_EQ(0, memcmp(&d[blocks * size], "HEAD", 4));
    DeleteFileW(path.c_str());
}

TEST(DumpFilter, UnwritablePathFailsThePause)
{
    CComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(CreateGraph(&graph));
    CComPtr<IBaseFilter> src = ToneSource(8000, 1, 440, 800, 2);
    CComPtr<IBaseFilter> dump = MakeFilter(CLSID_NorvaneDumpFilter);
    CComPtr<IFileSinkFilter> sink = Query<IFileSinkFilter>(dump, IID_IFileSinkFilter);
    // Setting the name succeeds even though the folder does not exist; the filter has to report
    // the failure when the graph is paused.
    ASSERT_HRESULT_SUCCEEDED(sink->SetFileName(L"Q:\\no\\such\\folder\\x.mpg", NULL));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(src, L"source"));
    ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(dump, L"dump"));
    ASSERT_HRESULT_SUCCEEDED(ConnectFilters(graph, src, dump));
    CComPtr<IMediaControl> control = Query<IMediaControl>(graph, IID_IMediaControl);
    EXPECT_TRUE(FAILED(control->Pause()));
    // Pause can fail after some filters have already changed state, so the graph is stopped before
    // it is released.
    control->Stop();
}

}  // namespace
