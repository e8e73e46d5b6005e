// Recordings of every format and delivery policy through real graphs. Each test writes its
// file and the expectations that the ffprobe check (a ctest of its own) reads; the test itself
// reads AVI and WAV files back with its own reader and checks the pictures and the times.
#include <gtest/gtest.h>

#include <string.h>

#include "Tapewell/tests/Support/AviReader.h"
#include "Tapewell/tests/Support/Expectations.h"
#include "Tapewell/tests/Support/Recording.h"
#include "Tapewell/OutsideInterfaces/MpegMuxer.h"
#include "Tapewell/OutsideInterfaces/MpegVideoEncoder.h"
#include "Tapewell/OutsideInterfaces/WavWriter.h"
#include "TestSupport/Lib/PatternCheck.h"

using namespace TapewellTest;

namespace
{

// The default picture size, used for the profile, the source and the checks alike. The MPEG and DV
// recordings set sizes of their own.
const int W = 320, H = 240;

// The component a chain needs, or why it is missing here.
std::string MissingClass(REFCLSID clsid, const char* name)
{
    // Creating the object is the test for it. Only an unregistered class counts as missing; any
    // other failure gives an empty text, so the recording goes ahead and fails visibly instead of
    // being skipped.
    IBaseFilter* f = NULL;
    HRESULT hr = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    if (f)
        f->Release();
    if (hr == REGDB_E_CLASSNOTREG)
        return std::string(name) + " is not registered in this prefix";
    return "";
}

// Drops the extension and widens the name character by character, which is enough for the plain
// ASCII names used here: "AviSend.avi" becomes the output path of "AviSend".
std::wstring Base(const char* file)
{
    std::string s(file);
    s = s.substr(0, s.find_last_of('.'));
    return OutputPath(std::wstring(s.begin(), s.end()));
}

void Expect(const char* file, const Expectations& e)
{
    WriteExpectations(Base(file), e);
}

// Leaves the reason where the ffprobe check reads its expectations, so that check learns why there
// is no recording. It does not end the test; callers follow it with GTEST_SKIP.
void Skip(const char* file, const std::string& why)
{
    Expectations e;
    e.file = file;
    e.skip = why;
    Expect(file, e);
}

// The size goes into the profile and into the source alike, so by default the recorded pictures
// are as large as the generated ones. The name is widened as in Base, and the test camera is off
// unless a test asks for it.
RecordingPlan Plan(const char* file, int v, int a)
{
    RecordingPlan plan;
    plan.fileName = std::wstring(file, file + strlen(file));
    plan.profile = MakeProfile(v, a, L"", W, H);
    plan.rig.width = W;
    plan.rig.height = H;
    plan.rig.testCamera = false;
    return plan;
}

// Every video frame of stream 0 is a pattern frame, in increasing frame order.
void CheckAviPictures(const AviFile& avi, int stream, bool cameraPattern)
{
    const std::vector<AviChunk> frames = avi.StreamChunks(stream);
    ASSERT_FALSE(frames.empty());
    // Starting at -1 lets picture number 0 pass the comparison below, which is why the numbers are
    // compared as signed values.
    long previous = -1;
    int checked = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        // Every frame of short recordings, one in five of long ones.
        if (frames.size() > 60 && i % 5 != 0)
            continue;
        TestSupport::Picture pic;
        ASSERT_TRUE(TestSupport::DecodeFrame(TestPattern::PixelFormat::RGB24, W, H, &avi.bytes[frames[i].offset],
                                             frames[i].size, &pic))
            << "frame " << i;
        DWORD number = 0;
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(
            pic, TestSupport::PictureControls(), TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24), &number);
        EXPECT_TRUE(r.match) << "frame " << i << ": " << r.Describe();
        // Numbers may jump, since a frame can be dropped and long recordings are sampled; a
        // repeated or earlier picture is an error.
        EXPECT_GT((long)number, previous) << "frame " << i << " repeats or goes back";
        previous = (long)number;
        checked++;
    }
    (void)cameraPattern;
    EXPECT_GT(checked, 0);
}

