// The media library on real folders of pictures and videos: types, items and
// their file locks, thumbnails, the capture-name counters, the scan thread,
// folder navigation and deletion to the recycle bin.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/PathAux.h"
#include "Program/Definition/MediaPlayerIds.h"
#include "Program/Definition/MediaSingletons.h"
#include "Program/Library/CaptureLibrary.h"
#include "Program/Library/FileType.h"
#include "Program/Library/MediaThumbnail.h"
#include "Program/Library/RecordedFileInfo.h"
#include "Program/Library/tests/LibraryTestKit.h"
#include "Program/Library/tests/RecycleBin.h"

using namespace LibraryTest;

namespace {

// The counters belong to no library object and live on after each one, so tests that check them
// hold this guard. Resetting at both ends starts a test at the -1 state and leaves nothing for the
// next, even when an ASSERT returns early.
class CCounterReset
{
public:
    CCounterReset() { ResetCaptureNameCounters(); }
    ~CCounterReset() { ResetCaptureNameCounters(); }
};

// Reads through the collection interface and copies the strings, so the result can be sorted
// without touching the items.
std::vector<std::wstring> Names(IMediaCollection* c)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < c->GetCount(); ++i)
        out.push_back(c->GetAt(i)->GetName().GetString());
    return out;
}

// Scans the folder on the library's thread and waits for its message.
bool ScanAndWait(CMediaLibrary& lib, CMessageSink& sink, const std::wstring& folder, DWORD mask)
{
    // The window has to be known before the thread starts, or a short scan could end with nobody
    // to tell.
    lib.SetNotifyWindow(sink.Get());
    // A sink may serve several scans in one test, so the wait is for one more message than before:
    // after a first run the count is 1 and the loop waits for 2.
    int before = sink.Count(WM_LIBRARY_SCAN_DONE);
    if (!lib.StartScan(folder.c_str(), mask))
        return false;
    // With no handles given, each wait ends on input or after 50 ms. 400 quiet rounds make about
    // 20 seconds, and a busy message queue uses the rounds up sooner.
    for (int i = 0; i < 400 && sink.Count(WM_LIBRARY_SCAN_DONE) == before; ++i)
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    // Exactly one new message counts as success, and the library must already report the scan as
    // over when that message is seen.
    return sink.Count(WM_LIBRARY_SCAN_DONE) == before + 1 && !lib.IsScanning();
}

} // namespace

