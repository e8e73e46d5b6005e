/*
 * Writes small profile files into a temporary folder and checks what CProfileCatalog and
 * CProfileLoader make of them through the Windows Media profile manager. The builders compose the
 * XML and CProfileFolder stores it. WaitLoaded has to come before a catalog's entries are
 * examined, because loading runs on its own thread; tests that use the loader directly need no
 * waiting. The last test reads the profiles that ship with the program instead. Where a test has a
 * folder of its own, it is declared before the catalog or loader and so removed after them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include "Program/Setting/ProfileCatalog.h"
#include "Program/Setting/ProfileLoader.h"
#include "Program/tests/LanguageSwitchGuard.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// The major types of audio and video streams as text; they are the GUIDs that __ParseStreams
// compares with MEDIATYPE_Audio and MEDIATYPE_Video.
const wchar_t kAudioType[] = L"{73647561-0000-0010-8000-00AA00389B71}";
const wchar_t kVideoType[] = L"{73646976-0000-0010-8000-00AA00389B71}";

// Bit rate 64000 and format tag 353 are fixed. The expected codec name, Windows Media Audio V7,
// depends on that tag.
std::wstring AudioStream(int number, int rate, int channels)
{
    return L"<streamconfig majortype=\"" + std::wstring(kAudioType) + L"\" streamnumber=\"" + std::to_wstring(number)
        + L"\" streamname=\"Audio Stream\" inputname=\"Audio409\" bitrate=\"64000\"><wmmediatype>"
        + L"<waveformatex wFormatTag=\"353\" nChannels=\"" + std::to_wstring(channels) + L"\" nSamplesPerSec=\""
        + std::to_wstring(rate) + L"\" nAvgBytesPerSec=\"8000\" nBlockAlign=\"2973\" wBitsPerSample=\"16\"/>"
        + L"</wmmediatype></streamconfig>";
}

// timePerFrame is in units of 100 nanoseconds, so 333333 stands for 30 frames a second. The bit
// rate is written twice, for the stream and for its video header, and the two agree.
std::wstring VideoStream(int number, int width, int height, long long timePerFrame, int bitrate)
{
    return L"<streamconfig majortype=\"" + std::wstring(kVideoType) + L"\" streamnumber=\"" + std::to_wstring(number)
        + L"\" streamname=\"Video Stream\" inputname=\"Video409\" bitrate=\"" + std::to_wstring(bitrate)
        + L"\"><wmmediatype><videoinfoheader dwbitrate=\"" + std::to_wstring(bitrate) + L"\" avgtimeperframe=\""
        + std::to_wstring(timePerFrame) + L"\"><bitmapinfoheader biwidth=\"" + std::to_wstring(width)
        + L"\" biheight=\"" + std::to_wstring(height) + L"\" bibitcount=\"24\" bicompression=\"WMV3\"/>"
        + L"</videoinfoheader></wmmediatype></streamconfig>";
}

// This name ends up in szName, while the loader filters on the file name; the tests therefore give
// the same text to both.
std::wstring Profile(const std::wstring& name, const std::wstring& streams)
{
    return L"<profile version=\"589824\" name=\"" + name + L"\" description=\"\">" + streams + L"</profile>";
}

// A temporary profile folder; removes its files and itself.
class CProfileFolder
{
public:
    // The process id keeps test programs running at the same time apart. Tests within one run
    // reuse the same path in turn, each starting with a new folder because the destructor removes
    // the last one.
    CProfileFolder()
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"ProfileCatalogTest" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_path.c_str(), NULL);
    }
    // RemoveDirectoryW takes only an empty folder, so the files and subfolders written through
    // this object go first.
    ~CProfileFolder()
    {
        for (const std::wstring& name : m_files)
            DeleteFileW((m_path + L"\\" + name).c_str());
        for (const std::wstring& name : m_dirs)
            RemoveDirectoryW((m_path + L"\\" + name).c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    void Write(const std::wstring& name, const std::wstring& text)
    {
        HANDLE h = CreateFileW((m_path + L"\\" + name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        // Noted as soon as the file exists, so that the destructor deletes it whatever becomes of
        // the write.
        m_files.insert(name);
        // The text is stored as UTF-16 behind a byte order mark; LoadProfileFile passes both on to
        // the profile manager as they are.
        std::wstring body = L"\xFEFF" + text;
        DWORD written = 0;
        WriteFile(h, body.data(), static_cast<DWORD>(body.size() * sizeof(WCHAR)), &written, NULL);
        CloseHandle(h);
    }
    void MakeDir(const std::wstring& name)
    {
        ASSERT_TRUE(CreateDirectoryW((m_path + L"\\" + name).c_str(), NULL));
        m_dirs.insert(name);
    }
    LPCWSTR Path() const { return m_path.c_str(); }

private:
    std::wstring m_path;
    std::set<std::wstring> m_files, m_dirs;
};

// Bounded wait for the load thread.
bool WaitLoaded(const CProfileCatalog& catalog)
{
    // At most 1000 waits of 10 ms, about ten seconds, so a load that never finishes fails the test
    // instead of hanging it.
    for (int i = 0; i < 1000 && !catalog.IsLoaded(); ++i)
        Sleep(10);
    return catalog.IsLoaded() != FALSE;
}

// A set makes the comparison independent of the order in which the folder lists its files; it
// would also hide duplicate names.
std::set<std::wstring> EntryNames(CProfileCatalog& catalog)
{
    std::set<std::wstring> names;
    for (UINT i = 0; i < catalog.GetCount(); ++i) {
        PROFILE_ENTRY* entry = NULL;
        EXPECT_EQ(S_OK, catalog.GetEntry(i, &entry));
        EXPECT_STREQ(L"WM", entry->szKind);
        names.insert(entry->szName);
    }
    return names;
}

// The result points into the catalog's own array and must not be used after the catalog is gone.
const PROFILE_ENTRY* FindEntry(CProfileCatalog& catalog, const wchar_t* name)
{
    for (UINT i = 0; i < catalog.GetCount(); ++i) {
        PROFILE_ENTRY* entry = NULL;
        if (SUCCEEDED(catalog.GetEntry(i, &entry)) && wcscmp(entry->szName, name) == 0)
            return entry;
    }
    return NULL;
}

}  // namespace

TEST(ProfileCatalog, LoadsEveryProfileButPalAndSkipsRefusedFilesAndFolders)
{
    CProfileFolder folder;
    std::wstring streams = AudioStream(1, 44100, 2) + VideoStream(2, 640, 480, 333333, 500000);
    folder.Write(L"A.prx", Profile(L"A", streams));
    folder.Write(L"B-PAL.prx", Profile(L"B-PAL", streams));
    folder.Write(L"C-NTSC.prx", Profile(L"C-NTSC", streams));
    folder.Write(L"Broken.prx", L"not a profile");
    // A folder with a profile's file name, which the directory attribute rules out. Broken.prx
    // gets further: it is read, then refused by the profile manager. With B-PAL.prx filtered out,
    // A and C-NTSC remain.
    folder.MakeDir(L"D.prx");
    CProfileCatalog catalog(folder.Path());
    ASSERT_TRUE(WaitLoaded(catalog));
    EXPECT_EQ((std::set<std::wstring>{L"A", L"C-NTSC"}), EntryNames(catalog));
    PROFILE_ENTRY* entry = NULL;
    // The count itself is the first index out of range.
    EXPECT_EQ(E_FAIL, catalog.GetEntry(catalog.GetCount(), &entry));
}

TEST(ProfileCatalog, KeepsTheAudioAndEveryVideoStreamInOrder)
{
    CProfileFolder folder;
    // Two video streams make __ParseStreams grow its array while the first stream already owns
    // memory, so the checks below also show that its pointers survived the move.
    folder.Write(L"Two.prx", Profile(L"Two", AudioStream(1, 22050, 1) + VideoStream(2, 640, 480, 333333, 700000)
                                                + VideoStream(3, 320, 240, 666666, 300000)));
    CProfileCatalog catalog(folder.Path());
    ASSERT_TRUE(WaitLoaded(catalog));
    const PROFILE_ENTRY* entry = FindEntry(catalog, L"Two");
    ASSERT_NE(nullptr, entry);
    const PROFILE_DETAILS* d = entry->pDetails;
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(3u, d->dwStreamCount);
    ASSERT_NE(nullptr, d->pAudio);
    EXPECT_EQ(64000u, d->pAudio->dwBitrate);
    EXPECT_EQ(22050u, d->pAudio->dwWord7);
    EXPECT_EQ(1u, d->pAudio->dwWord8);
    EXPECT_STREQ(L"Windows Media Audio V7", d->pAudio->pwszCodecName);
    // Fatal on a mismatch, because the loop below indexes pVideo up to 1.
    ASSERT_EQ(2, d->wVideoCount);
    // The rates follow from the times above: 10000000 / 333333 = 30 and 10000000 / 666666 = 15.
    struct { DWORD number, width, height, fps, bitrate; } expected[] = {{2, 640, 480, 30, 700000}, {3, 320, 240, 15, 300000}};
    for (int i = 0; i < 2; ++i) {
        const STREAM_INFO& v = d->pVideo[i];
        EXPECT_EQ(expected[i].number, v.dwStreamNumber);
        EXPECT_EQ(expected[i].width, v.dwWord7);
        EXPECT_EQ(expected[i].height, v.dwWord8);
        EXPECT_EQ(expected[i].fps, v.dwFrameRate);
        EXPECT_EQ(expected[i].bitrate, v.dwBitrate);
        EXPECT_STREQ(L"Windows Media Video V9", v.pwszCodecName);
        EXPECT_STREQ(L"Video Stream", v.pwszStreamName);
        ASSERT_NE(nullptr, v.pMediaType);
        EXPECT_EQ(sizeof(VIDEOINFOHEADER), v.pMediaType->cbFormat);
    }
    // The copy owns its own strings and media types.
    EXPECT_NE(d->pVideo[0].pMediaType, d->pVideo[1].pMediaType);
    EXPECT_NE(nullptr, d->pwszFilePath);
}

TEST(ProfileCatalog, ProfileWithoutAudioHasNoAudioRecord)
{
    CProfileFolder folder;
    // A time per frame of 0 takes the branch that avoids the division in __ReadStream.
    folder.Write(L"Silent.prx", Profile(L"Silent", VideoStream(1, 640, 480, 0, 400000)));
    CProfileCatalog catalog(folder.Path());
    ASSERT_TRUE(WaitLoaded(catalog));
    const PROFILE_ENTRY* entry = FindEntry(catalog, L"Silent");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(nullptr, entry->pDetails->pAudio);
    ASSERT_EQ(1, entry->pDetails->wVideoCount);
    EXPECT_EQ(0u, entry->pDetails->pVideo[0].dwFrameRate);   // no time per frame
}

TEST(ProfileCatalog, SecondAudioStreamEndsTheParseButKeepsTheProfile)
{
    CProfileFolder folder;
    // The parse stops at stream 2, so the first audio stream is kept and the video stream behind
    // it is never reached.
    folder.Write(L"Dual.prx", Profile(L"Dual", AudioStream(1, 44100, 2) + AudioStream(2, 8000, 1)
                                                 + VideoStream(3, 640, 480, 333333, 500000)));
    CProfileLoader loader(TRUE, folder.Path());
    ASSERT_EQ(1, loader.GetLoadedCount());
    PROFILE_DETAILS* d = NULL;
    ASSERT_EQ(0u, loader.GetProfileDetails(0, &d));
    ASSERT_NE(nullptr, d->pAudio);
    EXPECT_EQ(44100u, d->pAudio->dwWord7);
    EXPECT_EQ(0, d->wVideoCount);
    // The record is the caller's own copy: first what it owns, then the record itself.
    FreeProfileDetails(d);
    delete d;
    // d still holds the deleted address here; the call has to set it to NULL even though the index
    // is refused.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_INDEX), loader.GetProfileDetails(1, &d));
    EXPECT_EQ(nullptr, d);
}

TEST(ProfileCatalog, LoaderWithoutPalExclusionDropsNtsc)
{
    CProfileFolder folder;
    std::wstring streams = VideoStream(1, 640, 480, 333333, 500000);
    folder.Write(L"A.prx", Profile(L"A", streams));
    folder.Write(L"B-PAL.prx", Profile(L"B-PAL", streams));
    folder.Write(L"C-NTSC.prx", Profile(L"C-NTSC", streams));
    // FALSE switches the filter to -NTSC, so A and B-PAL are the two that load.
    CProfileLoader loader(FALSE, folder.Path());
    EXPECT_EQ(2, loader.GetLoadedCount());
}

TEST(ProfileCatalog, MissingFolderGivesNoEntries)
{
    CProfileCatalog catalog(L"C:\\no such profile folder");
    // A folder that cannot be listed is no load error: the loader has 0 records, and Load still
    // raises m_bLoaded with a count of 0.
    ASSERT_TRUE(WaitLoaded(catalog));
    EXPECT_EQ(0u, catalog.GetCount());
    PROFILE_ENTRY* entry = NULL;
    EXPECT_EQ(E_FAIL, catalog.GetEntry(0, &entry));
}

// The profiles are released on the release thread, after the load has finished, even when
// the catalogue goes right after it was made; the last reference is the caller's.
TEST(ProfileCatalog, DestroyRightAfterCreateReleasesEveryProfile)
{
    CProfileFolder folder;
    for (int i = 0; i < 20; ++i)
        folder.Write(L"P" + std::to_wstring(i) + L".prx", Profile(L"P" + std::to_wstring(i), VideoStream(1, 640, 480, 333333, 500000)));
    // No waiting here: deletion may meet the load before, during or after its work, and several
    // rounds give different timings a chance. Nothing is asserted; the loop passes by coming to
    // its end.
    for (int round = 0; round < 5; ++round) {
        CProfileCatalog* catalog = new CProfileCatalog(folder.Path());
        delete catalog;
    }
    IWMProfile* kept = NULL;
    {
        CProfileCatalog catalog(folder.Path());
        ASSERT_TRUE(WaitLoaded(catalog));
        ASSERT_EQ(20u, catalog.GetCount());
        PROFILE_ENTRY* entry = NULL;
        ASSERT_EQ(S_OK, catalog.GetEntry(0, &entry));
        kept = entry->pDetails->pProfile;
        // The test's own reference outlives the catalog. If the loader and the catalog each gave
        // back theirs, it is the last one, and the Release below returns 0.
        kept->AddRef();
    }
    EXPECT_EQ(0u, kept->Release());
}

// The profiles that ship in the program folder, found as the program finds them (the
// language-switch component's "Profile" entry): one for each capture quality of the settings,
// in the settings' order, each with a WMA audio stream and a 640 x 480 video stream.
TEST(ShippedProfiles, AreTheSettingsQualitiesInOrderWithAudioAndVideo)
{
    CLanguageSwitchGuard languages(DeliverablesFolder().c_str());
    ASSERT_EQ(S_OK, languages.Result()) << "the shipped language-switch component";
    const std::wstring folder = DeliverablesFolder() + L"Profile";
    // Compared without regard to case, as Windows paths are.
    EXPECT_EQ(0, _wcsicmp(folder.c_str(), GetProfileFolder())) << "the component's entry";
    // The constructor without a folder leaves m_strFolder empty, so Load passes NULL and the
    // loader asks GetProfileFolder itself.
    CProfileCatalog catalog;
    ASSERT_TRUE(WaitLoaded(catalog));
    // The settings' quality combo lists strings 614 to 616 at indexes 0 to 2.
    CDeliverableModule resources(L"Resora.dll");
    ASSERT_TRUE(resources.Get());
    // One row per quality, in index order: the string that names it, then the values its video and
    // audio streams must show.
    struct Expected
    {
        UINT text;
        DWORD videoBitrate, fps, quality, audioBitrate, rate, channels;
    } expected[] = {
        {614, 250000, 30, 50, 32000, 22050, 2},
        {615, 500000, 30, 75, 64000, 44100, 2},
        {616, 1000000, 30, 90, 128000, 44100, 2},
    };
    ASSERT_EQ(3u, catalog.GetCount());
    // Order matters here, unlike in EntryNames: entry i has to match row i.
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        WCHAR text[64] = {0};
        // LoadStringW returns the number of characters, so 0 means the string is not in the
        // module; an empty text would make the prefix check on the description pass for anything.
        ASSERT_GT(LoadStringW(resources.Get(), expected[i].text, text, 64), 0);
        PROFILE_ENTRY* entry = NULL;
        ASSERT_EQ(S_OK, catalog.GetEntry(i, &entry));
        EXPECT_STREQ(L"WM", entry->szKind);
        EXPECT_STREQ(text, entry->szName);
        const PROFILE_DETAILS* d = entry->pDetails;
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(2u, d->dwStreamCount);
        EXPECT_EQ(0, wcsncmp(d->pwszDescription, text, wcslen(text))) << "the description names the quality";
        // File names carry a number one above the index: entry 0 comes from the file that starts
        // with 1, followed by a space and the quality's name.
        const std::wstring file = folder + L"\\" + std::to_wstring(i + 1) + L" " + text + L".prx";
        EXPECT_EQ(0, _wcsicmp(file.c_str(), d->pwszFilePath)) << "read from the shipped folder";
        ASSERT_NE(nullptr, d->pAudio);
        EXPECT_EQ(1u, d->pAudio->dwStreamNumber);
        EXPECT_EQ(expected[i].audioBitrate, d->pAudio->dwBitrate);
        EXPECT_EQ(expected[i].rate, d->pAudio->dwWord7);
        EXPECT_EQ(expected[i].channels, d->pAudio->dwWord8);
        // Buffer windows are in milliseconds: 3 seconds for audio here and 5 for video below.
        EXPECT_EQ(3000u, d->pAudio->dwBufferWindow);
        EXPECT_STREQ(L"Windows Media Audio V7", d->pAudio->pwszCodecName);
        ASSERT_EQ(1, d->wVideoCount);
        const STREAM_INFO& v = d->pVideo[0];
        EXPECT_EQ(2u, v.dwStreamNumber);
        EXPECT_EQ(expected[i].videoBitrate, v.dwBitrate);
        EXPECT_EQ(640u, v.dwWord7);
        EXPECT_EQ(480u, v.dwWord8);
        EXPECT_EQ(expected[i].fps, v.dwFrameRate);
        EXPECT_EQ(expected[i].quality, v.dwQuality);
        // Whole seconds, converted by __ReadStream from 100-nanosecond units.
        EXPECT_EQ(8u, v.dwKeyFrameSpacing);
        EXPECT_EQ(5000u, v.dwBufferWindow);
        EXPECT_STREQ(L"Windows Media Video V9", v.pwszCodecName);
    }
}