// The checks that hold for each recording that is meant to succeed. A failed ASSERT in here leaves
// this function alone, and the calling test goes on with its next check.
void CheckSending(const RecordingResult& r)
{
    ASSERT_HRESULT_SUCCEEDED(r.hrBuild) << r.failure;
    ASSERT_HRESULT_SUCCEEDED(r.hrPolicy);
    EXPECT_EQ((DWORD)TPWD_RUNNING, r.stateWhileSending);
    EXPECT_HRESULT_SUCCEEDED(r.hrBlock);
}

// An AVI recording checked by the reader here and described for ffprobe.
void CheckAvi(const char* file, const RecordingResult& r, bool video, bool audio, bool camera = false)
{
    AviFile avi;
    std::string error;
    ASSERT_TRUE(ReadAvi(r.path, &avi, &error)) << error;
    // The two flags add up as 0 or 1 each, so one kind gives one stream and both give two.
    ASSERT_EQ((size_t)(video + audio), avi.streams.size());
    if (video) {
        // One frame may be counted by the filter and still miss the file when the recording ends.
        EXPECT_NEAR((double)r.videoAccepted, (double)avi.StreamChunks(0).size(), 1.0);
        EXPECT_EQ((DWORD)W, avi.width);
        EXPECT_EQ((DWORD)H, avi.height);
        EXPECT_TRUE(StrictlyIncreasing(r.times.video));
        CheckAviPictures(avi, 0, camera);
    }
    if (audio) {
        EXPECT_GT(r.audioAccepted, 0);
        // Audio times may repeat but not go back, while video times have to grow with each frame.
        EXPECT_TRUE(NeverDecreasing(r.times.audio));
        // Video takes stream 0 when it is recorded, which puts audio at 1; on its own, audio is
        // stream 0.
        EXPECT_FALSE(avi.StreamChunks(video ? 1 : 0).empty());
    }
    // Reached only if the file could be read and has the right number of streams, so ffprobe is
    // not given expectations for a recording that failed those checks.
    Expectations e;
    e.file = file;
    e.video = video;
    e.audio = audio;
    e.width = W;
    e.height = H;
    e.frames = r.videoAccepted;
    e.videoCodec = "rawvideo";
    e.audioRate = 44100;
    e.audioChannels = 2;
    Expect(file, e);
}

} // namespace

// ---- AVI (the system AVI multiplexer and File Writer) ----