// Apart from the folder Sub.avi none of these paths exists on disk, so the type of a file comes
// from its name alone. Letter case does not matter and the last extension decides: a.jpg.txt is no
// picture.
TEST(MediaLibraryFileType, TypeCodesByFolderAndExtension)
{
    CScratchFolder folder;
    // This one has to be really made, because only the file system can tell a folder named like a
    // video from a video.
    ASSERT_TRUE(folder.MakeFolder(L"Sub.avi"));
    struct Case
    {
        std::wstring path;
        int type;
    } cases[] = {
        {folder.File(L"Sub.avi"), FILE_TYPE_FOLDER}, // a folder wins over its extension
        {folder.File(L"a.wmv"), FILE_TYPE_VIDEO},    {folder.File(L"a.AVI"), FILE_TYPE_VIDEO},
        {folder.File(L"a.jpg"), FILE_TYPE_PICTURE},  {folder.File(L"a.Png"), FILE_TYPE_PICTURE},
        {folder.File(L"a.bmp"), FILE_TYPE_PICTURE},  {folder.File(L"a.jpeg"), FILE_TYPE_OTHER},
        {folder.File(L"a.ppt"), FILE_TYPE_PRESENTATION}, {folder.File(L"a.PPTX"), FILE_TYPE_PRESENTATION},
        {folder.File(L"a.txt"), FILE_TYPE_OTHER},    {folder.File(L"noextension"), FILE_TYPE_OTHER},
        {folder.File(L"a.jpg.txt"), FILE_TYPE_OTHER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, GetFileType(c.path.c_str())) << c.path;
}

TEST(MediaLibraryCounters, CaptureNamesAdvanceThePairs)
{
    // Dates are plain integers written year, month, day, so a later day is also a larger number.
    const int D = 20261219;
    struct Case
    {
        std::vector<std::wstring> files;
        // Each expected pair is date, then number, and -1 stands for a part that no name has
        // supplied. The later date wins before numbers are looked at: 20261218_9 followed by
        // 20261219_2 gives {D, 2}, not 9. Within one date the larger number stays, whichever file
        // comes first.
        CaptureNameCounter video;
        CaptureNameCounter picture;
    } cases[] = {
        {{L"Capture_20261219_3.avi", L"Capture_20261219_10.avi"}, {D, 10}, {-1, -1}},
        {{L"Capture_20261219_10.wmv", L"Capture_20261219_3.avi"}, {D, 10}, {-1, -1}},
        {{L"Snapshot_final.jpg"}, {-1, -1}, {-1, -1}},
        {{L"Snapshot_20261219.jpg"}, {-1, -1}, {D, -1}},
        {{L"Snapshot_20261218_9.png", L"Snapshot_20261219_2.bmp"}, {-1, -1}, {D, 2}},
        // A video named like a picture and the other way round count for neither.
        {{L"Snapshot_20261219_4.avi", L"Capture_20261219_5.jpg"}, {-1, -1}, {-1, -1}},
        // Numbers that do not fit an int leave their field unmatched.
        {{L"Snapshot_99999999999_1.jpg", L"Capture_20261219_99999999999.avi"}, {D, -1}, {-1, -1}},
        {{L"capture_20261219_1.avi"}, {-1, -1}, {-1, -1}},
    };
    for (const Case& c : cases)
    {
        // A fresh start for each case; otherwise the {D, 10} of the first case would still stand
        // in the cases that expect -1.
        CCounterReset reset;
        CScratchFolder folder;
        // One byte of content is enough, since the counters are fed from the file name and not
        // from the picture or video.
        for (const std::wstring& f : c.files)
            ASSERT_TRUE(folder.Write(f, "x"));
        {
            // The library ends with this block, before the counters are read, so the values
            // checked are those that outlive it.
            CCaptureLibrary lib;
            for (const std::wstring& f : c.files)
                ASSERT_TRUE(lib.Add(folder.File(f).c_str()));
        }
        CaptureNameCounter v = GetVideoNameCounter(), p = GetPictureNameCounter();
        EXPECT_EQ(c.video.nDate, v.nDate) << c.files[0];
        EXPECT_EQ(c.video.nNumber, v.nNumber) << c.files[0];
        EXPECT_EQ(c.picture.nDate, p.nDate) << c.files[0];
        EXPECT_EQ(c.picture.nNumber, p.nNumber) << c.files[0];
    }
}

// Numbering goes on across runs: a second library (a new run, counters back
// at the start) that scans the folder names the next capture after the last.
TEST(MediaLibraryCounters, NumberingGoesOnAcrossRuns)
{
    CCounterReset reset;
    CScratchFolder folder;
    CMessageSink sink;
    CString first, second;
    int today = GetTodayDateNumber();
    // An old picture with a number of its own: its 7 belongs to another day and must not turn up
    // in today's names.
    ASSERT_TRUE(WritePicture(folder.File(L"Snapshot_20000101_7.jpg"), 16, 12, 200, 0, 0));
    {
        CCaptureLibrary run1;
        ASSERT_TRUE(ScanAndWait(run1, sink, folder.Path(), 6));
        CaptureNameCounter p = GetPictureNameCounter();
        EXPECT_EQ(20000101, p.nDate);
        // The counter's number is passed on only if its date is today. Here the date is 20000101,
        // so 0 goes in instead of 7 and the name comes out as today's date without a number.
        MakeUniqueFileName(first, folder.Path().c_str(), L".jpg", L"Snapshot", p.nDate, p.nDate == today ? p.nNumber : 0);
        ASSERT_TRUE(WritePicture(folder.File(first.GetString()), 16, 12, 0, 200, 0));
        // Adding the new file by hand moves the picture counter to today, as a scan that met it
        // would.
        ASSERT_TRUE(run1.Add(folder.File(first.GetString()).c_str()));
    }
    // Stands for the end of the process: what the second run knows it can learn only from the
    // names in the folder.
    ResetCaptureNameCounters();
    {
        CCaptureLibrary run2;
        ASSERT_TRUE(ScanAndWait(run2, sink, folder.Path(), 6));
        EXPECT_EQ(2, run2.GetCount());
        CaptureNameCounter p = GetPictureNameCounter();
        EXPECT_EQ(today, p.nDate);
        // The first name has a date but no number, so the scan brings back today's date. As that
        // plain name is already taken on disk, the next one gets _1.
        MakeUniqueFileName(second, folder.Path().c_str(), L".jpg", L"Snapshot", p.nDate, p.nNumber);
    }
    wchar_t expected[64];
    swprintf(expected, 64, L"Snapshot_%d.jpg", today);
    EXPECT_STREQ(expected, first.GetString());
    swprintf(expected, 64, L"Snapshot_%d_1.jpg", today);
    EXPECT_STREQ(expected, second.GetString());
}

TEST(MediaLibraryItem, ItemLocksItsFileForWritingUntilRemoved)
{
    CScratchFolder folder;
    std::wstring path = folder.File(L"Snapshot_1.jpg");
    ASSERT_TRUE(WritePicture(path, 32, 24, 10, 20, 30));
    CCaptureLibrary lib;
    ASSERT_TRUE(lib.Add(path.c_str()));
    ASSERT_EQ(1, lib.GetCount());
    CFileItem* item = lib.GetAt(0);
    // The open handle kept here is what locks the file; the checks below show what it lets others
    // do.
    EXPECT_NE((HANDLE)NULL, item->GetFileHandle());
    EXPECT_EQ(FILE_TYPE_PICTURE, item->GetType());
    EXPECT_STREQ(path.c_str(), item->GetName().GetString());
    // The item's folder keeps its trailing backslash, as the scratch folder's path has one.
    EXPECT_STREQ(folder.Path().c_str(), item->GetFolder().GetString());
    // Readable by others, but neither writable nor deletable nor movable.
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    // This reader shares reading only, so its success also shows that the item's own handle holds
    // no write access.
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    // The writer itself shares both reading and writing, so the refusal can only come from the
    // share mode of the item's handle.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), folder.File(L"moved.jpg").c_str()));
    EXPECT_FALSE(lib.RemoveByPath(folder.File(L"SNAPSHOT_1.JPG").c_str())); // case-sensitive
    // Removing the item must close its handle at once: the deletion two lines on would fail while
    // the lock was still held.
    EXPECT_TRUE(lib.RemoveByPath(path.c_str()));
    EXPECT_EQ(0, lib.GetCount());
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(MediaLibraryItem, AddRefusesMissingPathsAndSkipsOtherTypes)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.Write(L"notes.txt", "text"));
    CCaptureLibrary lib;
    // The result of Add tells whether the path was found, not whether an item was made: a missing
    // file gives FALSE, while the text file gives TRUE and still leaves the collection empty.
    EXPECT_FALSE(lib.Add(folder.File(L"missing.jpg").c_str()));
    EXPECT_TRUE(lib.Add(folder.File(L"notes.txt").c_str()));
    EXPECT_EQ(0, lib.GetCount());
}

