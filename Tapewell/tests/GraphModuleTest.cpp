// The registered module, and the video pin's wait for audio of a WMV recording.
#include <gtest/gtest.h>

#include <string.h>

#include "Tapewell/TapewellLog.h"
#include "Tapewell/tests/Support/Recording.h"
#include "TestSupport/Lib/LastRelease.h"

using namespace TapewellTest;

TEST(TapewellModule, RegisteredAsTheDumperWithItsMeritAndPins)
{
    // Creation goes through the class registration, so this fails already when the module is not
    // registered.
    CComPtr<IBaseFilter> f;
    ASSERT_HRESULT_SUCCEEDED(f.CoCreateInstance(CLSID_Tapewell, NULL, CLSCTX_INPROC_SERVER));
    CComPtr<ITapewell> t;
    ASSERT_EQ(S_OK, f->QueryInterface(IID_ITapewell, reinterpret_cast<void**>(&t)));
    // 99 is not the state expected below, so a call that leaves the output untouched is noticed.
    DWORD state = 99;
    EXPECT_EQ(S_OK, t->GetDumpState(&state));
    EXPECT_EQ((DWORD)TPWD_IDLE, state);

    // The server key and the filter's entry in the legacy filter category.
    wchar_t value[MAX_PATH] = L"";
    // RegQueryValueW reads the key's default value and counts in bytes, not characters.
    LONG cb = sizeof(value);
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueW(HKEY_CLASSES_ROOT, L"CLSID\\{59BCB90D-C092-483C-9E16-73718D72090F}\\InprocServer32", value, &cb));
    const size_t n = wcslen(value);
    // The file name has 11 characters. A longer path keeps value + n - 11 inside the buffer and
    // proves that a folder stands before the name.
    ASSERT_GT(n, 11u);
    EXPECT_EQ(0, _wcsicmp(value + n - 11, L"Tapewell.ax"));

    HKEY h = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT,
                                           L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\"
                                           L"{59BCB90D-C092-483C-9E16-73718D72090F}",
                                           0, KEY_READ, &h));
    DWORD type = 0, size = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(h, L"FriendlyName", NULL, &type, reinterpret_cast<BYTE*>(value), &size));
    EXPECT_STREQ(L"Norvane WMV Dumper", value);
    BYTE data[512];
    // The previous query replaced size with the length of the friendly name. Without this reset
    // the call would be told that the buffer is only that large.
    size = sizeof(data);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(h, L"FilterData", NULL, &type, data, &size));
    RegCloseKey(h);
    // The filter data begins with its version and merit; two pins follow.
    DWORD merit = 0, pins = 0;
    memcpy(&merit, data + 4, 4);
    memcpy(&pins, data + 8, 4);
    EXPECT_EQ((DWORD)MERIT_DO_NOT_USE, merit);
    EXPECT_EQ(2u, pins);
    // The second interface goes first, so that f holds the test's one remaining reference when
    // ReleaseLast is called.
    t.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(f, "the dump filter"));
}

namespace
{

LONG g_waits = 0;
// The sink is a plain callback without a context argument, hence the global counter. The
// interlocked increment keeps the count right if lines are logged from several threads at once.
void CALLBACK CountWaits(LPCWSTR line)
{
    if (wcsstr(line, L"> rtNextAudioEnd("))
        InterlockedIncrement(&g_waits);
}

// A WMV recording whose audio goes quiet after half a second.
LONG RecordWithQuietAudio(LONG* videoAfterQuiet)
{
    // The test records twice, and the second count must not include the first.
    g_waits = 0;
    CRecordingRig rig;
    RigOptions o;
    o.testCamera = false;
    // Five buffers of 100 ms make the half second of sound.
    o.tone.maxBuffers = 5;
    EXPECT_HRESULT_SUCCEEDED(rig.Build(o)) << Narrow(rig.Failure());
    TapewellLogOverride(1);
    // The sink is in place before the policy switch, so that waits from the first frame on are
    // counted.
    TapewellLogSetSink(CountWaits);
    const std::wstring path = OutputPath(L"GraphDelayVideo.wmv");
    RecordProfile p = MakeProfile(RP_VIDEO_WMV, RP_AUDIO_WMA, path);
    rig.Tapewell()->SetProfile(&p);
    rig.Run();
    EXPECT_EQ(S_OK, rig.Tapewell()->SetDeliveryPolicy(TPWD_SEND));
    // The audio runs out during this first second. The difference taken after the next sleep
    // therefore covers video that arrives with no audio beside it.
    Sleep(1000);
    const LONG before = rig.Filter()->AcceptedCount(0);
    Sleep(1000);
    *videoAfterQuiet = rig.Filter()->AcceptedCount(0) - before;
    rig.Tapewell()->SetDeliveryPolicy(TPWD_BLOCK);
    rig.Stop();
    // The sink and the log override stay until the graph is closed, and the file is deleted only
    // after that.
    EXPECT_EQ("", rig.Close());
    TapewellLogSetSink(NULL);
    TapewellLogOverride(-1);
    DeleteFileW(path.c_str());
    return g_waits;
}

// Creates the host's key if it does not exist yet. The key lies under HKEY_LOCAL_MACHINE, so the
// test process needs the right to write there.
void SetHostValue(const std::wstring& host, DWORD value)
{
    HKEY h = NULL;
    const std::wstring key = std::wstring(TAPEWELL_REG_KEY) + L"\\" + host;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &h, NULL);
    RegSetValueExW(h, L"DelaySendingVideo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(h);
}

// The result is ignored, because a key that does not exist is the normal case at the start of a
// run.
void DeleteHostKey(const std::wstring& host)
{
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(TAPEWELL_REG_KEY) + L"\\" + host).c_str());
}

// The per-host keys of a case: none at the start (a killed run may have left one), none after.
struct CHostKeys
{
    CHostKeys()
    {
        DeleteHostKey(L"SomeOtherHost");
        DeleteHostKey(L"TapewellGraphTests");
    }
    ~CHostKeys()
    {
        DeleteHostKey(L"SomeOtherHost");
        DeleteHostKey(L"TapewellGraphTests");
    }
};

} // namespace

TEST(GraphDelaySendingVideo, VideoWaitsForAudioOnlyUnderItsOwnHostName)
{
    IBaseFilter* writer = NULL;
    // The writer is created just to learn whether it is available; the skip comes before any
    // registry key is touched.
    if (FAILED(CoCreateInstance(CLSID_WMAsfWriter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&writer))))
        GTEST_SKIP() << "no WM Asf Writer in this prefix";
    writer->Release();

    CHostKeys keys;
    SetHostValue(L"SomeOtherHost", 1);
    LONG after = 0;
    // The switch is on, but under another host's name: no wait may be logged, and video goes on at
    // nearly its full rate.
    EXPECT_EQ(0, RecordWithQuietAudio(&after));
    EXPECT_GT(after, 20);
    DeleteHostKey(L"SomeOtherHost");

    SetHostValue(L"TapewellGraphTests", 1);
    const LONG waits = RecordWithQuietAudio(&after);
    DeleteHostKey(L"TapewellGraphTests");
    // Every frame after the audio stopped waited ten rounds of 5 ms and was then written.
    EXPECT_GE(waits, 10 * 5);
    // Ten rounds of 5 ms hold each frame for about 50 ms, so one second lets through about 20
    // frames. The upper bound of 25 tells this from an undelayed stream, the lower one from a
    // blocked stream.
    EXPECT_GT(after, 5);
    EXPECT_LT(after, 25);
}