TEST(RecordAvi, SendVideoAndAudio)
{
    RecordingPlan plan = Plan("AviSend.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    CheckAvi("AviSend.avi", r, true, true);
    // Both streams start together: the first times handed on are at the start.
    ASSERT_FALSE(r.times.video.empty());
    ASSERT_FALSE(r.times.audio.empty());
    // The bound is 0.1 s in units of 100 ns, about three frames. The remainder check then requires
    // the first time to be a whole number of frame durations.
    EXPECT_LT(r.times.video.front(), 1000000);
    EXPECT_EQ(0, r.times.video.front() % 333333);
}

TEST(RecordAvi, SendFromTheTestCamera)
{
    RecordingPlan plan = Plan("AviSendCamera.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    plan.rig.testCamera = true;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    // Only a build failure that names the test camera is a reason to skip; any other one falls
    // through to CheckSending and fails there.
    if (FAILED(r.hrBuild) && r.failure.find("test camera") != std::string::npos) {
        Skip("AviSendCamera.avi", "the test camera is not registered: " + r.failure);
        GTEST_SKIP() << r.failure;
    }
    CheckSending(r);
    // The recording must really come from the camera, not from the generated pattern the other
    // tests use.
    EXPECT_TRUE(r.usedCamera);
    CheckAvi("AviSendCamera.avi", r, true, true, true);
}

TEST(RecordAvi, TimeLapseOneFramePerInterval)
{
    RecordingPlan plan = Plan("AviInterval.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    plan.policy = TPWD_INTERVAL_SEND;
    plan.interval = 5000000;  // half a second
    // At one frame each half second, 3.2 s give frames at 0, 0.5 and so on up to 3.0, seven in
    // all; the limits of 5 and 8 allow for timing.
    plan.runMs = 3200;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    EXPECT_GE(r.videoAccepted, 5);
    EXPECT_LE(r.videoAccepted, 8);
    // The profile names an audio format and the source delivers sound, but time-lapse must not
    // take any of it, and the file is expected to have one stream.
    EXPECT_EQ(0, r.audioAccepted);
    // Consecutive frames from 0.
    for (size_t i = 0; i < r.times.video.size(); i++)
        EXPECT_EQ((LONGLONG)i * 333333, r.times.video[i]);
    CheckAvi("AviInterval.avi", r, true, false);
}

TEST(RecordAvi, VideoOnly)
{
    RecordingPlan plan = Plan("AviVideoOnly.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    // The profile still asks for audio, so this flag alone has to keep it out of the file.
    plan.recFlags = TPWD_RECFLAG_NO_AUDIO;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    EXPECT_EQ(0, r.audioAccepted);
    ASSERT_FALSE(r.times.video.empty());
    // With a single stream the first frame is expected at exactly 0, where the recording of both
    // streams allows a small offset.
    EXPECT_EQ(0, r.times.video.front());
    CheckAvi("AviVideoOnly.avi", r, true, false);
}

TEST(RecordAvi, AudioOnly)
{
    RecordingPlan plan = Plan("AviAudioOnly.avi", RP_VIDEO_NONE, RP_AUDIO_AVI_PCM);
    plan.recFlags = TPWD_RECFLAG_NO_VIDEO;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    EXPECT_EQ(0, r.videoAccepted);
    ASSERT_FALSE(r.times.audio.empty());
    EXPECT_EQ(0, r.times.audio.front());
    CheckAvi("AviAudioOnly.avi", r, false, true);
}

TEST(RecordAvi, PauseAndRunInTheMiddleKeepsTimesGoingForward)
{
    RecordingPlan plan = Plan("AviPauseRun.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    plan.pauseInTheMiddle = true;
    plan.runMs = 2400;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    // The times must continue after the pause; starting again from 0 would break the order.
    EXPECT_TRUE(StrictlyIncreasing(r.times.video));
    EXPECT_TRUE(NeverDecreasing(r.times.audio));
    CheckAvi("AviPauseRun.avi", r, true, true);
}

TEST(RecordAvi, StopInTheMiddleLeavesAReadableFile)
{
    RecordingPlan plan = Plan("AviStopMidway.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    // The outer graph stops before the policy goes back to block, and the file still has to be
    // complete enough for the reader.
    plan.stopWhileSending = true;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    CheckAvi("AviStopMidway.avi", r, true, true);
}

// ---- WAV (the WAV writer and the File Writer) ----

TEST(RecordWav, SendAudio)
{
    std::string why = MissingClass(CLSID_AudioRecorderWaveDest, "AudioRecorder Wave Dest");
    if (!why.empty()) {
        Skip("WavSend.wav", why);
        GTEST_SKIP() << why;
    }
    RecordingPlan plan = Plan("WavSend.wav", RP_VIDEO_NONE, RP_AUDIO_WAV);
    plan.recFlags = TPWD_RECFLAG_NO_VIDEO;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    EXPECT_GT(r.audioAccepted, 10);
    std::vector<BYTE> format, data;
    std::string error;
    ASSERT_TRUE(ReadWave(r.path, &format, &data, &error)) << error;
    // Sixteen bytes are the length of a plain PCM format, two less than WAVEFORMATEX. They cover
    // the fields read below, but not cbSize.
    ASSERT_GE(format.size(), 16u);
    const WAVEFORMATEX* wfx = reinterpret_cast<const WAVEFORMATEX*>(format.data());
    EXPECT_EQ(44100u, wfx->nSamplesPerSec);
    EXPECT_EQ(2, wfx->nChannels);
    // Every delivered buffer (100 ms of 16-bit stereo) is in the file whole, none cut short
    // (the one in flight when the recording stops may miss the closing file).
    EXPECT_EQ(0u, data.size() % 17640);
    // One buffer is 44,100 x 0.1 s x 4 bytes = 17,640 bytes, and one buffer is also the tolerance.
    EXPECT_NEAR((double)r.audioAccepted * 17640, (double)data.size(), 17640.0);
    Expectations e;
    e.file = "WavSend.wav";
    e.audio = true;
    e.audioRate = 44100;
    e.audioChannels = 2;
    Expect("WavSend.wav", e);
}

// ---- MPEG (the maker's regulator, encoders, multiplexer and dump filter) ----

namespace
{

// Shared by both policies. GTEST_SKIP returns from this function only, so the tests have nothing
// after the call that would still run.
void RecordMpeg(const char* file, DWORD policy)
{
    std::string why = MissingClass(CLSID_NorvaneMpegVideoEncoder, "Norvane MPEG Video Encoder");
    if (why.empty())
        why = MissingClass(CLSID_NorvaneMpegMuxer, "Norvane MPEG Muxer");
    if (!why.empty()) {
        Skip(file, why);
        GTEST_SKIP() << why;
    }
    RecordingPlan plan = Plan(file, RP_VIDEO_MPEG1, RP_AUDIO_MPEG1);
    // The source stays at 320 x 240 while the output is 352 x 240, so the chain has to change the
    // width; the expectations name the output size.
    plan.profile.nOutputWidth = 352;
    plan.profile.nOutputHeight = 240;
    // MPEG profiles take their rate from this float field; a zero here would be refused.
    plan.profile.fVFrameRate = 30.0f;
    plan.policy = policy;
    plan.interval = 5000000;
    // Time-lapse needs the longer run: at two frames a second, 3.2 s give about seven, clearly
    // more than the three required below.
    plan.runMs = policy == TPWD_INTERVAL_SEND ? 3200 : 2000;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    EXPECT_GT(r.videoAccepted, 3);
    EXPECT_TRUE(StrictlyIncreasing(r.times.video));
    Expectations e;
    e.file = file;
    e.video = true;
    // Time-lapse records no audio, so sound is expected under the sending policy alone.
    e.audio = policy == TPWD_SEND;
    e.width = 352;
    e.height = 240;
    e.frames = r.videoAccepted;
    Expect(file, e);
}

} // namespace

TEST(RecordMpeg, Send)
{
    RecordMpeg("MpegSend.mpg", TPWD_SEND);
}

TEST(RecordMpeg, TimeLapse)
{
    RecordMpeg("MpegInterval.mpg", TPWD_INTERVAL_SEND);
}

// ---- DV AVI (the DV Video Encoder and the AVI multiplexer) ----

namespace
{

// Follows the same course as the MPEG helper, but this result is an AVI file, so the reader here
// can open it as well.
void RecordDv(const char* file, DWORD policy)
{
    std::string why = MissingClass(CLSID_DVVideoEnc, "DV Video Encoder");
    if (!why.empty()) {
        Skip(file, why);
        GTEST_SKIP() << why;
    }
    RecordingPlan plan = Plan(file, RP_VIDEO_DVAVI, RP_AUDIO_AVI_PCM);
    // Source and output have the same size here, unlike the MPEG recordings.
    plan.rig.width = 720;
    plan.rig.height = 480;
    plan.profile.nOutputWidth = 720;
    plan.profile.nOutputHeight = 480;
    plan.policy = policy;
    plan.interval = 5000000;
    plan.runMs = policy == TPWD_INTERVAL_SEND ? 3200 : 2000;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    EXPECT_GT(r.videoAccepted, 3);
    AviFile avi;
    std::string error;
    // Only the structure is read. The pictures are DV data, which the RGB24 comparison of
    // CheckAviPictures could not decode.
    ASSERT_TRUE(ReadAvi(r.path, &avi, &error)) << error;
    Expectations e;
    e.file = file;
    e.video = true;
    e.audio = policy == TPWD_SEND;
    e.width = 720;
    e.height = 480;
    e.frames = r.videoAccepted;
    e.videoCodec = "dvvideo";
    e.audioRate = 44100;
    e.audioChannels = 2;
    Expect(file, e);
}

} // namespace

TEST(RecordDvAvi, Send)
{
    RecordDv("DvAviSend.avi", TPWD_SEND);
}

TEST(RecordDvAvi, TimeLapse)
{
    RecordDv("DvAviInterval.avi", TPWD_INTERVAL_SEND);
}

// ---- Windows Media (the WM ASF Writer and the Windows Media profile) ----

namespace
{

// One helper for video with sound, time-lapse and sound alone; the flags and the policy decide
// which streams are checked and expected.
void RecordWm(const char* file, int v, DWORD policy, DWORD flags)
{
    std::string why = MissingClass(CLSID_WMAsfWriter, "WM Asf Writer");
    if (!why.empty()) {
        Skip(file, why);
        GTEST_SKIP() << why;
    }
    RecordingPlan plan = Plan(file, v, RP_AUDIO_WMA);
    plan.policy = policy;
    plan.recFlags = flags;
    plan.interval = 5000000;
    plan.runMs = policy == TPWD_INTERVAL_SEND ? 3200 : 2000;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    CheckSending(r);
    const bool video = !(flags & TPWD_RECFLAG_NO_VIDEO);
    // Audio needs both: a policy that sends it and no flag that excludes it. Under time-lapse this
    // is false even with flags of 0.
    const bool audio = policy == TPWD_SEND && !(flags & TPWD_RECFLAG_NO_AUDIO);
    if (video) {
        EXPECT_GT(r.videoAccepted, 3);
        EXPECT_TRUE(StrictlyIncreasing(r.times.video));
    }
    if (audio) {
        EXPECT_GT(r.audioAccepted, 3);
    }
    Expectations e;
    e.file = file;
    e.video = video;
    e.audio = audio;
    e.width = W;
    e.height = H;
    e.frames = r.videoAccepted;
    e.audioChannels = 2;
    Expect(file, e);
}

} // namespace

TEST(RecordWmv, Send)
{
    RecordWm("WmvSend.wmv", RP_VIDEO_WMV, TPWD_SEND, 0);
}

TEST(RecordWmv, TimeLapse)
{
    RecordWm("WmvInterval.wmv", RP_VIDEO_WMV, TPWD_INTERVAL_SEND, 0);
}

TEST(RecordWmv, AudioOnlyWma)
{
    RecordWm("WmaSend.wma", RP_VIDEO_NONE, TPWD_SEND, TPWD_RECFLAG_NO_VIDEO);
}

// ---- a full disk ----

namespace
{

// The folder of a small volume, or why there is none.
std::wstring SmallVolume(const wchar_t* name, std::string* why)
{
    // The folder is returned whether or not the volume can be used, because a caller may still
    // write its skip note there. The text in why stays untouched when all is well, so it has to
    // come in empty.
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    std::wstring folder = std::wstring(dir) + L"\\" + name;
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        *why = "the small volume " + Narrow(folder) + " was not set up";
    else if (GetFileAttributesW((folder + L"\\NOT_A_SMALL_VOLUME").c_str()) != INVALID_FILE_ATTRIBUTES)
        *why = "no small volume could be mounted (needs root)";
    return folder;
}

// Takes a complete path, where Expect builds one in the output folder from a file name.
void WriteExpectationsAt(const std::wstring& base, const Expectations& e)
{
    WriteExpectations(base, e.Text());
}

} // namespace

TEST(RecordAvi, FullDiskStopsInTimeAndLeavesAReadableFile)
{
    std::string why;
    const std::wstring folder = SmallVolume(L"tapewell-full-a", &why);
    Expectations e;
    e.file = "AviDiskFull.avi";
    if (!why.empty()) {
        e.skip = why;
        WriteExpectationsAt(folder + L"\\AviDiskFull", e);
        GTEST_SKIP() << why;
    }
    RecordingPlan plan = Plan("AviDiskFull.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    // Replaces the name set by Plan with one that leads out of the output folder and into the
    // small volume.
    plan.fileName = L"..\\tapewell-full-a\\AviDiskFull.avi";
    plan.runMs = 2500;   // about 17 MB of pictures for a 4 MB volume
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    // CheckSending is not used here, since it would demand a successful switch to block, and the
    // disk error is expected from exactly that call.
    ASSERT_HRESULT_SUCCEEDED(r.hrPolicy);
    // The start succeeds because there is still room; the error met while writing is reported when
    // the recording is ended.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), r.hrBlock);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), r.last);
    EXPECT_GT(r.videoAccepted, 3);
    // One picture is 320 x 240 x 3 = 230,400 bytes, so 4 MB hold about 18. Twenty or more accepted
    // would mean that the filter went on taking frames after the disk was full.
    EXPECT_LT(r.videoAccepted, 20);
    AviFile avi;
    std::string error;
    ASSERT_TRUE(ReadAvi(r.path, &avi, &error)) << error;
    // The frames accepted before the disk filled must be in the file, apart from at most one.
    EXPECT_NEAR((double)r.videoAccepted, (double)avi.StreamChunks(0).size(), 1.0);
    CheckAviPictures(avi, 0, false);
    e.video = true;
    e.audio = true;
    e.width = W;
    e.height = H;
    e.frames = r.videoAccepted;
    e.audioRate = 44100;
    e.audioChannels = 2;
    WriteExpectationsAt(folder + L"\\AviDiskFull", e);
}

TEST(RecordAvi, NoRoomToStartIsADiskFullError)
{
    std::string why;
    const std::wstring folder = SmallVolume(L"tapewell-full-b", &why);
    if (!why.empty())
        GTEST_SKIP() << why;
    // Leave half a megabyte.
    ULARGE_INTEGER avail = {}, total = {}, free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), &avail, &total, &free));
    const std::wstring filler = folder + L"\\filler.bin";
    HANDLE h = CreateFileW(filler.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::vector<BYTE> block(65536, 0x5A);
    // The comparison keeps the unsigned subtraction from wrapping when less than half a megabyte
    // is free. With 4,194,304 bytes free, 3,670,016 are to be filled, which is 56 blocks.
    ULONGLONG left = avail.QuadPart > 512 * 1024 ? avail.QuadPart - 512 * 1024 : 0;
    while (left > 0) {
        DWORD n = left < block.size() ? (DWORD)left : (DWORD)block.size(), written = 0;
        // Without this exit a volume that fills early would keep the loop going for ever, since
        // left would no longer shrink.
        if (!WriteFile(h, block.data(), n, &written, NULL) || written == 0)
            break;
        left -= written;
    }
    // The filler was opened without sharing, so it is closed before the recording starts and
    // before it is deleted at the end.
    CloseHandle(h);

    RecordingPlan plan = Plan("AviNoRoom.avi", RP_VIDEO_AVI, RP_AUDIO_AVI_PCM);
    plan.fileName = L"..\\tapewell-full-b\\AviNoRoom.avi";
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    // Here the switch itself must fail, unlike in the test above, where the room ran out later.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), r.hrPolicy);
    EXPECT_EQ((DWORD)0, r.stateWhileSending);
    // No frame may be taken for a recording that did not start.
    EXPECT_EQ(0, r.videoAccepted);
    // Gives the space back, so that a later run on the same volume can measure and fill it again.
    DeleteFileW(filler.c_str());
    DeleteFileW(r.path.c_str());
}