TEST(MediaLibraryItem, UnreadableFileStillBecomesAnItem)
{
    CScratchFolder folder;
    std::wstring path = folder.File(L"locked.png");
    ASSERT_TRUE(WritePicture(path, 20, 10, 0, 0, 255));
    // Share mode 0 refuses every further open, so the item cannot get its own handle on the file
    // while this one lives.
    HANDLE exclusive = CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, exclusive);
    CCaptureLibrary lib;
    EXPECT_TRUE(lib.Add(path.c_str()));
    ASSERT_EQ(1, lib.GetCount());
    // A failed open is kept as NULL and not as INVALID_HANDLE_VALUE, so code that uses the handle
    // has to test for NULL.
    EXPECT_EQ((HANDLE)NULL, lib.GetAt(0)->GetFileHandle());
    EXPECT_EQ(FILE_TYPE_PICTURE, lib.GetAt(0)->GetType());
    CloseHandle(exclusive);
}

// Thumbnails are 80 x 60 pictures: a picture shows its own colour, an AVI
// video its first frame (through the thumbnail component); a video that
// nothing can draw shows the skin's fallback picture.
TEST(MediaLibraryThumbnail, PicturesShowThemselvesVideosTheFallback)
{
    CScratchFolder folder;
    ASSERT_TRUE(WriteThumbnailFiles(folder));
    ASSERT_NE(nullptr, GetMediaHelperSingleton()) << "the thumbnail component is registered";
    WCHAR fallback[MAX_PATH];
    ASSERT_TRUE(GetUnsupportedThumbnailPath(fallback)) << "the skin's fallback picture ships";
    // The expected colour is taken from the fallback picture drawn by the same function at the
    // same size, so scaling affects both sides of the comparison alike. The bitmap returned here
    // is the caller's to delete.
    HBITMAP expectedVideo = MakeMediaThumbnail(fallback, FILE_TYPE_PICTURE, 80, 60);
    ASSERT_NE((HBITMAP)NULL, expectedVideo);
    int ew, eh;
    COLORREF videoCentre;
    ASSERT_TRUE(BitmapInfo(expectedVideo, &ew, &eh, &videoCentre));
    DeleteObject(expectedVideo);

    struct Case
    {
        LPCWSTR name;
        COLORREF centre;
    } cases[] = {
        {L"red.jpg", RGB(220, 20, 20)},
        {L"blue.png", RGB(20, 20, 220)},
        {L"green.bmp", RGB(20, 220, 20)},
        {L"clip.avi", RGB(200, 100, 0)},
        {L"clip.wmv", videoCentre},
    };
    CCaptureLibrary lib;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(lib.Add(folder.File(c.name).c_str()));
        // The library keeps the items of the earlier cases, so the one just added is the last.
        CFileItem* item = lib.GetAt(lib.GetCount() - 1);
        HBITMAP thumb = item->GetThumbnail();
        int w = 0, h = 0;
        COLORREF centre = 0;
        ASSERT_TRUE(BitmapInfo(thumb, &w, &h, &centre)) << c.name;
        EXPECT_EQ(80, w) << c.name;
        EXPECT_EQ(60, h) << c.name;
        // The tolerance of 24 leaves room for JPEG, the video codec and scaling, while the colours
        // of the cases stay far enough apart to be told from each other.
        EXPECT_TRUE(Near(c.centre, centre, 24)) << c.name << " " << std::hex << centre;
        // A second call returns the same handle. The bitmap stays the item's property, which is
        // why the test does not delete it.
        EXPECT_EQ(thumb, item->GetThumbnail()) << "made once";
    }
}

