/*
 * Plays short generated sounds through the MCI-based player and checks the state it reports at
 * each stage. A test writes a WAV file into a scratch folder, opens it, starts playback and polls
 * the mode until the sound is over. The checks keep apart a sound that ran to its end, one that
 * was stopped, and one that never opened. These tests run in real time.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Program/Common/WaveSound.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// A mono 16-bit PCM WAV of ms milliseconds of a quiet tone.
std::string MakeWav(int ms)
{
    const int rate = 22050;
    int samples = rate * ms / 1000;
    std::string data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
    {
        // The sign flips every 25 samples, so a full wave takes 50 samples: 22050 / 50 gives 441
        // Hz.
        short v = (short)((i / 25) % 2 ? 800 : -800);
        data[2 * i] = (char)(v & 0xFF);
        data[2 * i + 1] = (char)((v >> 8) & 0xFF);
    }
    auto u32 = [](unsigned v) { return std::string((const char*)&v, 4); };
    auto u16 = [](unsigned short v) { return std::string((const char*)&v, 2); };
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. For 400 ms there are 8820 samples, or 17640 data bytes, giving
    // 17676.
    std::string wav = "RIFF" + u32(36 + (unsigned)data.size()) + "WAVE";
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
    wav += "data" + u32((unsigned)data.size()) + data;
    return wav;
}

// Polls the player's mode until it is not playing, at most timeoutMs.
int WaitWhilePlaying(CWaveSound& sound, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    int mode = sound.GetMode();
    // The unsigned difference stays right when the tick count wraps around.
    while (mode == CWaveSound::MODE_PLAYING && GetTickCount() - start < timeoutMs)
    {
        Sleep(20);
        mode = sound.GetMode();
    }
    return mode;
}

} // namespace

TEST(WaveSoundTest, PlaysToTheEndAndReportsIt)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.Write(L"shutter.wav", MakeWav(400)));
    CWaveSound sound;
    EXPECT_EQ(sound.GetState(), CWaveSound::STATE_NEW);
    EXPECT_FALSE(sound.Play(0)) << "not opened";
    ASSERT_TRUE(sound.Open(folder.File(L"shutter.wav").c_str())) << "MCI error " << sound.GetLastMciError();
    // A few milliseconds of rounding in the reported length are allowed.
    EXPECT_NEAR((int)sound.GetLength(), 400, 5);
    EXPECT_EQ(sound.GetPosition(), 0u);
    ASSERT_TRUE(sound.Play(0));
    EXPECT_EQ(WaitWhilePlaying(sound, 10000), CWaveSound::MODE_ENDED) << "played to its end";
    EXPECT_TRUE(sound.Close());
    EXPECT_FALSE(sound.IsOpened());
    EXPECT_FALSE(sound.Close()) << "already closed";
}

TEST(WaveSoundTest, StopGivesStoppedNotEnded)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.Write(L"long.wav", MakeWav(3000)));
    CWaveSound sound;
    ASSERT_TRUE(sound.Open(folder.File(L"long.wav").c_str()));
    ASSERT_TRUE(sound.Play(0));
    Sleep(100);
    ASSERT_TRUE(sound.Stop());
    EXPECT_EQ(sound.GetMode(), CWaveSound::MODE_STOPPED);
    // Playing again from a later position, then reopening, keeps one device.
    ASSERT_TRUE(sound.Play(2800));
    EXPECT_EQ(WaitWhilePlaying(sound, 10000), CWaveSound::MODE_ENDED);
    // Opening again without a Close is allowed and starts over at position 0.
    ASSERT_TRUE(sound.Open(folder.File(L"long.wav").c_str()));
    EXPECT_EQ(sound.GetPosition(), 0u);
}

TEST(WaveSoundTest, AMissingOrBrokenFileDoesNotOpen)
{
    CScratchFolder folder;
    CWaveSound sound;
    EXPECT_FALSE(sound.Open(folder.File(L"none.wav").c_str()));
    // The failed open leaves an error code, while length and mode can still be asked for and
    // answer 0 and MODE_OTHER.
    EXPECT_NE(sound.GetLastMciError(), 0u);
    EXPECT_EQ(sound.GetLength(), 0u);
    EXPECT_EQ(sound.GetMode(), CWaveSound::MODE_OTHER);
    ASSERT_TRUE(folder.Write(L"broken.wav", "RIFF\x10\0\0\0WAVEjunkjunk"));
    EXPECT_FALSE(sound.Open(folder.File(L"broken.wav").c_str()));
}
