/*
 * Exercises the system helpers against the running Windows: shared locks, version codes, string
 * conversion, WMI queries, session notification and shell links. The tests do not depend on each
 * other, but the lock tests share process-wide reference counts and therefore have to leave them
 * at zero. Several outputs are preset to a marker value, so that a check after a failing call
 * proves the function wrote to them. The link test writes a link with the helper and reads it back
 * through the shell's own COM object.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>

#include "Program/Common/OSVersion.h"
#include "Program/Common/SessionNotification.h"
#include "Program/Common/SharedLocks.h"
#include "Program/Common/ShellLink.h"
#include "Program/Common/StringConvert.h"
#include "Program/Common/WmiQuery.h"
#include "Program/tests/ScratchFolder.h"

TEST(SharedLocksTest, LocksLiveFromFirstAcquireToLastRelease)
{
    // The count is global to the process, so a reference left over from another test would spoil
    // the numbers below.
    ASSERT_EQ(GetCaptureLockReferences(), 0u);
    CCriticalSection* a = AcquireCaptureLock();
    CCriticalSection* b = AcquireCaptureLock();
    CCriticalSection* c = AcquireCaptureLock();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    EXPECT_EQ(GetCaptureLockReferences(), 3u);
    EXPECT_EQ(GetDeviceLockReferences(), 0u) << "the two locks are independent";
    {
        // The lock object has to be gone before the releases, because the last release deletes the
        // critical section it refers to.
        CSingleLock lock(a, TRUE);
        EXPECT_TRUE(lock.IsLocked());
    }
    ReleaseCaptureLock();
    ReleaseCaptureLock();
    EXPECT_EQ(GetCaptureLockReferences(), 1u);
    ReleaseCaptureLock();
    EXPECT_EQ(GetCaptureLockReferences(), 0u) << "deleted on the third release";
    // The count is unsigned, so going below zero would show up as a huge number instead of 0.
    ReleaseCaptureLock();
    EXPECT_EQ(GetCaptureLockReferences(), 0u) << "a fourth release does nothing";

    CCriticalSection* d = AcquireDeviceLock();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetDeviceLockReferences(), 1u);
    ReleaseDeviceLock();
    EXPECT_EQ(GetDeviceLockReferences(), 0u);
}

namespace {

LONG s_inside = 0;
LONG s_overlap = 0;

// Each round takes a reference, enters the lock and drops the reference again, so the counting is
// contended as well as the lock. s_inside is 1 while a single thread is in the section; a second
// one would raise it to 2 and be recorded in s_overlap. The inner block ends before the release,
// so the lock is left before its reference is given up.
DWORD WINAPI LockWorker(LPVOID)
{
    for (int i = 0; i < 2000; ++i)
    {
        CCriticalSection* lock = AcquireDeviceLock();
        {
            CSingleLock hold(lock, TRUE);
            if (InterlockedIncrement(&s_inside) != 1)
                InterlockedIncrement(&s_overlap);
            InterlockedDecrement(&s_inside);
        }
        ReleaseDeviceLock();
    }
    return 0;
}

} // namespace

TEST(SharedLocksTest, CountingHoldsUnderManyThreads)
{
    // This reference keeps the count at 1 or more while the workers run, so the object is not
    // deleted between their rounds and its address can be compared afterwards.
    CCriticalSection* keep = AcquireDeviceLock();
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(NULL, 0, &LockWorker, NULL, 0, NULL);
    // The wait is bounded to 60 seconds, so a deadlock fails the test instead of hanging it.
    ASSERT_EQ(WaitForMultipleObjects(4, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE t : threads)
        CloseHandle(t);
    EXPECT_EQ(s_overlap, 0);
    EXPECT_EQ(GetDeviceLockReferences(), 1u);
    // Acquiring raises the count from 1 to 2, which is why two releases follow to reach 0.
    EXPECT_EQ(AcquireDeviceLock(), keep);
    ReleaseDeviceLock();
    ReleaseDeviceLock();
    EXPECT_EQ(GetDeviceLockReferences(), 0u);
}

// The codes are not in order of release: NT 6.0 and 6.1 give 8, while 10.0 gives 7, the same as
// 5.1 and 5.2. NT 0.0 gives 7 too, but NT 1.0 and 2.0 give 0. On the older platform the minor
// number has to match exactly, so 4.3 gives 0 although 4.0 gives 1.
TEST(OSVersionTest, ClassifiesEveryPlatformAndVersion)
{
    struct Case
    {
        DWORD platform, major, minor;
        int code;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3}, {VER_PLATFORM_WIN32_WINDOWS, 4, 3, 0},
        {VER_PLATFORM_WIN32_NT, 1, 0, 0},       {VER_PLATFORM_WIN32_NT, 2, 0, 0},
        {VER_PLATFORM_WIN32_NT, 3, 51, 4},      {VER_PLATFORM_WIN32_NT, 4, 0, 5},
        {VER_PLATFORM_WIN32_NT, 5, 0, 6},       {VER_PLATFORM_WIN32_NT, 5, 1, 7},
        {VER_PLATFORM_WIN32_NT, 5, 2, 7},       {VER_PLATFORM_WIN32_NT, 6, 0, 8},
        {VER_PLATFORM_WIN32_NT, 6, 1, 8},       {VER_PLATFORM_WIN32_NT, 0, 0, 7},
        {VER_PLATFORM_WIN32_NT, 10, 0, 7},      {VER_PLATFORM_WIN32s, 3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyOSVersion(c.platform, c.major, c.minor), c.code)
            << c.platform << " " << c.major << "." << c.minor;

    // GetVersionExW needs the structure's size filled in beforehand and fails without it.
    OSVERSIONINFOW info = {sizeof(info)};
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(GetOSVersionCode(), ClassifyOSVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion));
    EXPECT_GE(GetOSVersionCode(), 7) << "the prefix runs XP or a later system";
}

TEST(OSVersionTest, CommonControlsVersion)
{
    DWORD version = 0;
    InitCommonControls();
    ASSERT_TRUE(GetComCtl32Version(&version));
    EXPECT_GE(HIWORD(version), 5u);
    // A null output pointer is refused with FALSE.
    EXPECT_FALSE(GetComCtl32Version(NULL));
}

TEST(StringConvertTest, MultiByteToWideNew)
{
    LPWSTR out = (LPWSTR)1;
    ASSERT_TRUE(MultiByteToWideNew("Snapshot_20240101.jpg", &out));
    EXPECT_STREQ(out, L"Snapshot_20240101.jpg");
    // The caller owns the new buffer and frees it with delete[], also when the text is empty.
    delete[] out;
    ASSERT_TRUE(MultiByteToWideNew("", &out));
    EXPECT_STREQ(out, L"");
    delete[] out;
    // A non-null marker is put in first, so the null seen after the failure must come from the
    // function.
    out = (LPWSTR)1;
    EXPECT_FALSE(MultiByteToWideNew(NULL, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(MultiByteToWideNew("x", NULL));
}

TEST(WmiQueryTest, TheThreeMachineNamesAnswer)
{
    CWmiBaseBoardQuery board;
    CWmiSystemProductQuery product;
    CWmiProcessorQuery cpu;
    CString b, s, p;
    ASSERT_TRUE(board.GetProduct(b));
    ASSERT_TRUE(product.GetName(s));
    ASSERT_TRUE(cpu.GetName(p));
    for (const CString* v : {&b, &s, &p})
    {
        EXPECT_FALSE(v->IsEmpty());
        // A failed query fills in a text containing this marker, so a non-empty string alone would
        // not prove that an answer came.
        EXPECT_EQ(v->Find(L"WMI_QUERY_FAIL"), -1) << v->GetString();
        EXPECT_NE((*v)[0], L' ') << "trimmed";
        EXPECT_NE((*v)[v->GetLength() - 1], L' ') << "trimmed";
    }
}

TEST(WmiQueryTest, AServiceThatDoesNotAnswerGivesTheFailureTexts)
{
    // A namespace that does not exist makes the connection fail, which reaches the failure path
    // without stopping the WMI service.
    CWmiBaseBoardQuery board(L"ROOT\\NoSuchNamespace");
    CWmiSystemProductQuery product(L"ROOT\\NoSuchNamespace");
    CWmiProcessorQuery cpu(L"ROOT\\NoSuchNamespace");
    CString b = L"x", s = L"x", p = L"x";
    EXPECT_FALSE(board.GetProduct(b));
    EXPECT_FALSE(product.GetName(s));
    EXPECT_FALSE(cpu.GetName(p));
    EXPECT_STREQ(b, L"ZV_BASEBOARD_PRODUCT_WMI_QUERY_FAIL");
    EXPECT_STREQ(s, L"ZV_SYSTEM_PRODUCT_WMI_QUERY_FAIL");
    EXPECT_STREQ(p, L"ZV_PROCESSOR_NAME_WMI_QUERY_FAIL");

    // A query of a class that has no instances finds nothing.
    CWmiQuery none(L"SELECT * FROM Win32_Processor WHERE Name = 'no such processor'");
    // Here the service answers but the result is empty, so the object exists without a row and
    // reading a property from it has to fail.
    EXPECT_FALSE(none.IsFound());
    CString name;
    EXPECT_FALSE(none.GetStringProperty(L"Name", name));
}

TEST(SessionNotificationTest, RegistersAndUnregistersAWindow)
{
    // A message-only window is enough, since registering needs just a valid window handle and
    // nothing is shown.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    ASSERT_NE(window, nullptr);
    // Unregistering works only after a successful registration and only once for it: the calls
    // before and after that pair return FALSE.
    EXPECT_FALSE(UnregisterSessionNotification(window)) << "nothing loaded yet";
    EXPECT_TRUE(RegisterSessionNotification(window, 0 /* NOTIFY_FOR_THIS_SESSION */));
    EXPECT_TRUE(UnregisterSessionNotification(window));
    EXPECT_FALSE(UnregisterSessionNotification(window)) << "the library was freed";
    DestroyWindow(window);
}