TEST(MediaLibraryScan, ThreadListsPicturesAndVideosOfTheFolder)
{
    CCounterReset reset;
    CScratchFolder folder;
    ASSERT_TRUE(WritePicture(folder.File(L"Snapshot_20261201_2.jpg"), 16, 12, 1, 2, 3));
    ASSERT_TRUE(WritePicture(folder.File(L"Snapshot_20261201.png"), 16, 12, 1, 2, 3));
    ASSERT_TRUE(WriteAvi(folder.File(L"Capture_20261130_4.avi"), 16, 12, 2));
    // The scan goes by name and does not open the video as one, so this file is listed and takes
    // the video counter from 4 to 5.
    ASSERT_TRUE(folder.Write(L"Capture_20261130_5.wmv", "not really a movie"));
    ASSERT_TRUE(folder.Write(L"readme.txt", "text"));
    ASSERT_TRUE(folder.MakeFolder(L"Sub"));
    // Its date is later than the others, so a scan that went down into subfolders would show up in
    // the picture counter as well as in the list.
    ASSERT_TRUE(WritePicture(folder.File(L"Sub\\Snapshot_20270101_1.jpg"), 16, 12, 1, 2, 3));

    // The folder as the frame passes it: without a trailing backslash.
    std::wstring bare = folder.Path().substr(0, folder.Path().size() - 1);
    CMessageSink sink;
    CCaptureLibrary lib;
    // Mask 6 lets pictures and videos through and keeps out readme.txt and the folder Sub, as the
    // expected list shows.
    ASSERT_TRUE(ScanAndWait(lib, sink, bare, 6));
    IMediaCollection* collection = &lib;
    std::vector<std::wstring> names = Names(collection);
    // The scan keeps the file system's order, which is not fixed across systems, so both lists are
    // compared sorted.
    std::sort(names.begin(), names.end());
    std::vector<std::wstring> expected = {folder.File(L"Capture_20261130_4.avi"), folder.File(L"Capture_20261130_5.wmv"),
                                          folder.File(L"Snapshot_20261201.png"), folder.File(L"Snapshot_20261201_2.jpg")};
    EXPECT_EQ(expected, names);
    EXPECT_EQ(collection->GetAt(0), collection->ItemAt(0));
    // Four items have the indexes 0 to 3. One past the end and one before the start both give NULL
    // instead of reading outside the list.
    EXPECT_EQ(NULL, collection->GetAt(4));
    EXPECT_EQ(NULL, collection->GetAt(-1));
    // The scan's items advanced the counters (the subfolder was not scanned).
    EXPECT_EQ(20261130, GetVideoNameCounter().nDate);
    EXPECT_EQ(5, GetVideoNameCounter().nNumber);
    EXPECT_EQ(20261201, GetPictureNameCounter().nDate);
    // Snapshot_20261201.png has the same date but no number, and must not undo the 2 of the other
    // picture, in whichever order the two are listed.
    EXPECT_EQ(2, GetPictureNameCounter().nNumber);
    EXPECT_STREQ(bare.c_str(), lib.GetScanFolder().GetString());
    EXPECT_EQ(6u, lib.GetScanMask());
}

// Every entry of the listing is examined, the first one included: the scan
// gives the same files in the same order as the file system's own listing.
TEST(MediaLibraryScan, ListingOrderAndFirstEntry)
{
    CScratchFolder folder;
    // With twelve files, f10 and f11 sort before f2, so name order and creation order differ and a
    // scan with an order of its own would be noticed.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(folder.Write(L"f" + std::to_wstring(i) + (i % 2 ? L".avi" : L".bmp"), "x"));
    std::vector<std::wstring> listing;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(folder.File(L"*.*").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // FindFirstFileW already delivers an entry, so the body must run before the first
    // FindNextFileW; a plain while loop would lose that entry.
    do
        if (fd.cFileName[0] != L'.')
            listing.push_back(folder.File(fd.cFileName));
    while (FindNextFileW(find, &fd));
    FindClose(find);
    CCaptureLibrary lib;
    CFileItemList out;
    // Called directly, the scan runs on the test's own thread and puts its items into the caller's
    // list, not into the collection.
    lib.ScanFolder(out, folder.Path().c_str(), 0xFFFFFFFF);
    std::vector<std::wstring> scanned;
    for (CFileItem* item : out)
    {
        scanned.push_back(item->GetName().GetString());
        // Items in this list belong to the caller, and deleting them also lets go of their files.
        delete item;
    }
    EXPECT_EQ(listing, scanned);
}

// A collection cleared for a new scan is empty at once; its files are let go by the
// time the next scan's items are in, and by the library's end.
TEST(MediaLibraryScan, ItemsClearedForAScanLetGoOfTheirFiles)
{
    CScratchFolder folder;
    CMessageSink sink;
    for (bool scanAgain : {true, false})
    {
        std::wstring path = folder.File(scanAgain ? L"Snapshot_1.jpg" : L"Snapshot_2.jpg");
        ASSERT_TRUE(WritePicture(path, 16, 12, 1, 2, 3));
        {
            CCaptureLibrary lib;
            ASSERT_TRUE(lib.Add(path.c_str()));
            // Clearing only promises an empty collection; the cleared item may hold its file for
            // some time yet.
            lib.ClearAllForScan();
            EXPECT_EQ(0, lib.GetCount()) << scanAgain;
            if (!scanAgain)
                continue;
            ASSERT_TRUE(ScanAndWait(lib, sink, folder.Path(), 6));
            ASSERT_EQ(1, lib.GetCount()) << "listed once, by the new scan";
            EXPECT_STREQ(path.c_str(), lib.GetAt(0)->GetName().GetString());
            // Cleared once more with no scan to follow, so only the library's destructor is left
            // to close the file before the deletion below.
            lib.ClearAllForScan();
        }
        EXPECT_TRUE(DeleteFileW(path.c_str())) << "closed by the library's end";
    }
}

TEST(MediaLibraryScan, EmptyAndMissingFoldersGiveNoItems)
{
    CScratchFolder folder;
    CMessageSink sink;
    for (std::wstring f : {folder.Path(), folder.File(L"gone\\")})
    {
        CCaptureLibrary lib;
        // A folder that does not exist still starts a scan and still ends with the message, so
        // whoever waits for the end is not left waiting.
        ASSERT_TRUE(ScanAndWait(lib, sink, f, 6)) << f;
        EXPECT_EQ(0, lib.GetCount());
    }
}

TEST(MediaLibraryScan, ManyFilesAllArrive)
{
    CScratchFolder folder;
    const int kCount = 1500;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(folder.Write(L"Snapshot_20261219_" + std::to_wstring(i) + L".jpg", "x"));
    // Set back after the files are written and before the scan, so the number checked at the end
    // comes from this scan alone.
    CCounterReset reset;
    CMessageSink sink;
    CCaptureLibrary lib;
    ASSERT_TRUE(ScanAndWait(lib, sink, folder.Path(), 4));
    EXPECT_EQ(kCount, lib.GetCount());
    // The numbers run from 0 to 1499 on one date. In name order _999 comes after _1499, so the
    // largest number has to win and not the last one seen.
    EXPECT_EQ(kCount - 1, GetPictureNameCounter().nNumber);
}

namespace {

// A library whose item making waits for the test: the scan can be held in
// the middle.
class CHeldLibrary : public CCaptureLibrary
{
public:
    // Both events are manual-reset and start unset. Once m_hGo is set it stays set, so a single
    // SetEvent releases the item being held and those after it.
    CHeldLibrary()
        : m_hEntered(CreateEventW(NULL, TRUE, FALSE, NULL)), m_hGo(CreateEventW(NULL, TRUE, FALSE, NULL)), m_nMade(0)
    {
    }
    // The order matters. The gate opens first, or the thread would sit in its wait; then the scan
    // is stopped while this class's CreateItem and events still exist, since the base destructor
    // would come too late for that; only then are the events closed.
    ~CHeldLibrary() override
    {
        SetEvent(m_hGo);
        __StopScan();
        CloseHandle(m_hEntered);
        CloseHandle(m_hGo);
    }
    // During a scan this runs on the scan thread. It reports its arrival before it waits, so once
    // m_hEntered is set the scan is known to be inside the making of an item.
    CFileItem* CreateItem(const CString& name, const FILETIME* t, const CString& folder, DWORD attributes) override
    {
        SetEvent(m_hEntered);
        // The limit of 10 seconds keeps a test that never opens the gate from hanging for good.
        WaitForSingleObject(m_hGo, 10000);
        // Counts items that got past the gate. The scan thread writes it while the test's thread
        // may read it, hence the interlocked increment.
        InterlockedIncrement(&m_nMade);
        return CCaptureLibrary::CreateItem(name, t, folder, attributes);
    }
    HANDLE m_hEntered;
    HANDLE m_hGo;
    LONG m_nMade;
};

} // namespace

TEST(MediaLibraryScan, SecondStartWhileScanningOnlyChangesFolderAndMask)
{
    CScratchFolder folder;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(folder.Write(L"p" + std::to_wstring(i) + L".jpg", "x"));
    CMessageSink sink;
    CHeldLibrary lib;
    lib.SetNotifyWindow(sink.Get());
    HANDLE first = lib.StartScan(folder.Path().c_str(), 6);
    ASSERT_NE((HANDLE)NULL, first);
    // Without this wait the second start could come before the thread has taken up its folder and
    // mask, and the test would depend on timing.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lib.m_hEntered, 10000));
    EXPECT_TRUE(lib.IsScanning());
    // The same handle comes back, so no second thread was started for the second call.
    EXPECT_EQ(first, lib.StartScan(L"C:\\elsewhere", 2));
    EXPECT_STREQ(L"C:\\elsewhere", lib.GetScanFolder().GetString());
    EXPECT_EQ(2u, lib.GetScanMask());
    // The scan gathers its items apart and hands them over at its end, so a running scan shows
    // none of them in the collection.
    EXPECT_EQ(0, lib.GetCount()) << "nothing arrives before the scan ends";
    SetEvent(lib.m_hGo);
    ASSERT_TRUE(sink.WaitFor(WM_LIBRARY_SCAN_DONE, 20000));
    EXPECT_FALSE(lib.IsScanning());
    // The getters already name the other folder and mask 2, yet five files arrive: the running
    // scan works with the values it started with.
    EXPECT_EQ(5, lib.GetCount()) << "the first scan's folder and mask were scanned";
}

// A library destroyed while its scan runs stops the thread before it is
// gone: the thread has ended when the destructor returns, no message comes,
// and no file stays locked by a lost item.
TEST(MediaLibraryScan, ShutdownWhileTheScanRuns)
{
    CScratchFolder folder;
    const int kCount = 300;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(folder.Write(L"p" + std::to_wstring(i) + L".jpg", "x"));
    CMessageSink sink;
    HANDLE thread = NULL;
    LONG made = 0;
    {
        CHeldLibrary lib;
        lib.SetNotifyWindow(sink.Get());
        HANDLE h = lib.StartScan(folder.Path().c_str(), 6);
        ASSERT_NE((HANDLE)NULL, h);
        // A handle of the test's own keeps the thread object usable after the library is gone;
        // SYNCHRONIZE is all that waiting needs.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lib.m_hEntered, 10000));
        // The thread has announced itself but stands before the gate, so the count is still 0: the
        // library is destroyed with its first item half made.
        made = lib.m_nMade;
    }
    // A timeout of 0 only asks for the state. The thread must have ended already, not end soon
    // after.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "no thread outlives its library";
    CloseHandle(thread);
    EXPECT_EQ(0, made);
    // Gives a message already on its way the time to arrive, so that the count of 0 below means
    // something.
    PumpFor(100);
    EXPECT_EQ(0, sink.Count(WM_LIBRARY_SCAN_DONE));
    // A file still held by an item could not be deleted, so this loop finds each item that the
    // stopped scan made and did not free.
    for (int i = 0; i < kCount; ++i)
        EXPECT_TRUE(DeleteFileW(folder.File(L"p" + std::to_wstring(i) + L".jpg").c_str())) << i;
}

TEST(MediaLibraryFolders, EnterFolderAndGoUp)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.MakeFolder(L"Trip"));
    ASSERT_TRUE(WritePicture(folder.File(L"Trip\\a.jpg"), 8, 8, 1, 1, 1));
    ASSERT_TRUE(WriteAvi(folder.File(L"Trip\\b.avi"), 8, 8, 1));
    ASSERT_TRUE(folder.MakeFolder(L"Empty"));
    ASSERT_TRUE(WritePicture(folder.File(L"top.jpg"), 8, 8, 1, 1, 1));
    CCaptureLibrary lib;
    EXPECT_FALSE(lib.GoUp()) << "at the top";
    EXPECT_EQ(0, lib.GetCount());
    ASSERT_TRUE(lib.Add(folder.File(L"top.jpg").c_str()));
    // For a folder the result tells whether children were found, but the item is added either way:
    // Empty gives FALSE and is still the third item.
    EXPECT_TRUE(lib.Add(folder.File(L"Trip").c_str())) << "two children found";
    EXPECT_FALSE(lib.Add(folder.File(L"Empty").c_str())) << "no children found";
    ASSERT_EQ(3, lib.GetCount());
    CFileItem* trip = lib.GetAt(1);
    EXPECT_EQ(FILE_TYPE_FOLDER, trip->GetType());
    lib.EnterFolder(lib.GetAt(2)); // no children: stays
    EXPECT_EQ(3, lib.GetCount());
    lib.EnterFolder(trip);
    ASSERT_EQ(2, lib.GetCount());
    // The children come in the file system's order, so they are sorted before being compared by
    // position.
    std::vector<std::wstring> inside = {lib.GetAt(0)->GetName().GetString(), lib.GetAt(1)->GetName().GetString()};
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(folder.File(L"Trip\\a.jpg"), inside[0]);
    EXPECT_EQ(folder.File(L"Trip\\b.avi"), inside[1]);
    // Going up brings back the three items of the top level; with no level left above, the next
    // call returns FALSE and changes nothing.
    EXPECT_TRUE(lib.GoUp());
    EXPECT_EQ(3, lib.GetCount());
    EXPECT_FALSE(lib.GoUp());
}