namespace {

struct LinkInfo
{
    bool loaded = false;
    std::wstring path, workingDir, arguments, description, icon;
    int iconIndex = -1;
};

// Needs COM initialised on the calling thread; otherwise CoCreateInstance fails and the result
// comes back with loaded still false. The same happens when the file cannot be loaded, so callers
// check loaded before they trust an empty field.
LinkInfo ReadLink(const std::wstring& linkPath)
{
    LinkInfo info;
    IShellLinkW* link = NULL;
    IPersistFile* file = NULL;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&link)))
        return info;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) &&
        SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)))
    {
        WCHAR buffer[MAX_PATH * 2] = {0};
        info.loaded = true;
        link->GetPath(buffer, MAX_PATH, NULL, SLGP_RAWPATH);
        info.path = buffer;
        // The buffer is emptied before each getter, so one that writes nothing yields an empty
        // field and not the text of the previous one.
        buffer[0] = 0;
        link->GetWorkingDirectory(buffer, MAX_PATH);
        info.workingDir = buffer;
        buffer[0] = 0;
        link->GetArguments(buffer, MAX_PATH);
        info.arguments = buffer;
        buffer[0] = 0;
        link->GetDescription(buffer, MAX_PATH);
        info.description = buffer;
        buffer[0] = 0;
        link->GetIconLocation(buffer, MAX_PATH, &info.iconIndex);
        info.icon = buffer;
    }
    // The file interface is null when QueryInterface failed, but set when only Load failed, so it
    // is released outside the success branch.
    if (file)
        file->Release();
    link->Release();
    return info;
}

} // namespace