TEST(MediaLibraryFolders, PlaceholdersAndSlides)
{
    HBITMAP bitmap = NULL;
    void* bits = NULL;
    ASSERT_TRUE(CreateDIB32(10, -10, &bitmap, &bits));
    CScratchFolder folder;
    ASSERT_TRUE(WritePicture(folder.File(L"slide1.png"), 8, 8, 250, 250, 0));
    CCaptureLibrary lib;
    CFileItem* up = lib.AddPlaceholder(bitmap, L"Up");
    EXPECT_TRUE(up->IsPlaceholder());
    EXPECT_EQ(FILE_TYPE_PLACEHOLDER, up->GetType());
    // As the item has its own copy, the test's bitmap can be given to several placeholders and
    // deleted at the end.
    EXPECT_NE(bitmap, up->GetThumbnail()) << "a copy";
    EXPECT_NE((HBITMAP)NULL, up->GetThumbnail());
    EXPECT_EQ((HANDLE)NULL, up->GetFileHandle());
    // No deck.ppt is written: an item can be made for a path without a file, and its children are
    // supplied by hand here.
    CFileItem deck(folder.File(L"deck.ppt").c_str());
    CString slide;
    deck.GetFirstSlidePath(slide);
    EXPECT_TRUE(slide.IsEmpty());
    deck.AddPlaceholderChild(bitmap, L"Up");
    deck.AddPlaceholderChild(bitmap, L"Again"); // only once
    ASSERT_EQ(1u, deck.GetChildren()->size());
    deck.GetFirstSlidePath(slide);
    // A placeholder among the children is no slide, so the path stays empty until a real picture
    // is added.
    EXPECT_TRUE(slide.IsEmpty());
    deck.AddChild(new CFileItem(folder.File(L"slide1.png").c_str()));
    deck.GetFirstSlidePath(slide);
    EXPECT_STREQ(folder.File(L"slide1.png").c_str(), slide.GetString());
    DeleteObject(bitmap);
}

// Two pictures, a placeholder, a folder and a picture whose file went away:
// only the two pictures go, in one shell operation to the recycle bin.
TEST(MediaLibraryDelete, SelectedPicturesGoToTheRecycleBin)
{
    CScratchFolder folder;
    // Process id and tick count make the names unique, so neither the search in the bin nor the
    // erasing by name meets entries of other runs.
    std::wstring tag = L"LibDel" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
    std::wstring a = tag + L"_a.jpg", b = tag + L"_b.png", gone = tag + L"_gone.jpg";
    ASSERT_TRUE(WritePicture(folder.File(a), 8, 8, 1, 1, 1));
    ASSERT_TRUE(WritePicture(folder.File(b), 8, 8, 1, 1, 1));
    ASSERT_TRUE(WritePicture(folder.File(gone), 8, 8, 1, 1, 1));
    ASSERT_TRUE(folder.MakeFolder(L"Sub"));
    CRecycleBinGuard bin({a, b});
    CCaptureLibrary lib;
    ASSERT_TRUE(lib.Add(folder.File(a).c_str()));
    ASSERT_TRUE(lib.Add(folder.File(b).c_str()));
    {
        // Held exclusively while its item is made, then removed from disk.
        HANDLE exclusive = CreateFileW(folder.File(gone).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        // The exclusive handle keeps the item from opening the file, so it holds no lock and the
        // file can be deleted under it two lines on.
        ASSERT_TRUE(lib.Add(folder.File(gone).c_str()));
        CloseHandle(exclusive);
        ASSERT_TRUE(DeleteFileW(folder.File(gone).c_str()));
    }
    HBITMAP bitmap = CreateSolidBitmap(RGB(1, 2, 3), 4, 4, FALSE, 0);
    lib.AddPlaceholder(bitmap, L"Up");
    DeleteObject(bitmap);
    // This folder item is not in the library. It is passed only in the selection, with an index
    // past the four items, to show that a folder is left alone.
    CFileItem sub(folder.File(L"Sub").c_str());
    ASSERT_EQ(4, lib.GetCount());
    std::vector<LibrarySelection> selection = {{0, lib.GetAt(0)}, {1, lib.GetAt(1)}, {2, lib.GetAt(2)},
                                               {3, lib.GetAt(3)}, {4, &sub}};
    // FALSE asks for the files to go along with the items; the next test passes TRUE to keep them.
    lib.DeleteSelected(&selection, FALSE);
    EXPECT_EQ(2, lib.GetCount()) << "the vanished picture and the placeholder stay";
    EXPECT_FALSE(folder.Exists(a));
    EXPECT_FALSE(folder.Exists(b));
    EXPECT_TRUE(folder.Exists(L"Sub"));
    EXPECT_TRUE(bin.Holds(a)) << "in the recycle bin";
    EXPECT_TRUE(bin.Holds(b)) << "in the recycle bin";
}

TEST(MediaLibraryDelete, KeepFilesRemovesOnlyTheItems)
{
    CScratchFolder folder;
    ASSERT_TRUE(WritePicture(folder.File(L"a.jpg"), 8, 8, 1, 1, 1));
    CCaptureLibrary lib;
    ASSERT_TRUE(lib.Add(folder.File(L"a.jpg").c_str()));
    std::vector<LibrarySelection> selection = {{0, lib.GetAt(0)}};
    lib.DeleteSelected(&selection, TRUE);
    EXPECT_EQ(0, lib.GetCount());
    EXPECT_TRUE(folder.Exists(L"a.jpg"));
    EXPECT_TRUE(DeleteFileW(folder.File(L"a.jpg").c_str())) << "unlocked";
}

TEST(MediaLibraryDelete, PermanentDeletionAndListTermination)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.Write(L"one.bin", "1"));
    ASSERT_TRUE(folder.Write(L"two.bin", "2"));
    // A single NUL-terminated path, without the list's second NUL.
    std::wstring one = folder.File(L"one.bin");
    // The length passed includes the path's own NUL but not the second one that ends a list for
    // the shell, so the function has to add it.
    EXPECT_EQ(0, DeleteFilesToRecycleBin(one.c_str(), (int)one.size() + 1, TRUE));
    EXPECT_FALSE(folder.Exists(L"one.bin"));
    // No terminator at all.
    std::wstring two = folder.File(L"two.bin");
    // The string does have a NUL in memory, but the length leaves it out, and the function must go
    // by the length.
    EXPECT_EQ(0, DeleteFilesToRecycleBin(two.c_str(), (int)two.size(), TRUE));
    EXPECT_FALSE(folder.Exists(L"two.bin"));
}