TEST(ShellLinkTest, CreatesLinksWithWhatIsGiven)
{
    CScratchFolder folder;
    // Two bytes are enough, as the link only names its target and nothing starts it.
    ASSERT_TRUE(folder.Write(L"Vistelle.exe", "MZ"));
    ASSERT_TRUE(folder.Write(L"icon.ico", "ico"));

    std::wstring full = folder.File(L"full.lnk");
    ASSERT_HRESULT_SUCCEEDED(CreateShellLink(folder.File(L"Vistelle.exe").c_str(), folder.Path().c_str(), full.c_str(),
                                             L"/e effect", folder.File(L"icon.ico").c_str(), L"Vistelle webcam"));
    LinkInfo a = ReadLink(full);
    ASSERT_TRUE(a.loaded);
    // Windows paths ignore case, so the path is compared without regard to the casing the shell
    // gives back.
    EXPECT_EQ(_wcsicmp(a.path.c_str(), folder.File(L"Vistelle.exe").c_str()), 0) << a.path;
    EXPECT_EQ(a.arguments, L"/e effect");
    EXPECT_EQ(a.description, L"Vistelle webcam");
    EXPECT_EQ(_wcsicmp(a.icon.c_str(), folder.File(L"icon.ico").c_str()), 0) << a.icon;

    std::wstring bare = folder.File(L"bare.lnk");
    ASSERT_HRESULT_SUCCEEDED(CreateShellLink(folder.File(L"Vistelle.exe").c_str(), folder.Path().c_str(), bare.c_str(),
                                             L"", L"", L""));
    LinkInfo b = ReadLink(bare);
    ASSERT_TRUE(b.loaded);
    EXPECT_TRUE(b.arguments.empty());
    EXPECT_TRUE(b.description.empty()) << "an empty description is not set";
    EXPECT_TRUE(b.icon.empty()) << "an empty icon path is not set";

    // An icon that does not exist is not set either.
    std::wstring noIcon = folder.File(L"noicon.lnk");
    ASSERT_HRESULT_SUCCEEDED(CreateShellLink(folder.File(L"Vistelle.exe").c_str(), folder.Path().c_str(),
                                             noIcon.c_str(), L"", folder.File(L"missing.ico").c_str(), L""));
    EXPECT_TRUE(ReadLink(noIcon).icon.empty());

    // A link into a folder that does not exist fails and says so.
    EXPECT_FALSE(SUCCEEDED(CreateShellLink(folder.File(L"Vistelle.exe").c_str(), folder.Path().c_str(),
                                           folder.File(L"no\\such\\folder\\x.lnk").c_str(), L"", L"", L"")));
}