TEST(MediaLibraryRecord, RecordedFileInfoClonesAndAssigns)
{
    CRecordedFileInfo info;
    EXPECT_EQ(6, info.m_nMode);
    EXPECT_EQ(0, info.m_nEngineState);
    info.m_nMode = 4;
    info.m_nEngineState = 2;
    info.m_strDeviceName = L"Camera";
    info.m_vecRecordedFiles = {L"a.wmv", L"b.wmv"};
    CCloneable* copy = info.Clone();
    CRecordedFileInfo* clone = static_cast<CRecordedFileInfo*>(copy);
    EXPECT_EQ(4, clone->m_nMode);
    EXPECT_EQ(2, clone->m_nEngineState);
    EXPECT_STREQ(L"Camera", clone->m_strDeviceName.GetString());
    EXPECT_EQ(2u, clone->m_vecRecordedFiles.size());
    CRecordedFileInfo back;
    back.Assign(clone);
    // Assigning NULL after a real source must leave the values alone: the mode is still 4 below,
    // not the starting 6.
    back.Assign(NULL);
    EXPECT_EQ(4, back.m_nMode);
    // Deleted through the base pointer that Clone returned, which needs a virtual destructor in
    // CCloneable.
    delete copy;
}

// The thumbnail component keeps what it is given by path (any case) until
// the file changes and hands out copies; the library's items take theirs from it.
TEST(MediaLibraryThumbnail, ComponentKeepsThumbnailsByPath)
{
    IMediaThumbnailHelper* helper = (IMediaThumbnailHelper*)GetMediaHelperSingleton();
    ASSERT_NE(nullptr, helper);
    CScratchFolder folder;
    std::wstring path = folder.File(L"kept.jpg");
    HBITMAP none = NULL;
    EXPECT_FALSE(helper->GetThumbnail(path.c_str(), 0, 0, &none)) << "no file, nothing kept";
    HBITMAP mine = CreateSolidBitmap(RGB(10, 200, 30), 80, 60, FALSE, 0);
    // A thumbnail can be kept for a path that has no file yet. The component makes its own copy,
    // so the test's bitmap may be deleted right away.
    EXPECT_TRUE(helper->SetThumbnail(path.c_str(), 0, 0, &mine));
    DeleteObject(mine);
    std::wstring upper = path;
    CharUpperBuffW(&upper[0], (DWORD)upper.size());
    HBITMAP copy = NULL;
    ASSERT_TRUE(helper->GetThumbnail(upper.c_str(), 0, 0, &copy));
    int w, h;
    COLORREF centre;
    ASSERT_TRUE(BitmapInfo(copy, &w, &h, &centre));
    EXPECT_TRUE(Near(RGB(10, 200, 30), centre, 2));
    DeleteObject(copy);
    // A picture written there later is shown as it is.
    ASSERT_TRUE(WritePicture(path, 16, 12, 250, 0, 0));
    {
        CFileItem item(path.c_str());
        ASSERT_TRUE(BitmapInfo(item.GetThumbnail(), &w, &h, &centre));
        EXPECT_TRUE(Near(RGB(250, 0, 0), centre, 2));
    }
    // What the component made for it is kept and given again.
    mine = CreateSolidBitmap(RGB(1, 2, 250), 80, 60, FALSE, 0);
    EXPECT_TRUE(helper->SetThumbnail(path.c_str(), 0, 0, &mine));
    DeleteObject(mine);
    // The file is still red, so blue can only have come from the component's kept thumbnail and
    // not from the picture itself.
    CFileItem again(path.c_str());
    ASSERT_TRUE(BitmapInfo(again.GetThumbnail(), &w, &h, &centre));
    EXPECT_TRUE(Near(RGB(1, 2, 250), centre, 2));
    // An object of its own is gone with its last reference.
    IUnknown* own = CreateKeptInterface(CLSID_ValdrexMediaHelper, IID_IMediaHelperCreate, IID_IMediaThumbnailHelper);
    ASSERT_NE(nullptr, own);
    // Release returns the references left. 0 shows that creation handed over exactly one and that
    // nothing else holds this object, unlike the shared one above.
    EXPECT_EQ(0u, own->Release());
}
